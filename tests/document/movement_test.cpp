// Cursor movement and navigation: tables of (document, cursor, view → cursor, view, message).
#include "document/movement.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document/buffer.h"
#include "support/document_support.h"

namespace {

using Lines = std::vector<std::string>;
using Pos = std::pair<i64, i64>;

const std::string kE = "\xC3\xA9";  // é, two bytes

Lines numberedLines(int n) {
    Lines lines;
    for (int i = 0; i < n; ++i) lines.push_back("line " + std::to_string(i + 1));
    return lines;
}

class Movement : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }

    // Sets only the lines and the cursor, so any other state set by a case stays until the next
    // resetGlobals.
    static void load(Lines lines, i64 row, i64 col) {
        gLines = std::move(lines);
        gRow = row;
        gCol = col;
    }
    static Pos cursor() { return {gRow, gCol}; }
};

// Each case presses one key several times and checks the cursor after each press. Columns are byte
// offsets: moving right from (0,1) jumps to 3 because é takes two bytes, and at the line end the
// cursor goes to the next line's start.
TEST_F(Movement, RepeatedKeysWalkThroughTheText) {
    struct Case {
        const char* what;
        Lines lines;
        Pos start;
        void (*op)();
        std::vector<Pos> steps;  // the cursor after each press
    };
    // The last step of most cases repeats the previous position, which shows the key stops at the
    // document's edge instead of wrapping or failing.
    const Case cases[] = {
        {"right over é, then to the next line, then stuck at the end",
         {"a" + kE, "b"},
         {0, 0},
         moveRight,
         {{0, 1}, {0, 3}, {1, 0}, {1, 1}, {1, 1}}},
        {"left over é, then to the previous line end, then stuck at the start",
         {"x", kE + "b"},
         {1, 3},
         moveLeft,
         {{1, 2}, {1, 0}, {0, 1}, {0, 0}, {0, 0}}},
        {"word right: next word, next line, end of the last line",
         {"foo, bar", "baz"},
         {0, 0},
         wordRight,
         {{0, 5}, {1, 0}, {1, 3}, {1, 3}}},
        {"word right treats multibyte letters as word characters",
         {"\xC3\xBC"
          "ber alles"},
         {0, 0},
         wordRight,
         {{0, 6}, {0, 11}}},
        {"word left: word start, previous word, previous line end",
         {"x y", "foo bar"},
         {1, 7},
         wordLeft,
         {{1, 4}, {1, 0}, {0, 3}, {0, 2}, {0, 0}, {0, 0}}},
        {"word left skips punctuation first", {"ab, (cd"}, {0, 5}, wordLeft, {{0, 0}}},
        {"up keeps the byte column and snaps onto characters",
         {"a" + kE + "b", "a" + kE, "abcdef"},
         {2, 5},
         moveUp,
         {{1, 3}, {0, 3}, {0, 3}}},
        {"up from inside é's bytes lands on its start",
         {"a" + kE + "b", "abcd"},
         {1, 2},
         moveUp,
         {{0, 1}}},
        {"down onto shorter lines cuts the column",
         {"abcdef", "abc", "a"},
         {0, 5},
         moveDown,
         {{1, 3}, {2, 1}, {2, 1}}},
        {"home and end", {"abc"}, {0, 1}, endKey, {{0, 3}}},
        {"home", {"abc"}, {0, 2}, homeKey, {{0, 0}}},
    };
    // Cases share state apart from the lines and cursor that load replaces.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.lines, c.start.first, c.start.second);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "press " << i + 1);
            c.op();
            EXPECT_EQ(cursor(), c.steps[i]);
        }
    }
}

