// What a newcomer does in a first session: types past the margin, reformats, changes the margin,
// saves, finds, repeats a command, lets the text scroll and leaves, against the real program.
#include <gtest/gtest.h>

#include <thread>

#include "e2e/e2e_harness.h"
#include "e2e/editor_e2e_support.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

std::string lineList(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n) text += "line " + std::to_string(n) + "\n";
    return text;
}

TEST(CommandsE2E, TypingPastRightMarginWrapsOntoNextRow) {
    // No initial text is given, which the editor reports as a new file.
    auto s = openEditor("wrap.WSu", std::nullopt);
    ASSERT_TRUE(waitForMessage(*s, "New file")) << s->dump();
    const std::string typed =
        "Quillory wraps words while you type, so any sentence that runs beyond the right margin "
        "carries on along the next row.";
    s->send(typed);
    // Col 55 follows from the second row being 54 characters long, so the cursor sits just past
    // its end.
    ASSERT_TRUE(waitForStatus(*s, "Line 2  Col 55 ")) << s->dump();
    // "beyond" crossed the margin while it was typed and moved down whole.
    EXPECT_EQ(textRows(*s), (std::vector<std::string>{
                                "Quillory wraps words while you type, so any sentence that runs",
                                "beyond the right margin carries on along the next row."}))
        << s->dump();
    // Cell positions count from 0, so Col 55 is 54 cells past the text origin, one row below the
    // first text row.
    EXPECT_EQ(cursorCell(*s), (CellPos{kTextX + 54, kFirstTextY + 1})) << s->dump();
}

TEST(CommandsE2E, ReformatJustifiesNarrowsAndSavesParagraph) {
    // Lines wrapped near the margin, so that they read as one paragraph.
    auto s = openEditor("para.txt",
                        "   Ragged lines  of an indented  paragraph, set down by hand with\n"
                        "uneven   spacing and   several   runs of blanks, come out  even\n"
                        "when   the editor reformats  them  between its   margins today.\n"
                        "\n"
                        "Next paragraph stays.\n");
    // Five newline-ended lines are reported as six, which counts the empty line after the final
    // newline.
    ASSERT_TRUE(waitForMessage(*s, "(6 lines)")) << s->dump();

    s->send(ctrl('x') + ctrl('b'));
    ASSERT_TRUE(waitForMessage(*s, "Paragraph reformatted")) << s->dump();
    // The first and second rows fill exactly 65 columns after their blanks are spread; the last
    // row of the paragraph stays unjustified, and the leading indent and runs of blanks are gone.
    EXPECT_EQ(textRows(*s), (std::vector<std::string>{
                                "Ragged  lines  of  an  indented  paragraph, set down by hand with",
                                "uneven spacing and several runs of blanks, come out even when the",
                                "editor reformats them between its margins today.",
                                "",
                                "Next paragraph stays.",
                            }))
        << s->dump();
    EXPECT_TRUE(modifiedMark(*s)) << s->dump();
    // The reformat leaves the cursor at the start of the paragraph.
    EXPECT_TRUE(statusText(*s).find("Line 1  Col 1 ") != std::string::npos) << s->dump();

    s->send(ctrl('o') + "r");
    ASSERT_TRUE(waitForMessage(*s, "Right margin: ")) << s->dump();
    s->send("40\r");
    ASSERT_TRUE(waitForMessage(*s, "Right margin = 40")) << s->dump();
    // Screen row 3 holds an R 40 cells past the text origin once the margin is 40.
    EXPECT_EQ(s->cell(kTextX + 40, 3).text, "R") << s->dump();

    s->send(ctrl('b'));
    // Row 4 is the last row to change, so once it reads the paragraph's last words the whole
    // redraw is in.
    ASSERT_TRUE(s->waitFor([&] { return textRow(*s, 4) == "its margins today."; })) << s->dump();
    const std::vector<std::string> narrowed = {
        "Ragged  lines  of an indented paragraph,",
        "set down by hand with uneven spacing and",
        "several  runs  of  blanks, come out even",
        "when  the  editor reformats them between",
        "its margins today.",
        "",
        "Next paragraph stays.",
    };
    // Every row but the paragraph's last fills exactly 40 columns, the new margin.
    EXPECT_EQ(textRows(*s), narrowed) << s->dump();

    s->send(ctrl('k') + "s");
    ASSERT_TRUE(waitForMessage(*s, "Saved para.txt")) << s->dump();
    EXPECT_EQ(messageText(*s), "Saved para.txt") << s->dump();
    EXPECT_FALSE(modifiedMark(*s)) << s->dump();
    std::string expected;
    for (const std::string& line : narrowed) expected += line + "\n";  // the file's own line ends
    EXPECT_EQ(readFileBytes(s->workDir() / "para.txt"), expected);
}

