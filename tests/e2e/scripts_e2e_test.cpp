// Text of every script as a real terminal emulator shows it: wide characters take two cells,
// marks join the character before them, and the window frame stays where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
    // The line wider than the margin opens the document in soft wrap: its 45 wide characters go
    // on in the next row, none lost and none cut in half.
    int shown = 0;
    for (int row = y + 7; row <= y + 8; ++row)
        for (int x = 1; x < 79; ++x) shown += s->cell(x, row).text == "漢";
    EXPECT_EQ(shown, 45) << s->dump();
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

// The clusters of text row y, joined as the terminal holds them, trailing blanks dropped.
std::string rowClusters(const TerminalSession& s, int y) {
    std::string joined;
    for (int x = kTextX; x < kTextX + kContentWidth; ++x) joined += s.cell(x, y).text;
    while (!joined.empty() && joined.back() == ' ') joined.pop_back();
    return joined;
}

// Spacing vowel signs take a cell of their own in every terminal; a row that gave one no cell
// had its next character drawn over it.
TEST(ScriptsE2E, IndicAndThaiRowsKeepEverySpacingMark) {
    const std::vector<std::string> rows = {
        "नमस्ते दुनिया, किताब पढ़िए end",
        "বাংলা ভাষা কি সুন্দর end",
        "தமிழ் மொழி கொடி end",
        "ภาษาไทย ทำงาน น้ำ end",
    };
    std::string document;
    for (const std::string& r : rows) document += r + "\n";
    auto s = openEditor("indic.WSu", document);
    ASSERT_TRUE(s->waitFor([&] { return rowClusters(*s, kFirstTextY + 3) == rows[3]; }))
        << s->dump();
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rowClusters(*s, kFirstTextY + static_cast<int>(i)), rows[i]) << s->dump();
    EXPECT_TRUE(bordersInPlace(*s)) << s->dump();

    // The cursor walks onto the last word and types in front of it; the row stays whole.
    s->send(keys::kEnd);
    for (int i = 0; i < 3; ++i) s->send(keys::kLeft);
    s->send("x");
    ASSERT_TRUE(s->waitFor([&] {
        return rowClusters(*s, kFirstTextY) == "नमस्ते दुनिया, किताब पढ़िए xend";
    })) << s->dump();
    EXPECT_TRUE(bordersInPlace(*s)) << s->dump();
}

// The widest row of the text area, in cells: up to its last cell that is not blank.
int widestTextRow(const TerminalSession& s) {
    int widest = 0;
    for (int y = kFirstTextY; y < kFirstTextY + kTextRows; ++y)
        for (int x = kTextX + kContentWidth - 1; x >= kTextX; --x)
            if (s.cell(x, y).text != " " && !s.cell(x, y).text.empty()) {
                widest = std::max(widest, x - kTextX + s.cell(x, y).width);
                break;
            }
    return widest;
}

TEST(ScriptsE2E, ReformatOfMixedCjkAndLatinKeepsWithinTheMargin) {
    const std::string paragraph =
        "日本語の文章は単語の間に空白を置かずに書かれるので、Unicode の規則で行を"
        "分けなければならない。中文也是这样写的，每个字之间都可以换行。English words "
        "in between keep their spaces.";
    auto s = openEditor("mixed.WSu", paragraph + "\n");
    s->send(ctrl('o') + "r");
    ASSERT_TRUE(waitForMessage(*s, "Right margin: ")) << s->dump();
    s->send("30\r");
    ASSERT_TRUE(waitForMessage(*s, "Right margin = 30")) << s->dump();
    s->send(ctrl('b'));
    ASSERT_TRUE(waitForMessage(*s, "Paragraph reformatted")) << s->dump();

    EXPECT_LE(widestTextRow(*s), 30) << s->dump();
    EXPECT_GE(widestTextRow(*s), 28) << s->dump();
    // Nothing lost or added but spaces: the rows joined give the paragraph back.
    auto unspaced = [](std::string text) {
        std::erase(text, ' ');
        return text;
    };
    std::string joined;
    for (const std::string& row : textRows(*s)) joined += row;
    EXPECT_EQ(unspaced(joined), unspaced(paragraph)) << s->dump();
    EXPECT_TRUE(bordersInPlace(*s)) << s->dump();
}

// Thai typed without spaces wraps between its words as it is typed and again under ^B: every row
// is drawn whole, within the margin, and the frame stays.
TEST(ScriptsE2E, TypedThaiWrapsBetweenWordsAndDrawsWhole) {
    const std::string sentence = "ภาษาไทยเป็นภาษาที่สวยงามและมีประวัติศาสตร์ยาวนาน";
    const std::vector<std::string> rows = {
        "ภาษาไทยเป็นภาษาที่สวยงามและมี",
        "ประวัติศาสตร์ยาวนานภาษาไทยเป็นภาษา",
        "ที่สวยงามและมีประวัติศาสตร์ยาวนาน",
    };
    auto shownRows = [&](const TerminalSession& s) {
        std::vector<std::string> shown;
        for (int i = 0; i < 4; ++i) shown.push_back(rowClusters(s, kFirstTextY + i));
        return shown;
    };
    std::vector<std::string> want = rows;
    want.push_back("");
    auto s = openEditor("thai.WSu", "");
    s->send(ctrl('o') + "r");
    ASSERT_TRUE(waitForMessage(*s, "Right margin: ")) << s->dump();
    s->send("30\r");
    ASSERT_TRUE(waitForMessage(*s, "Right margin = 30")) << s->dump();
    s->send(sentence + sentence);
    // From the line's start: how far the view scrolls sideways at a line's end is another matter.
    s->send(keys::kHome);
    ASSERT_TRUE(s->waitFor([&] { return shownRows(*s) == want; })) << s->dump();
    s->send(ctrl('b'));
    ASSERT_TRUE(waitForMessage(*s, "Paragraph reformatted")) << s->dump();
    EXPECT_EQ(shownRows(*s), want) << s->dump();
    EXPECT_LE(widestTextRow(*s), 30) << s->dump();
    EXPECT_TRUE(bordersInPlace(*s)) << s->dump();

    // The same text as one line of a file, wider than the margin, opens in soft wrap: its rows
    // break between words too.
    auto soft = openEditor("thai-line.WSu", sentence + sentence + sentence + "\n");
    const std::vector<std::string> softRows = {
        sentence + "ภาษาไทยเป็นภาษาที่สวยงามและ",
        "มีประวัติศาสตร์ยาวนาน" + sentence,
        "",
    };
    ASSERT_TRUE(soft->waitFor([&] {
        return std::vector<std::string>{rowClusters(*soft, kFirstTextY),
                                        rowClusters(*soft, kFirstTextY + 1),
                                        rowClusters(*soft, kFirstTextY + 2)} == softRows;
    })) << soft->dump();
    EXPECT_TRUE(bordersInPlace(*soft)) << soft->dump();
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
