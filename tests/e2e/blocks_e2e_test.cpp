// Blocks, pasted text and replace-all, as a real terminal emulator shows them.
#include <gtest/gtest.h>

#include "e2e/e2e_harness.h"
#include "e2e/editor_e2e_support.h"

namespace e2e {
namespace {

// The x of every highlighted block cell in text row `row`.
std::vector<int> blockCellsInRow(const TerminalSession& s, int row) {
    std::vector<int> xs;
    // Only the text area is scanned: columns from kTextX across kContentWidth, with text row 0 at
    // screen row kFirstTextY.
    for (int x = kTextX; x < kTextX + kContentWidth; ++x)
        if (isBlockCell(s.cell(x, kFirstTextY + row))) xs.push_back(x);
    return xs;
}

bool statusShows(const TerminalSession& s, const std::string& where) {
    return statusText(s).find(where) != std::string::npos;
}

TEST(BlocksE2E, MarkedBlockIsHighlightedThenCopiedMovedAndDeletedAtCursor) {
    // The trailing newline gives an empty third line, hence "(3 lines)".
    auto s = openEditor("blocks.WSu", "one two three\nfour\n");
    ASSERT_TRUE(waitForMessage(*s, "(3 lines)")) << s->dump();
    // "two " is at columns 4 to 7 of "one two three", so these four cells should be highlighted.
    const std::vector<int> twoSpace = {kTextX + 4, kTextX + 5, kTextX + 6, kTextX + 7};

    // Four ^D steps put the cursor before "two" for the begin mark; four more, at 423, put it
    // after the space for the end mark.
    s->send(ctrl('d') + ctrl('d') + ctrl('d') + ctrl('d') + ctrl('k') + "b");
    ASSERT_TRUE(waitForMessage(*s, "Block begin marked")) << s->dump();
    s->send(ctrl('d') + ctrl('d') + ctrl('d') + ctrl('d') + ctrl('k') + "k");
    ASSERT_TRUE(waitForMessage(*s, "Block end marked")) << s->dump();
    EXPECT_EQ(blockCellsInRow(*s, 0), twoSpace) << "\"two \" highlighted" << s->dump();
    EXPECT_TRUE(blockCellsInRow(*s, 1).empty()) << s->dump();

    // A copy leaves the marks where they were.
    s->send(ctrl('x') + std::string(keys::kHome) + ctrl('k') + "c");
    ASSERT_TRUE(waitForMessage(*s, "Block copied")) << s->dump();
    EXPECT_EQ(textRows(*s), (std::vector<std::string>{"one two three", "two four"})) << s->dump();
    EXPECT_TRUE(statusShows(*s, "*blocks.WSu    Line 2  Col 5 ")) << s->dump();
    EXPECT_EQ(blockCellsInRow(*s, 0), twoSpace) << s->dump();
    EXPECT_TRUE(blockCellsInRow(*s, 1).empty()) << s->dump();

    // A move takes the block out, puts it at the cursor and unmarks it.
    s->send(ctrl('q') + "r" + ctrl('k') + "v");
    // ^Q R first went to the document start, so the moved "two " lands before "one", and the
    // highlight is gone.
    ASSERT_TRUE(waitForMessage(*s, "Block moved")) << s->dump();
    EXPECT_EQ(textRows(*s), (std::vector<std::string>{"two one three", "two four"})) << s->dump();
    EXPECT_TRUE(statusShows(*s, "Line 1  Col 5 ")) << s->dump();
    EXPECT_TRUE(blockCellsInRow(*s, 0).empty()) << s->dump();

    // The begin mark is set at column 5, before "one"; four ^D steps take the end mark past "one
    // ".
    s->send(ctrl('k') + "b" + ctrl('d') + ctrl('d') + ctrl('d') + ctrl('d') + ctrl('k') + "k");
    ASSERT_TRUE(waitForMessage(*s, "Block end marked")) << s->dump();
    s->send(ctrl('k') + "y");
    ASSERT_TRUE(waitForMessage(*s, "Block deleted")) << s->dump();
    EXPECT_EQ(textRows(*s), (std::vector<std::string>{"two three", "two four"})) << s->dump();
    EXPECT_TRUE(statusShows(*s, "Line 1  Col 5 ")) << s->dump();
    // The cursor stays at column 5, which now holds the "t" of "three".
    EXPECT_EQ(s->cell(kTextX + 4, kFirstTextY).text, "t") << s->dump();
    EXPECT_TRUE(isCursorCell(s->cell(kTextX + 4, kFirstTextY))) << s->dump();
}

TEST(BlocksE2E, BracketedPasteLandsAsLinesOrOnPromptWithoutLineBreaks) {
    auto s = openEditor("paste.WSu", "headtail\n");
    ASSERT_TRUE(waitForMessage(*s, "(2 lines)")) << s->dump();

    // Column 5 is between "head" and "tail", so the paste splits that line.
    s->send(ctrl('d') + ctrl('d') + ctrl('d') + ctrl('d'));
    ASSERT_TRUE(waitForStatus(*s, "Col 5 ")) << s->dump();
    // 15 characters once each CR LF is one line end; the é is two bytes but one character.
    s->send(bracketedPaste("one\r\ntwo é\r\nthree"));
    ASSERT_TRUE(waitForMessage(*s, "Pasted ")) << s->dump();
    EXPECT_EQ(messageText(*s), "Pasted 15 chars") << s->dump();
    EXPECT_EQ(textRows(*s), (std::vector<std::string>{"headone", "two é", "threetail"}))
        << s->dump();
    EXPECT_TRUE(statusShows(*s, "*paste.WSu    Line 3  Col 6 ")) << s->dump();
    EXPECT_EQ(cursorCell(*s), (CellPos{kTextX + 5, kFirstTextY + 2})) << s->dump();

    s->send(ctrl('q') + "r" + ctrl('q') + "f");
    ASSERT_TRUE(waitForMessage(*s, "Find: ")) << s->dump();
    // On a prompt the CR LF is dropped, so "two\r\n é" becomes the single search text "two é".
    s->send(bracketedPaste("two\r\n é"));
    ASSERT_TRUE(waitForMessage(*s, "Find: two é")) << s->dump();
    s->send("\r\r");
    ASSERT_TRUE(waitForMessage(*s, "Found")) << s->dump();
    EXPECT_TRUE(statusShows(*s, "Line 2  Col 1 ")) << s->dump();
    EXPECT_EQ(textRows(*s), (std::vector<std::string>{"headone", "two é", "threetail"}))
        << s->dump();
}

TEST(BlocksE2E, ReplaceWithoutAskingReportsCountOfReplacements) {
    struct Case {
        std::string options;
        std::vector<std::string> rows;
        std::string message;
    };
    // The cursor starts on the second line: without G only what follows it is replaced.
    const Case cases[] = {
        {"NG", {"dog condogenate dog", "the dog."}, "Replaced 4 occurrence(s)"},
        {"ngw", {"dog concatenate dog", "the dog."}, "Replaced 3 occurrence(s)"},
        {"N", {"cat concatenate cat", "the dog."}, "Replaced 1 occurrence(s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        auto s = openEditor("replace.WSu", "cat concatenate cat\nthe cat.\n");
        ASSERT_TRUE(waitForMessage(*s, "(3 lines)")) << s->dump();
        // ^X moves the cursor to the second line before ^Q A opens the replace prompt.
        s->send(ctrl('x') + ctrl('q') + "a");
        ASSERT_TRUE(waitForMessage(*s, "Replace - find: ")) << s->dump();
        s->send("cat\r");
        ASSERT_TRUE(waitForMessage(*s, "Replace with: ")) << s->dump();
        s->send("dog\r");
        ASSERT_TRUE(waitForMessage(*s, "Replace options (W U B  N=all  G=global): ")) << s->dump();
        s->send(c.options + "\r");
        ASSERT_TRUE(waitForMessage(*s, "Replaced ")) << s->dump();
        EXPECT_EQ(messageText(*s), c.message) << s->dump();
        EXPECT_EQ(textRows(*s), c.rows) << s->dump();
        EXPECT_TRUE(modifiedMark(*s)) << s->dump();
    }
}

}  // namespace
}  // namespace e2e
