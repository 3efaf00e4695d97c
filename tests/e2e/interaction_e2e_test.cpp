// What a person does with the mouse, pastes and window sizes, through a real terminal: undo by
// mouse after a mouse edit, a paste into the calculator, the pointer over a screen without menus,
// a small window, and a round of wrap switches that must give the file back unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_harness.h"
#include "e2e/editor_e2e_support.h"

namespace e2e {
namespace {

constexpr int kLeftPress = 0;
constexpr int kLeftDrag = 32;
constexpr int kPointerMotion = 35;

std::string alt(char letter) {
    return std::string("\x1b") + letter;
}

TEST(InteractionE2E, ABlockDroppedByMouseIsUndoneByMouse) {
    auto s = openEditor("drop.WSu", "move me\ntarget:\n");
    ASSERT_TRUE(waitForStatus(*s, "Line 1  Col 1 ")) << s->dump();
    // Mark "move" by dragging, then drag the block to the end of the second line.
    s->sendMouseReport(kLeftPress, kTextX, kFirstTextY);
    s->sendMouseReport(kLeftDrag, kTextX + 4, kFirstTextY);
    s->sendMouseReport(kLeftPress, kTextX + 4, kFirstTextY, true);
    s->sendMouseReport(kLeftPress, kTextX + 1, kFirstTextY);
    s->sendMouseReport(kLeftDrag, kTextX + 12, kFirstTextY + 1);
    s->sendMouseReport(kLeftPress, kTextX + 12, kFirstTextY + 1, true);
    ASSERT_TRUE(waitForMessage(*s, "Block moved")) << s->dump();

    s->sendMouseClick(kTextX + 8, 1);  // the Edit menu's title
    ASSERT_TRUE(s->waitForText("Mark Block Begin")) << s->dump();
    s->sendMouseClick(kTextX + 9, 3);  // its first item, Undo
    ASSERT_TRUE(waitForMessage(*s, "Undid last change")) << s->dump();
    EXPECT_EQ(textRows(*s), (std::vector<std::string>{"move me", "target:"})) << s->dump();
}

TEST(InteractionE2E, APasteIntoTheCalculatorLandsInItsInput) {
    auto s = openEditor("calc.WSu", "text\n");
    ASSERT_TRUE(waitForStatus(*s, "Line 1  Col 1 ")) << s->dump();
    s->send(alt('u'));
    ASSERT_TRUE(s->waitForText("Calculator")) << s->dump();
    s->send("c");
    ASSERT_TRUE(s->waitForText("Enter=calc")) << s->dump();
    s->send(bracketedPaste("2+3*4"));
    ASSERT_TRUE(s->waitForText(" > 2+3*4")) << s->dump();
    s->send(keys::kEnter);
    ASSERT_TRUE(s->waitForText(" = 14")) << s->dump();
    s->send("\x1b");
    ASSERT_TRUE(s->waitFor([&] { return !s->screenContains("Enter=calc"); })) << s->dump();
    EXPECT_EQ(textRows(*s), std::vector<std::string>{"text"}) << s->dump();
    EXPECT_FALSE(modifiedMark(*s)) << s->dump();
}

// The opening menu has no menu bar: the pointer passing over its title row opens nothing that
// would show up, already dropped, in the editor.
TEST(InteractionE2E, ThePointerOverTheOpeningMenuOpensNoMenu) {
    TerminalSession s(80, 24);
    s.start(quilloryArgv());
    ASSERT_TRUE(s.waitForText("Opening Menu")) << s.dump();
    for (int x = 2; x < 12; ++x) s.sendMouseReport(kPointerMotion, x, 1);
    s.send("n");
    ASSERT_TRUE(waitForStatus(s, "untitled.WSu")) << s.dump();
    s.pump(std::chrono::milliseconds(300));
    EXPECT_FALSE(s.screenContains("Open/Switch")) << s.dump();
    s.send("a");
    ASSERT_TRUE(s.waitFor([&] { return textRow(s, 0) == "a"; })) << s.dump();
}

// 40 x 12: the frame's four corners, the status line with the cursor's place, and the cursor
// on the screen at the end of a line wider than the window, in hard and in soft wrap.
TEST(InteractionE2E, ASmallTerminalShowsTheWholeFrameAndTheCursor) {
    TerminalSession s(40, 12);
    s.writeFile("small.WSu", std::string(60, 'x') + " end\n\nsecond\n");
    s.start(quilloryArgv({"small.WSu"}));
    ASSERT_TRUE(s.waitFor([&] { return s.cell(39, 11).text == "╯"; })) << s.dump();
    EXPECT_EQ(s.cell(0, 0).text, "╭") << s.dump();
    EXPECT_EQ(s.cell(0, 11).text, "╰") << s.dump();
    ASSERT_TRUE(s.waitForTextInRow(kStatusY, "1:1 INS")) << s.dump();
    ASSERT_TRUE(s.waitFor([&] { return !s.screenContains("Columns:"); })) << s.dump();

    auto cursorShown = [&] {
        for (int y = kFirstTextY; y < 10; ++y)
            for (int x = 1; x < 39; ++x)
                if (isCursorCell(s.cell(x, y))) return true;
        return false;
    };
    s.send(keys::kEnd);
    ASSERT_TRUE(s.waitForTextInRow(kStatusY, "1:65")) << s.dump();
    EXPECT_TRUE(s.waitFor(cursorShown)) << s.dump();

    s.send(ctrl('o') + "w");
    ASSERT_TRUE(s.waitForTextInRow(kStatusY, "SOFT")) << s.dump();
    EXPECT_TRUE(s.waitFor(cursorShown)) << s.dump();

    s.resize(12, 5);
    ASSERT_TRUE(s.waitForTextInRow(0, "Window too")) << s.dump();
    s.resize(40, 12);
    ASSERT_TRUE(s.waitFor([&] { return s.cell(39, 11).text == "╯"; })) << s.dump();
    EXPECT_TRUE(s.waitFor(cursorShown)) << s.dump();
}

// Breaks nowhere near the margin, indentation and runs of spaces: a round of wrap switches with
// no edit, and the saved file has the bytes it had. A file with a line wider than the margin
// opens in soft wrap, so its round starts and ends there.
TEST(InteractionE2E, ARoundOfWrapSwitchesGivesTheFileBackByteForByte) {
    const std::string ragged =
        "Short\nand then a much longer line than the others\nx.\n\n"
        "   Indented start\n  and  odd   spacing\n\nlast\npara\n";
    const std::string wide = ragged + "\n" + std::string(90, 'w') + " and more words after it\n";
    struct Case {
        const std::string& text;
        std::vector<std::string> modes;  // the status after opening, then after each ^O W
    };
    const Case cases[] = {
        {ragged, {"HARD WRAP", "SOFT WRAP", "NO WRAP", "HARD WRAP"}},
        {wide, {"SOFT WRAP", "NO WRAP", "HARD WRAP", "SOFT WRAP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modes.front());
        auto s = openEditor("ragged.WSu", c.text);
        ASSERT_TRUE(waitForStatus(*s, c.modes.front())) << s->dump();
        for (size_t k = 1; k < c.modes.size(); ++k) {
            s->send(ctrl('o') + "w");
            ASSERT_TRUE(s->waitFor([&] {
                return s->screenContains("Switch to soft word wrap?") ||
                       s->screenContains(c.modes[k]);
            })) << s->dump();
            if (s->screenContains("Switch to soft word wrap?")) s->send("y");
            ASSERT_TRUE(waitForStatus(*s, c.modes[k])) << s->dump();
        }
        s->send(ctrl('k') + "s");
        ASSERT_TRUE(waitForMessage(*s, "Saved ragged.WSu")) << s->dump();
        EXPECT_EQ(readFileBytes(s->workDir() / "ragged.WSu"), c.text);
    }
}

}  // namespace
}  // namespace e2e