TEST(CommandsE2E, FindAnsweredOnPromptLineMovesCursorToMatch) {
    // Three newline-ended lines, reported below as four.
    auto s = openEditor("find.WSu", "first line\nsecond line with a needle in it\nthird\n");
    ASSERT_TRUE(waitForMessage(*s, "(4 lines)")) << s->dump();

    s->send(ctrl('q') + "f");
    ASSERT_TRUE(waitForMessage(*s, "Find: ")) << s->dump();
    s->send("needle");
    ASSERT_TRUE(waitForMessage(*s, "Find: needle")) << s->dump();
    s->send(keys::kEnter);
    ASSERT_TRUE(waitForMessage(*s, "Find options (W=word U=ignore-case B=back, Enter=none): "))
        << s->dump();
    s->send(keys::kEnter);
    ASSERT_TRUE(waitForMessage(*s, "Found")) << s->dump();
    // In "second line with a needle in it", "needle" starts after 19 characters, hence Col 20.
    EXPECT_TRUE(statusText(*s).find("Line 2  Col 20 ") != std::string::npos) << s->dump();
    EXPECT_EQ(cursorCell(*s), (CellPos{kTextX + 19, kFirstTextY + 1})) << s->dump();
    EXPECT_EQ(s->cell(kTextX + 19, kFirstTextY + 1).text, "n") << s->dump();

    // ^L looks on past the match under the cursor; there is no second one, so it stays.
    s->send(ctrl('l'));
    ASSERT_TRUE(waitForMessage(*s, "Not found: needle")) << s->dump();
    EXPECT_TRUE(statusText(*s).find("Line 2  Col 20 ") != std::string::npos) << s->dump();
}

TEST(CommandsE2E, RepeatCountRunsNextCommandThatManyTimes) {
    // Six lines plus the empty line after the last newline, reported as seven.
    auto s = openEditor("repeat.WSu", lineList(6));
    ASSERT_TRUE(waitForMessage(*s, "(7 lines)")) << s->dump();

    s->send(ctrl('q') + "q");
    ASSERT_TRUE(waitForMessage(*s, "Repeat next command how many times: ")) << s->dump();
    s->send("3\r");
    ASSERT_TRUE(waitForMessage(*s, "Repeat next command 3 times")) << s->dump();
    s->send(ctrl('y'));
    ASSERT_TRUE(s->waitFor([&] { return textRow(*s, 0) == "line 4"; })) << s->dump();
    EXPECT_EQ(textRows(*s), (std::vector<std::string>{"line 4", "line 5", "line 6"})) << s->dump();
    EXPECT_TRUE(modifiedMark(*s)) << s->dump();

    // The count is used up: the next ^Y deletes one line.
    s->send(ctrl('y'));
    ASSERT_TRUE(s->waitFor([&] { return textRow(*s, 0) == "line 5"; })) << s->dump();
    EXPECT_EQ(textRows(*s), (std::vector<std::string>{"line 5", "line 6"})) << s->dump();
}

TEST(CommandsE2E, AutoScrollRunsOnItsOwnUntilAKeyStopsIt) {
    // Far more lines than fit on screen, so the view can keep scrolling.
    auto s = openEditor("scroll.WSu", lineList(300));
    ASSERT_TRUE(waitForMessage(*s, "(301 lines)")) << s->dump();

    s->send(ctrl('q') + "z");
    ASSERT_TRUE(waitForMessage(*s, "Auto-scroll down (any key stops)")) << s->dump();
    ASSERT_TRUE(s->waitFor([&] { return textRow(*s, 0) != "line 1"; })) << s->dump();
    const std::string passing = textRow(*s, 0);
    // The first row must change a second time, which a single jump would not pass.
    ASSERT_TRUE(s->waitFor([&] { return textRow(*s, 0) != passing; }))
        << "the view moved once and then stood still" << s->dump();

    // The key only stops the scroll: nothing is typed.
    s->send("x");
    ASSERT_TRUE(waitForMessage(*s, "Scroll stopped")) << s->dump();
    const std::vector<std::string> stoppedAt = textRows(*s);
    s->pump(1500ms);
    // A further 1.5 seconds with no change shows the scroll really stopped.
    EXPECT_EQ(textRows(*s), stoppedAt) << "still scrolling after the key" << s->dump();
    EXPECT_FALSE(modifiedMark(*s)) << s->dump();
    for (const std::string& row : stoppedAt)
        EXPECT_EQ(row.rfind("line ", 0), 0u) << row << s->dump();
}

TEST(CommandsE2E, SaveAndExitWritesFileEndsWithStatusZeroAndRestoresTerminal) {
    auto s = openEditor("leave.txt", "kept\n");
    ASSERT_TRUE(waitForMessage(*s, "(2 lines)")) << s->dump();
    s->send("new ");
    ASSERT_TRUE(waitForStatus(*s, "Col 5 ")) << s->dump();

    s->send(ctrl('k') + "x");
    ExitStatus status;
    ASSERT_TRUE(s->waitExit(status)) << "still running after ^K X" << s->dump();
    EXPECT_TRUE(status.isSuccess()) << status.describe() << s->dump();
    // After exit the emulator must be back on the main screen with the cursor shown.
    EXPECT_FALSE(s->altScreen()) << s->dump();
    EXPECT_TRUE(s->cursorVisible()) << s->dump();
    EXPECT_EQ(readFileBytes(s->workDir() / "leave.txt"), "new kept\n");  // its own line ends
}

}  // namespace
}  // namespace e2e