// With gH 24 a page is 20 rows, which is gH less 4. A page still moves one row when gH is 4 or 2,
// and the result is clamped to rows 0 to 29.
TEST_F(Movement, PagesMoveByTheTextRowsOfTheWindow) {
    struct Case {
        i64 height;
        Pos start;
        void (*op)();
        Pos want;
    };
    const Case cases[] = {
        {24, {0, 0}, pageDown, {20, 0}},  {24, {20, 0}, pageDown, {29, 0}},
        {24, {29, 0}, pageUp, {9, 0}},    {24, {5, 0}, pageUp, {0, 0}},
        {4, {3, 0}, pageDown, {4, 0}},    {2, {3, 0}, pageUp, {2, 0}},
        {24, {0, 12}, pageDown, {20, 7}},  // the column is cut to the shorter line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gH " << c.height << " from " << c.start.first);
        Lines lines = numberedLines(30);
        lines[0] = "line 1 longer";
        load(lines, c.start.first, c.start.second);
        gH = c.height;
        c.op();
        EXPECT_EQ(cursor(), c.want);
    }
}

// scrollView shifts gTop by delta, clamped to rows 0 to 29. The cursor moves only when its row
// leaves the 20 text rows, and then it goes to the nearest row still shown.
TEST_F(Movement, ScrollViewMovesTheViewAndPullsTheCursorIntoIt) {
    struct Case {
        const char* what;
        i64 top;
        Pos start;
        i64 delta;
        i64 wantTop;
        Pos want;
    };
    // 30 lines, 20 text rows.
    const Case cases[] = {
        {"cursor on the top row goes down with the view", 0, {0, 0}, 1, 1, {1, 0}},
        {"cursor on the bottom row goes up with the view", 5, {24, 0}, -1, 4, {23, 0}},
        {"cursor inside the view stays", 0, {10, 3}, 1, 1, {10, 3}},
        {"view at the last line does not move", 29, {29, 2}, 1, 29, {29, 2}},
        {"view at the top does not move", 0, {19, 0}, -1, 0, {19, 0}},
        {"a big delta stops at the last line", 0, {0, 0}, 1000, 29, {29, 0}},
        {"pulled cursor's column is cut to its new line", 0, {0, 12}, 1, 1, {1, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lines lines = numberedLines(30);
        lines[0] = "line 1 longer";
        load(lines, c.start.first, c.start.second);
        gH = 24;
        gTop = c.top;
        scrollView(c.delta);
        EXPECT_EQ(gTop, c.wantTop);
        EXPECT_EQ(cursor(), c.want);
    }
}

// Soft wrap at width 10. Visual rows:
//   0 "aaaa bbbb "  1 "cccc"  2 "dd"  3 "eeeeeeeeee"  4 "eeeee"  5 "ff "  6 "gggggggggg "  7 "hh"
class SoftMovement : public Movement {
   protected:
    // Resets first, because this SetUp replaces the one in Movement; with soft wrap at margin 10,
    // the four lines fall into the eight visual rows listed above.
    void SetUp() override {
        resetGlobals();
        gWrapMode = "soft";
        gRightMargin = 10;
        loadDocument({"aaaa bbbb cccc", "dd", std::string(15, 'e'), "ff gggggggggg hh"});
    }
};

TEST_F(SoftMovement, KeysMoveOverVisualRows) {
    struct Case {
        const char* what;
        Pos start;
        void (*op)();
        std::vector<Pos> steps;
    };
    const Case cases[] = {
        {"down keeps the column within each row",
         {0, 2},
         moveDown,
         {{0, 12}, {1, 2}, {2, 2}, {2, 12}, {3, 2}, {3, 5}, {3, 16}, {3, 16}}},
        {"up walks back, onto the last row of the line above",
         {3, 16},
         moveUp,
         {{3, 5}, {3, 2}, {2, 12}, {2, 2}, {1, 2}, {0, 12}, {0, 2}, {0, 2}}},
        // A row's end is the next row's start: a move there would show the cursor a row further.
        {"down onto a shorter row stops on its last character", {2, 13}, moveDown, {{3, 2}}},
        {"up onto a shorter row stops on its last character", {3, 9}, moveUp, {{3, 2}}},
        {"home goes to the row's start", {0, 12}, homeKey, {{0, 10}}},
        {"end of the last row is the line's end", {0, 11}, endKey, {{0, 14}}},
        {"end of an earlier row stays on that row", {0, 3}, endKey, {{0, 9}}},
        {"home of the first row", {3, 1}, homeKey, {{3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gRow = c.start.first;
        gCol = c.start.second;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "press " << i + 1);
            c.op();
            EXPECT_EQ(cursor(), c.steps[i]);
        }
    }
}

TEST_F(SoftMovement, PagesAndScrollingCountVisualRows) {
    gH = 7;  // three text rows
    pageDown();
    EXPECT_EQ(cursor(), Pos(2, 0));
    pageUp();
    EXPECT_EQ(cursor(), Pos(0, 0));

    scrollView(1);  // the cursor's row leaves the view: it goes to the first row shown
    EXPECT_EQ(gTopVis, 1);
    EXPECT_EQ(cursor(), Pos(0, 10));
    scrollView(1);
    EXPECT_EQ(gTopVis, 2);
    EXPECT_EQ(cursor(), Pos(1, 0));
    gotoScreenBottom();
    EXPECT_EQ(cursor(), Pos(2, 10));
    gotoScreenTop();
    EXPECT_EQ(cursor(), Pos(1, 0));
    scrollView(-1);  // still on screen
    EXPECT_EQ(gTopVis, 1);
    EXPECT_EQ(cursor(), Pos(1, 0));
    scrollView(1000);
    EXPECT_EQ(gTopVis, 7);
    EXPECT_EQ(cursor(), Pos(3, 14));
}

// gotoPrevPos swaps the cursor with the saved position, so calling it twice goes back and forth
// between the two.
TEST_F(Movement, PreviousPositionExchangesWithTheCursor) {
    load(numberedLines(5), 0, 1);
    gotoPrevPos();
    EXPECT_EQ(gMessage, "No previous position");
    EXPECT_EQ(cursor(), Pos(0, 1));

    // A find saves where it started, then jumps to the match.
    savePrevPos();
    gRow = 3;
    gCol = 2;
    gotoPrevPos();
    EXPECT_EQ(cursor(), Pos(0, 1));
    EXPECT_EQ(gMessage, "Previous position");
    gotoPrevPos();
    EXPECT_EQ(cursor(), Pos(3, 2));

    // A saved position beyond a document that has since shrunk is clamped.
    gPrevRow = 40;
    gPrevCol = 99;
    gotoPrevPos();
    EXPECT_EQ(cursor(), Pos(4, 6));
}

// gotoLastFind saves the cursor as the previous position before it jumps to gFindRow/gFindCol, so
// gotoPrevPos then returns to (1,2).
TEST_F(Movement, LastFindSavesThePreviousPosition) {
    load(numberedLines(5), 1, 2);
    gotoLastFind();
    EXPECT_EQ(gMessage, "No previous find");
    EXPECT_EQ(cursor(), Pos(1, 2));

    gFindRow = 3;
    gFindCol = 4;
    gotoLastFind();
    EXPECT_EQ(gMessage, "Last find");
    EXPECT_EQ(cursor(), Pos(3, 4));
    gotoPrevPos();
    EXPECT_EQ(cursor(), Pos(1, 2));
}

TEST_F(Movement, PlaceMarkers) {
    load(numberedLines(40), 39, 5);
    gotoPlaceMarker(3);
    EXPECT_EQ(gMessage, "Marker 3 not set");
    EXPECT_EQ(cursor(), Pos(39, 5));

    setPlaceMarker(3);
    EXPECT_EQ(gMessage, "Place marker 3 set");
    gRow = 0;
    gCol = 0;
    gotoPlaceMarker(3);
    EXPECT_EQ(gMessage, "Jumped to marker 3");
    EXPECT_EQ(cursor(), Pos(39, 5));

    // The document is cut to ten lines: the marker lands on the last line.
    gLines.resize(10);
    gRow = 0;
    gotoPlaceMarker(3);
    EXPECT_EQ(cursor(), Pos(9, 5));

    gMessage.clear();
    // digitOf("x") gives -1, and marker 10 is outside 0 to 9; after both calls the message is
    // expected to be still empty.
    setPlaceMarker(digitOf("x"));
    gotoPlaceMarker(10);
    EXPECT_EQ(gMessage, "");
}

// Only a string of exactly one ASCII digit gives a value; an empty, longer, letter or multibyte
// answer gives -1.
TEST_F(Movement, DigitOfAcceptsOneDecimalDigit) {
    const std::pair<const char*, i64> cases[] = {
        {"0", 0}, {"7", 7}, {"9", 9}, {"a", -1}, {"", -1}, {"12", -1}, {"\xD9\xA3", -1},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(digitOf(text), want);
    }
}

TEST_F(Movement, GotoAnswers) {
    struct Case {
        const char* answer;
        Pos want;
        const char* message;
    };
    const Case cases[] = {
        {"12", {11, 0}, "Line 12"},
        {"  7\t", {6, 0}, "Line 7"},
        {"x", {0, 0}, "Line 1"},
        {"12abc", {0, 0}, "Line 1"},
        {"0", {0, 0}, "Line 1"},
        {"-5", {0, 0}, "Line 1"},
        {"3.9", {2, 0}, "Line 3"},
        {"1e1", {9, 0}, "Line 10"},
        {"999", {19, 0}, "Line 20"},
        {"1e300", {19, 0}, "Line 20"},
        {"-1e300", {0, 0}, "Line 1"},
        {"   ", {5, 3}, ""},
        // A page answer hands the page number on; the recorder names it in the message.
        {"p3", {5, 3}, "page 3"},
        {"P 3", {5, 3}, "page 3"},
        {"p", {5, 3}, "page 0"},
        {"px", {5, 3}, "page 0"},
    };
    // The callback writes the page number into gMessage so that each case can check which page was
    // passed on.
    const auto recordPage = [](i64 page) { gMessage = "page " + std::to_string(page); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        resetGlobals();
        load(numberedLines(20), 5, 3);
        doGoto(c.answer, recordPage);
        EXPECT_EQ(cursor(), c.want);
        EXPECT_EQ(gMessage, c.message);
    }
}

// Macros replay keys with no cursor repair in between: a move may start beyond the line end,
// inside a character, off the document, or on a document of no lines.
TEST_F(Movement, StrayCursorNeverCrashesAMove) {
    struct Stray {
        Lines lines;
        i64 row, col;
    };
    // The strays are a column past the line end, a column inside é's bytes, a row past the end,
    // negative values, and an empty document.
    const Stray strays[] = {
        {{"ab", "c" + kE}, 0, 99},
        {{"ab", "c" + kE}, 1, 2},
        {{"ab", "c" + kE}, 9, 1},
        {{"ab", "c" + kE}, -4, -7},
        {{}, 3, 3},
    };
    // Capture-less lambdas convert to plain function pointers, so the calls that take arguments
    // fit in the same table.
    void (*const ops[])() = {
        moveLeft,
        moveRight,
        moveUp,
        moveDown,
        wordLeft,
        wordRight,
        pageUp,
        pageDown,
        homeKey,
        endKey,
        [] { scrollView(3); },
        [] { scrollView(-3); },
        gotoPrevPos,
        gotoLastFind,
        [] { gotoPlaceMarker(1); },
        [] { gotoLine(5); },
    };
    for (const Stray& s : strays) {
        for (size_t i = 0; i < std::size(ops); ++i) {
            SCOPED_TRACE(testing::Message() << "row " << s.row << " col " << s.col << " op " << i);
            resetGlobals();
            load(s.lines, s.row, s.col);
            // Saved positions, the last find and all ten markers are set outside the document, so
            // that the jumps also have to clamp what they restore.
            gPrevRow = 7;
            gFindRow = 8;
            gMarkRow.assign(10, 9);
            gMarkCol.assign(10, 99);
            ops[i]();
            // An empty document has no valid row, so there the op only has to return without
            // crashing.
            if (!gLines.empty()) {
                EXPECT_GE(gRow, 0);
                EXPECT_LE(gRow, lastRow());
            }
        }
    }
}

}  // namespace
