// Editing at the cursor: each case loads a document with flags and a cursor, runs one operation
// and compares lines, flags and cursor. Every changed document must also undo back to where it
// started, which fails when an operation changes a line without reporting it.
#include "document/editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/buffer.h"
#include "document/undo.h"
#include "document/find.h"
#include "support/key_support.h"
#include "support/document_support.h"

namespace {

using Lines = std::vector<std::string>;
using Flags = HardFlags;
// Short names that keep the flag lists in the case tables readable.
constexpr bool T = true, F = false;

const std::string kE = "\xC3\xA9";  // é, two bytes

class Editing : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }

    static void load(Lines lines, Flags hard, i64 row, i64 col) {
        loadDocument(std::move(lines), std::move(hard), row, col);
    }
};

// One case: a starting document with flags and cursor, an edit mode, an operation and the expected
// end state. Captureless lambdas convert to the plain function pointer in op.
struct EditCase {
    const char* what;
    Lines lines;
    Flags hard;
    i64 row, col;
    bool overtype;
    void (*op)();
    Lines wantLines;
    Flags wantHard;
    i64 wantRow, wantCol;
};

TEST_F(Editing, OperationsChangeLinesFlagsAndCursor) {
    // The flag rules the table shows: a split gives the left part a hard end and lets the right
    // part keep the old flag. A join keeps the second line's flag. ^Y on the only line leaves one
    // empty soft line.
    const EditCase cases[] = {
        // Typing.
        {"insert é", {"ab"}, {F}, 0, 1, false, [] { insertChar(kE); }, {"a" + kE + "b"}, {F}, 0, 3},
        {"overtype replaces a whole multibyte character",
         {"a" + kE + "b"},
         {F},
         0,
         1,
         true,
         [] { insertChar("x"); },
         {"axb"},
         {F},
         0,
         2},
        {"overtype of ascii by a multibyte character",
         {"ab"},
         {F},
         0,
         0,
         true,
         [] { insertChar(kE); },
         {kE + "b"},
         {F},
         0,
         2},
        {"overtype at the end appends",
         {"ab"},
         {F},
         0,
         2,
         true,
         [] { insertChar("c"); },
         {"abc"},
         {F},
         0,
         3},
        {"typing beyond the line end appends",
         {"ab"},
         {F},
         0,
         9,
         false,
         [] { insertChar("x"); },
         {"abx"},
         {F},
         0,
         3},
        {"typing on a row past the end uses the last line",
         {"a", "b"},
         {F, F},
         7,
         0,
         false,
         [] { insertChar("x"); },
         {"a", "xb"},
         {F, F},
         1,
         1},
        {"text inserts in overtype mode too",
         {"ad"},
         {F},
         0,
         1,
         true,
         [] { insertTextAtCursor("bc"); },
         {"abcd"},
         {F},
         0,
         3},
        {"print control overtypes like a character",
         {"ab"},
         {F},
         0,
         0,
         true,
         [] { insertMarker(0x02); },
         {"\x02"
          "b"},
         {F},
         0,
         1},
        // Splitting and blank lines.
        {"enter at column 0", {"abc"}, {F}, 0, 0, false, splitLine, {"", "abc"}, {T, F}, 1, 0},
        {"enter mid-line: right part keeps the old flag",
         {"abcd", "x"},
         {F, T},
         0,
         2,
         true,
         splitLine,
         {"ab", "cd", "x"},
         {T, F, T},
         1,
         0},
        {"blank line pushes the cursor line down",
         {"a", "b", "c", "d"},
         {F, F, F, T},
         3,
         1,
         false,
         insertBlankLine,
         {"a", "b", "c", "", "d"},
         {F, F, F, T, T},
         3,
         0},
        // Deleting left.
        {"backspace over é", {"a" + kE + "b"}, {F}, 0, 3, false, deleteCharLeft, {"ab"}, {F}, 0, 1},
        {"backspace joins: line keeps line 2's flag",
         {"ab", "cd"},
         {F, T},
         1,
         0,
         false,
         deleteCharLeft,
         {"abcd"},
         {T},
         0,
         2},
        {"backspace at document start",
         {"ab"},
         {T},
         0,
         0,
         false,
         deleteCharLeft,
         {"ab"},
         {T},
         0,
         0},
        {"backspace beyond the line end removes the last character",
         {"abc"},
         {F},
         0,
         9,
         false,
         deleteCharLeft,
         {"ab"},
         {F},
         0,
         2},
        // Deleting right.
        {"delete é", {"a" + kE + "b"}, {F}, 0, 1, false, deleteCharAt, {"ab"}, {F}, 0, 1},
        {"delete at line end joins: line keeps line 2's flag",
         {"ab", "cd"},
         {T, F},
         0,
         2,
         false,
         deleteCharAt,
         {"abcd"},
         {F},
         0,
         2},
        {"delete at end of last line", {"ab"}, {T}, 0, 2, false, deleteCharAt, {"ab"}, {T}, 0, 2},
        {"word: rest of word, comma and space",
         {"hello world, again"},
         {F},
         0,
         6,
         false,
         deleteWordRight,
         {"hello again"},
         {F},
         0,
         6},
        {"word: from a space only the space",
         {"hello world, again"},
         {F},
         0,
         5,
         false,
         deleteWordRight,
         {"helloworld, again"},
         {F},
         0,
         5},
        {"word: multibyte letters are word characters",
         {"h" + kE + "llo there"},
         {F},
         0,
         0,
         false,
         deleteWordRight,
         {"there"},
         {F},
         0,
         0},
        {"word: at line end never joins",
         {"ab", "cd"},
         {F, F},
         0,
         2,
         false,
         deleteWordRight,
         {"ab", "cd"},
         {F, F},
         0,
         2},
        {"to line start", {"abcdef"}, {F}, 0, 3, false, deleteToLineStart, {"def"}, {F}, 0, 0},
        {"to line end", {"abcdef"}, {F}, 0, 3, false, deleteToLineEnd, {"abc"}, {F}, 0, 3},
        // Whole lines.
        {"^Y on the last line",
         {"a", "b", "c"},
         {T, F, T},
         2,
         1,
         false,
         deleteLine,
         {"a", "b"},
         {T, F},
         1,
         0},
        {"^Y in the middle: others keep their flags",
         {"a", "b", "c"},
         {T, F, T},
         1,
         1,
         false,
         deleteLine,
         {"a", "c"},
         {T, T},
         1,
         0},
        {"^Y on the only line", {"abc"}, {T}, 0, 2, false, deleteLine, {""}, {F}, 0, 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        load(c.lines, c.hard, c.row, c.col);
        // gInsert true is insert mode, so overtype is its negation.
        gInsert = !c.overtype;
        c.op();
        EXPECT_EQ(gLines, c.wantLines);
        EXPECT_EQ(gHard, c.wantHard);
        EXPECT_EQ(gRow, c.wantRow);
        EXPECT_EQ(gCol, c.wantCol);
        // gModified is set even by operations that leave the lines unchanged, such as backspace at
        // the document start.
        EXPECT_TRUE(gModified);

        // After the reports are folded in, an unchanged document must leave no undo step. A
        // changed one must leave exactly one, and undoing it must restore the original lines.
        reconcileUndo();
        if (c.wantLines == c.lines) {
            EXPECT_EQ(undoDepth(), 0);
        } else {
            EXPECT_EQ(undoDepth(), 1);
            doUndo();
            EXPECT_EQ(gLines, c.lines);
        }
    }
}

TEST_F(Editing, CenterLinePadsByTruncatedHalfOfTheRoom) {
    struct Case {
        const char* what;
        std::string line;
        i64 left, right;
        std::string want;
    };
    // The pad is the left margin plus half the room, with the half truncated toward zero, and it
    // is never below 0. For "abc" that is 0 + (65 - 3) / 2 = 31. For fifteen characters between 10
    // and 20 it is 10 + trunc(-5 / 2) = 8. Forty x's between 0 and 10 give 0 - 15, which is held
    // at 0.
    const Case cases[] = {
        {"default margins", "abc", 0, 65, std::string(31, ' ') + "abc"},
        {"surrounding white space goes", "\t  abc \t", 0, 65, std::string(31, ' ') + "abc"},
        {"negative room truncates toward zero", "fifteen chars!!", 10, 20,
         std::string(8, ' ') + "fifteen chars!!"},
        {"characters, not bytes", kE + kE, 0, 6, "  " + kE + kE},
        {"pad never negative", std::string(40, 'x'), 0, 10, std::string(40, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        // The line under test is row 1, below a hard line that must stay untouched. The cursor
        // starts at column 0.
        load({"before", c.line}, {T, F}, 1, 0);
        gLeftMargin = c.left;
        gRightMargin = c.right;
        centerLine();
        EXPECT_EQ(gLines, (Lines{"before", c.want}));
        // The cursor ends at the byte end of the centered line.
        EXPECT_EQ(gCol, static_cast<i64>(c.want.size()));
        EXPECT_EQ(gMessage, "Line centered");
        reconcileUndo();
        doUndo();
        EXPECT_EQ(gLines, (Lines{"before", c.line}));
    }
}

TEST_F(Editing, ToggleInsertNamesTheNewMode) {
    toggleInsert();
    EXPECT_FALSE(gInsert);
    EXPECT_EQ(gMessage, "Overtype ON (Insert off)");
    toggleInsert();
    EXPECT_TRUE(gInsert);
    EXPECT_EQ(gMessage, "Insert ON");
}

TEST_F(Editing, TabStopsAreCharacterColumns) {
    // Byte column 4 follows two é, which is character column 2. The message shows it counted from
    // 1 as column 3, while gTabStops keeps the 0-based 2.
    load({kE + kE + " x"}, {F}, 0, 4);  // after two é: character column 2
    setTabStop();
    EXPECT_EQ(gMessage, "Tab stop set at column 3");
    setTabStop();
    EXPECT_EQ(gMessage, "Tab stop set at column 3");
    // Setting the same stop twice stores it only once.
    EXPECT_EQ(gTabStops, (std::vector<i64>{2}));
    EXPECT_TRUE(isTabStop(2));
    EXPECT_FALSE(isTabStop(4));

    clearTabStop();
    EXPECT_EQ(gMessage, "Tab stop cleared at column 3");
    EXPECT_TRUE(gTabStops.empty());
    // Clearing where there is no stop leaves the list alone and reports that instead.
    clearTabStop();
    EXPECT_EQ(gMessage, "No tab stop at this column");
}

TEST_F(Editing, NextTabStopPrefersSetStopsThenTheTabWidth) {
    struct Case {
        std::vector<i64> stops;
        i64 width, t, want;
    };
    // The smallest set stop greater than t wins. Without one, the result is the next multiple of
    // the width above t, and a width below 1 gives t + 1.
    const Case cases[] = {
        {{10, 4}, 5, 2, 4},    // the smallest stop to the right, whatever the order of setting
        {{10, 4}, 5, 4, 10},   // a stop at t itself does not count
        {{10, 4}, 5, 10, 15},  // none to the right: the next multiple of the width
        {{}, 5, 12, 15},      {{}, 5, 15, 20},
        {{}, 8, 0, 8},        {{}, 0, 7, 8},  // a width below 1 steps one column
        {{}, -3, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " t " << c.t);
        gTabStops = c.stops;
        gTabWidth = c.width;
        EXPECT_EQ(nextTabStop(c.t), c.want);
    }
}

// Macros replay keys with no cursor repair in between, so any operation may meet a cursor
// beyond its line, inside a character, or off the document, and even a document of no lines.
TEST_F(Editing, StrayCursorNeverBreaksTheDocument) {
    struct Stray {
        Lines lines;
        i64 row, col;
    };
    // The cursors stand past a line end, inside é (byte 2 of "cé"), past the last row, at negative
    // row and column, at a negative column, and in a document with no lines.
    const Stray strays[] = {
        {{"ab", "c" + kE}, 0, 99},  {{"ab", "c" + kE}, 1, 2}, {{"ab", "c" + kE}, 9, 1},
        {{"ab", "c" + kE}, -4, -7}, {{"ab"}, 0, -1},          {{}, 3, 3},
    };
    void (*const ops[])() = {
        [] { insertChar("x"); },
        [] { insertTextAtCursor("yz"); },
        [] { insertMarker(0x19); },
        splitLine,
        insertBlankLine,
        deleteCharLeft,
        deleteCharAt,
        deleteWordRight,
        deleteLine,
        deleteToLineStart,
        deleteToLineEnd,
        centerLine,
        setTabStop,
        clearTabStop,
    };
    for (const Stray& s : strays) {
        for (bool overtype : {false, true}) {
            for (size_t i = 0; i < std::size(ops); ++i) {
                SCOPED_TRACE(testing::Message() << "row " << s.row << " col " << s.col << " op "
                                                << i << (overtype ? " overtype" : ""));
                resetGlobals();
                load(s.lines, Flags(s.lines.size(), F), s.row, s.col);
                gInsert = !overtype;
                ops[i]();
                // The flag length is repaired first, so a lagging flag list alone does not fail.
                // The check judges the lines and cursor the operation left.
                ensureHardLen();
                // The tab-stop commands change no lines, so the invariant check is not applied to
                // them. They only have to run without breaking.
                if (ops[i] != setTabStop && ops[i] != clearTabStop) {
                    EXPECT_EQ(documentInvariantError(), "");
                }
            }
        }
    }
}

}  // namespace

namespace {

// A byte that starts no valid UTF-8 sequence is one character to every key: moved over and
// deleted alone, never taking the characters after it along.
TEST_F(Editing, StrayBytesAreCharactersOfTheirOwn) {
    struct Case {
        std::string line;
        i64 col;
        std::string key;
        std::string wantLine;
        i64 wantCol;
    };
    const std::string cafe = "caf\xE9 once";
    // In cafe, \xE9 is followed by a space, so it starts no valid sequence and is one character at
    // byte 3. The keys move over it and delete it alone.
    const Case cases[] = {
        {cafe, 3, "right", cafe, 4},
        {cafe, 4, "left", cafe, 3},
        {cafe, 3, "delete", "caf once", 3},
        {cafe, 4, "backspace", "caf once", 3},
        {cafe, 0, "ctrl+f", cafe, 5},  // one character between the words
        {"\xE2\x82 x", 0, "delete", "\x82 x", 0},
        {"a\xA9\xA9z", 3, "backspace", "a\xA9z", 2},
        {"\xC3\xA9\xA9", 0, "right", "\xC3\xA9\xA9", 2},
        {"\xC3\xA9\xA9", 3, "backspace", "\xC3\xA9", 2},
        {"\xC3\xA9\xA9", 2, "ctrl+d", "\xC3\xA9\xA9", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " at " + std::to_string(c.col) + " in " +
                     testing::PrintToString(c.line));
        // Each line is loaded with a hard flag and the key goes through the same handling as typed
        // input.
        load({c.line}, {T}, 0, c.col);
        pressKeys({c.key});
        EXPECT_EQ(gLines, Lines{c.wantLine});
        EXPECT_EQ(gCol, c.wantCol);
    }

    // Search must also step over the stray byte: "once" starts at byte 5.
    load({cafe}, {T}, 0, 0);
    gFindStr = "once";
    // searchFrom from 0,0 must report a match and leave the cursor at its start.
    ASSERT_TRUE(searchFrom(0, 0, true));
    EXPECT_EQ(gCol, 5);
}

}  // namespace
