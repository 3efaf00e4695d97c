// Text of every script as a real terminal emulator shows it: wide characters take two cells,
// marks join the character before them, and the window frame stays where it is.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_harness.h"
#include "e2e/editor_e2e_support.h"

namespace e2e {
namespace {

bool bordersInPlace(const TerminalSession& s) {
    for (int y = 1; y < 23; ++y)
        if (s.cell(0, y).text != "│" || s.cell(79, y).text != "│") return false;
    return true;
}

TEST(ScriptsE2E, EveryScriptShowsAsWrittenAndTheFrameStays) {
    std::string longCjk;
    for (int i = 0; i < 45; ++i) longCjk += "漢";
    const std::string document =
        "中文字 CJK wide\n"
        "한국어 text\n"
        "emoji 👍 ❤️ 👨‍👩‍👧 end\n"
        "สวัสดี Thai\n"
        "नमस्ते Hindi\n"
        "שָׁלוֹם Hebrew\n"
        "e\u0301te\u0301 decomposed\n" +
        longCjk + "\n";
    auto s = openEditor("scripts.WSu", document);
    ASSERT_TRUE(s->waitFor([&] { return s->screenContains("decomposed"); })) << s->dump();
    EXPECT_TRUE(bordersInPlace(*s)) << s->dump();

    const int y = kFirstTextY;
    EXPECT_EQ(s->cell(1, y).text, "中") << s->dump();
    EXPECT_EQ(s->cell(1, y).width, 2);
    EXPECT_EQ(s->cell(3, y).text, "文");
    EXPECT_EQ(s->cell(5, y).text, "字");
    EXPECT_EQ(s->text(8, y, 8), "CJK wide");
    EXPECT_EQ(s->cell(1, y + 1).text, "한");
    EXPECT_EQ(s->text(8, y + 1, 4), "text");
    // Each cluster's cells as the editor gives them, whatever this terminal's emoji widths.
    EXPECT_EQ(s->text(16, y + 2, 3), "end") << s->dump();
    EXPECT_EQ(s->text(6, y + 3, 4), "Thai") << s->dump();
    EXPECT_EQ(s->cell(2, y + 3).text, "วั");
    EXPECT_EQ(s->text(6, y + 4, 5), "Hindi") << s->dump();
    EXPECT_EQ(s->text(6, y + 5, 6), "Hebrew") << s->dump();
    EXPECT_EQ(s->cell(1, y + 6).text, "e\u0301");
    EXPECT_EQ(s->text(5, y + 6, 10), "decomposed") << s->dump();
    // A row wider than the window is cut at its edge: 39 wide characters fill 78 cells.
    for (int x = 1; x < 79; x += 2) EXPECT_EQ(s->cell(x, y + 7).text, "漢") << x;
}

TEST(ScriptsE2E, TypingAndMovingThroughCjkKeepTheCursorOnItsCharacter) {
    auto s = openEditor("cjk.WSu", "中文字テスト\n");
    ASSERT_TRUE(s->waitFor([&] { return s->screenContains("テスト"); })) << s->dump();
    auto cursorOn = [&](int col, const std::string& ch) {
        return s->waitFor([&] {
            const auto at = cursorCell(*s);
            return statusText(*s).find("Col " + std::to_string(col) + " ") != std::string::npos &&
                   at && at->x == 1 + 2 * (col - 1) && s->cell(at->x, at->y).text == ch;
        });
    };
    for (int i = 0; i < 3; ++i) s->send(keys::kRight);
    ASSERT_TRUE(cursorOn(4, "テ")) << s->dump();
    s->send("漢");
    ASSERT_TRUE(cursorOn(5, "テ")) << s->dump();
    EXPECT_EQ(s->cell(7, kFirstTextY).text, "漢");
    s->send(keys::kLeft);
    ASSERT_TRUE(cursorOn(4, "漢")) << s->dump();
    s->send(keys::kEnd);
    ASSERT_TRUE(cursorOn(8, " ")) << s->dump();
    EXPECT_TRUE(bordersInPlace(*s)) << s->dump();
}

// The entry of the 256-colour cube (16 to 231) a cell's colour came from, or -1. The emulator
// turns entries into RGB by its own table of levels: xterm's, or the even steps of older
// libvterm releases.
int cubeIndexOf(const Rgb& c) {
    static constexpr int kLevels[][6] = {{0, 95, 135, 175, 215, 255},
                                         {0x00, 0x33, 0x66, 0x99, 0xcc, 0xff}};
    for (const auto& levels : kLevels)
        for (int i = 16; i < 232; ++i)
            if (c == Rgb{levels[(i - 16) / 36], levels[(i - 16) / 6 % 6], levels[(i - 16) % 6]})
                return i;
    return -1;
}

// Without COLORTERM a terminal gets the 256-colour palette: the scheme's blues map to the blues
// of the colour cube, not to greys or teal.
TEST(ScriptsE2E, TwoHundredFiftySixColourTerminalKeepsTheBlues) {
    TerminalSession s(80, 24);
    s.writeFile("colours.WSu", "text\n");
    s.start(quilloryArgv({"colours.WSu"}), {{"TERM", "xterm-256color"}, {"COLORTERM", ""}});
    // The frame is complete once its last row, with the bottom-right corner, is in.
    ASSERT_TRUE(s.waitFor([&] {
        return s.screenContains("Opened colours.WSu") && s.cell(79, 23).text == "╯";
    })) << s.dump();
    const struct {
        const char* what;
        int x, y, index;
    } cells[] = {
        {"menu bar", 1, 1, 17},          {"status line", 40, kStatusY, 27},
        {"ruler", 40, kStatusY + 1, 18}, {"text", 40, kFirstTextY, 17},
        {"cursor", 1, kFirstTextY, 117}, {"message line", 40, kMessageY, 17},
    };
    for (const auto& c : cells) EXPECT_EQ(cubeIndexOf(s.cell(c.x, c.y).bg), c.index) << c.what;
}

}  // namespace
}  // namespace e2e
