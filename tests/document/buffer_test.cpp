/*
 * Checks the line buffer, which holds the document as the vector gLines, a parallel vector of
 * hard-return flags gHard, and a cursor gRow/gCol. The tests set those globals directly through
 * load, then call the offset conversions, the UTF-8 stepping helpers, the flag-list helpers and
 * the invariant check, and compare the globals or the returned values. SetUp calls resetGlobals so
 * no state carries from one test into the next. Loops that reuse the globals reload them for every
 * case.
 */
#include "document/buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

class Buffer : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }

    // Replaces the lines and flags but leaves the cursor as it is. It does not require the two
    // vectors to be the same length, so tests can build mismatched flag lists on purpose.
    static void load(std::vector<std::string> lines, HardFlags hard) {
        gLines = std::move(lines);
        gHard = std::move(hard);
    }
};

// Two characters in three bytes: byte offsets 0, 1 and 3 are character boundaries, and offset 2
// lies inside the é.
const std::string kAEacute = "a\xC3\xA9";  // "a" then "é": bytes 61 C3 A9

TEST_F(Buffer, SetDocSplitsAtEveryLineFeedAndClearsFlags) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // Only '\n' splits, so n line feeds give n+1 lines, including a final empty one. A '\r' stays
    // in its line, which lets joinDoc rebuild the exact text.
    const Case cases[] = {
        {"", {""}},
        {"a\n", {"a", ""}},
        {"\n\n", {"", "", ""}},
        {"one\r\ntwo\nthree", {"one\r", "two", "three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts from five flagged lines, so the test proves that setDoc replaces the
        // lines and also resizes every flag to false to match the new line count.
        load({"old", "lines", "with", "flags", "set"}, {true, true, true, true, true});
        setDoc(c.text);
        EXPECT_EQ(gLines, c.lines);
        EXPECT_EQ(gHard, HardFlags(c.lines.size(), false));
        EXPECT_EQ(joinDoc(), c.text);
    }
}

// setDoc does not clamp the cursor: row 7 survives even though the document now has a single line.
TEST_F(Buffer, SetDocLeavesCursorAlone) {
    gRow = 7;
    gCol = 9;
    setDoc("x");
    EXPECT_EQ(gRow, 7);
    EXPECT_EQ(gCol, 9);
}

TEST_F(Buffer, OffsetsMapToAndFromPositions) {
    load({"ab", "c"}, {});
    // Row 1 starts after "ab" and its line feed, so 2 + 1 = 3.
    EXPECT_EQ(offsetOf(1, 0), 3);
    EXPECT_EQ(offsetOf(0, 9), 2);  // column cut to the line

    struct Case {
        i64 off, row, col;
    };
    // Offset 3 is the first byte of "c", so it maps to row 1, column 0. Offset 99 lies past the
    // end (4) and lands on the last position, 1,1.
    const Case cases[] = {{0, 0, 0}, {2, 0, 2}, {3, 1, 0}, {4, 1, 1}, {99, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.off);
        cursorFromOffset(c.off);
        EXPECT_EQ(gRow, c.row);
        EXPECT_EQ(gCol, c.col);
    }
}

TEST_F(Buffer, OffsetsRoundTripThroughEveryPosition) {
    // The lines are "ab", "", "éx" and "". Columns are byte positions, so the loops also visit
    // column 1 of "éx", which is inside the é.
    setDoc("ab\n\n\xC3\xA9x\n");
    i64 lineStart = 0;  // offset of the current line's first byte in the joined text
    for (i64 r = 0; r <= lastRow(); ++r) {
        for (i64 c = 0; c <= static_cast<i64>(gLines[r].size()); ++c) {
            SCOPED_TRACE(testing::Message() << r << "," << c);
            EXPECT_EQ(offsetOf(r, c), lineStart + c);
            cursorFromOffset(lineStart + c);
            EXPECT_EQ(gRow, r);
            EXPECT_EQ(gCol, c);
        }
        // Each line takes its own bytes plus one line feed: 3, then 4, 8 and 9.
        lineStart += static_cast<i64>(gLines[r].size()) + 1;
    }
    // The last line has no feed after it, so 9 - 1 = 8, the length of "ab\n\néx\n".
    EXPECT_EQ(lineStart - 1, static_cast<i64>(joinDoc().size()));
}

TEST_F(Buffer, RuneHelpersStepOverWholeCharacters) {
    const std::string& s = kAEacute;
    // From 1 the step skips both bytes of é and reaches 3. At the end it stays at 3.
    EXPECT_EQ(nextRuneStart(s, 1), 3);
    EXPECT_EQ(nextRuneStart(s, 3), 3);
    EXPECT_EQ(prevRuneStart(s, 3), 1);
    EXPECT_EQ(prevRuneStart(s, 99), 1);  // past the end counts as the end
    EXPECT_EQ(prevRuneStart(s, 0), 0);
    // Offset 2 is inside é and snaps back to its start at 1. Offset 5 lies past the end and clamps
    // to 3.
    EXPECT_EQ(snapToRune(s, 2), 1);
    EXPECT_EQ(snapToRune(s, 0), 0);
    EXPECT_EQ(snapToRune(s, 5), 3);
    EXPECT_EQ(runeIndexOf(s, 3), 2);
    EXPECT_EQ(runeIndexOf(s, 2), 2);  // inside a character counts that character
    EXPECT_EQ(runeIndexOf(s, 1), 1);
    // Past the end the result is the total character count, 2.
    EXPECT_EQ(runeIndexOf(s, 50), 2);
    // runeAt returns every byte of the character that starts at pos. At the end, or at a negative
    // offset, it returns an empty string.
    EXPECT_EQ(runeAt(s, 1), "\xC3\xA9");
    EXPECT_EQ(runeAt(s, 3), "");
    EXPECT_EQ(runeAt(s, -1), "");
}

// Only a valid sequence is one character; any other byte is one of its own, so that a stray
// byte never swallows the text after it.
TEST_F(Buffer, RuneLengthCountsOnlyValidSequences) {
    struct Case {
        std::string line;
        i64 pos, len;
    };
    const Case cases[] = {
        {"a", 0, 1},    {"\xC3\xA9", 0, 2}, {"\xE2\x82\xAC", 0, 3}, {"\xF0\x9F\x98\x80", 0, 4},
        {"\xA9", 0, 1},                // a stray continuation byte
        {"caf\xE9 once", 3, 1},        // a Latin-1 letter
        {"\xE2\x82", 0, 1},            // a sequence cut short
        {"\xC0\x80", 0, 1},            // an overlong form
        {"\xED\xA0\x80", 0, 1},        // a surrogate
        {"\xF4\x90\x80\x80", 0, 1},    // beyond U+10FFFF
        {"\xFF", 0, 1}, {"a", 1, 1},  // outside the line
        {"a", -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos << " in " << testing::PrintToString(c.line));
        EXPECT_EQ(runeLenAt(c.line, c.pos), c.len);
    }
    // Backwards the same boundaries are found as forwards.
    for (const std::string& line :
         {"caf\xE9 once"s, "a\xE2\x82\xAC\xAC\xE2\x82z"s, "\xC3\xA9\xA9\xF0\x9F\x98\x80\x80"s}) {
        // forward starts at 0 and appends each next start. backward starts at the end and prepends
        // each previous start. Equal vectors mean both directions find the same boundaries, stray
        // bytes included.
        std::vector<i64> forward{0}, backward{byteLen(line)};
        for (i64 p = 0; p < byteLen(line);) forward.push_back(p = nextRuneStart(line, p));
        for (i64 p = byteLen(line); p > 0;)
            backward.insert(backward.begin(), p = prevRuneStart(line, p));
        EXPECT_EQ(forward, backward) << testing::PrintToString(line);
        // A position that is already a boundary is returned unchanged.
        for (i64 p : forward) EXPECT_EQ(snapToRune(line, p), p);
    }
    // In "a€" offset 3 is inside the three-byte € that begins at 1, so it snaps back to 1.
    EXPECT_EQ(snapToRune("a\xE2\x82\xAC", 3), 1);
    // The lone \xE9 counts as one character, so byte 5 is also character 5.
    EXPECT_EQ(runeIndexOf("caf\xE9 once", 5), 5);
}

TEST_F(Buffer, WordCharactersAndPrintControls) {
    // A multibyte letter, underscore, letters and digits are word characters. Punctuation, space
    // and the empty string are not.
    for (const char* ch : {"\xC3\xA9", "_", "a", "Z", "0", "9"}) EXPECT_TRUE(isWordCh(ch)) << ch;
    for (const char* ch : {"-", "'", " ", "", "."}) EXPECT_FALSE(isWordCh(ch)) << ch;

    // Only a one-byte string holding one of these control bytes counts. Other control bytes, ESC,
    // letters, the empty string and a doubled control byte do not.
    for (unsigned char b : {0x02, 0x04, 0x13, 0x14, 0x16, 0x18, 0x19}) {
        EXPECT_TRUE(isPrintControl(std::string(1, static_cast<char>(b)))) << int(b);
    }
    for (std::string ch : {std::string("\x01"), std::string("\x03"), std::string("\x1b"),
                           std::string("B"), std::string(""), std::string("\x02\x02")}) {
        EXPECT_FALSE(isPrintControl(ch)) << testing::PrintToString(ch);
    }
}

TEST_F(Buffer, FlagsStayWithTheirLinesWhenLinesComeAndGo) {
    // Lines and flags are removed by separate calls, so the caller has to use the same index for
    // both or the flags shift onto the wrong lines.
    load({"a", "b", "c"}, {true, false, true});
    lineRemoveAt(1);
    hardRemoveAt(1);
    EXPECT_EQ(gLines, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(gHard, (HardFlags{true, true}));

    // Splitting line 0: the left part ends with the typed return, the right keeps the old end.
    load({"ab", "c"}, {false, true});
    gLines[0] = "a";
    lineInsertAt(1, "b");
    hardInsertAt(0, true);
    EXPECT_EQ(gLines, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(gHard, (HardFlags{true, false, true}));
}

TEST_F(Buffer, FlagHelpersRepairALaggingFlagList) {
    // Flags shorter than the lines are padded soft before the insert.
    load({"a", "b", "c", "new"}, {true});
    hardInsertAt(3, true);
    EXPECT_EQ(gHard, (HardFlags{true, false, false, true}));

    // Flags longer than the lines are cut before the removal.
    load({"a", "b"}, {true, false, true, true, true});
    hardRemoveAt(0);
    EXPECT_EQ(gHard, (HardFlags{false, true}));

    load({"a", "b"}, {true, true, true, true});
    // An index out of range removes nothing, yet the flag list still ends with exactly one entry
    // per line.
    hardRemoveAt(99);
    EXPECT_EQ(gHard.size(), 2u);

    load({"a", "b", "c"}, {true});
    // ensureHardLen pads with false or truncates until there is one flag per line.
    ensureHardLen();
    EXPECT_EQ(gHard, (HardFlags{true, false, false}));
    load({"a"}, {true, true, true});
    ensureHardLen();
    EXPECT_EQ(gHard, (HardFlags{true}));

    load({"a", "b"}, {true});
    // hardAt reads false for a missing entry or an index out of range instead of indexing past the
    // vector.
    EXPECT_TRUE(hardAt(0));
    EXPECT_FALSE(hardAt(1));  // missing entry
    EXPECT_FALSE(hardAt(-1));
    EXPECT_FALSE(hardAt(5));
}

TEST_F(Buffer, LineInsertAndRemoveAtTheEdges) {
    // The insert index is clamped to [0, size]: 99 appends and -3 prepends.
    load({"a", "b"}, {});
    lineInsertAt(0, "first");
    lineInsertAt(99, "last");
    lineInsertAt(-3, "front");
    EXPECT_EQ(gLines, (std::vector<std::string>{"front", "first", "a", "b", "last"}));
    // With five lines, index 5 and index -1 are both out of range and remove nothing.
    lineRemoveAt(5);
    lineRemoveAt(-1);
    EXPECT_EQ(gLines.size(), 5u);
    // Index 4 is the last line, "last", so "b" becomes the end again.
    lineRemoveAt(4);
    EXPECT_EQ(gLines.back(), "b");
}

TEST_F(Buffer, ClampCursorBoundsRowAndColumnOnly) {
    struct Case {
        i64 row, col, wantRow, wantCol;
    };
    // Row is bounded to [0, last row] and column to [0, line bytes]. The column is never moved to
    // a character boundary, so 2 inside é stays.
    const Case cases[] = {
        {5, 0, 1, 0},    // past the last line
        {-2, -4, 0, 0},  //
        {1, 10, 1, 4},   // "abcd" has four bytes
        {0, 2, 0, 2},    // inside "é": left where it is
        {0, 3, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        load({kAEacute, "abcd"}, {false, false});
        gRow = c.row;
        gCol = c.col;
        clampCursor();
        EXPECT_EQ(gRow, c.wantRow);
        EXPECT_EQ(gCol, c.wantCol);
        // When lines exist, clamping never adds or removes any.
        EXPECT_EQ(gLines.size(), 2u);
    }
}

// Starting from the reset state, clampCursor leaves one empty line with the cursor at 0,0, so
// curLine has a line to return.
TEST_F(Buffer, ClampCursorGivesAnEmptyDocumentOneLine) {
    gRow = 3;
    gCol = 3;
    clampCursor();
    EXPECT_EQ(gLines, std::vector<std::string>{""});
    EXPECT_EQ(gRow, 0);
    EXPECT_EQ(gCol, 0);
    EXPECT_EQ(curLine(), "");
}

// Rows outside the document give an empty line rather than an out-of-range read.
TEST_F(Buffer, CurLineOutsideTheDocumentIsEmpty) {
    load({"x"}, {false});
    EXPECT_EQ(curLine(), "x");
    gRow = 1;
    EXPECT_EQ(curLine(), "");
    gRow = -1;
    EXPECT_EQ(curLine(), "");
}

TEST_F(Buffer, InvariantCheckNamesTheBrokenRule) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        HardFlags hard;
        i64 row, col;
        bool ok;
    };
    // The rules checked are: at least one line, row in range, column from 0 to the line's byte
    // length (so the line end is allowed), one flag per line, and no line feed inside a line.
    const Case cases[] = {
        {"valid", {"ab", ""}, {false, true}, 1, 0, true},
        {"cursor at line end", {"ab"}, {false}, 0, 2, true},
        {"no lines", {}, {}, 0, 0, false},
        {"row past end", {"ab"}, {false}, 1, 0, false},
        {"negative row", {"ab"}, {false}, -1, 0, false},
        {"col past end", {"ab"}, {false}, 0, 3, false},
        {"negative col", {"ab"}, {false}, 0, -1, false},
        {"flags short", {"a", "b"}, {false}, 0, 0, false},
        {"flags long", {"a"}, {false, false}, 0, 0, false},
        {"line feed", {"a\nb"}, {false}, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.lines, c.hard);
        gRow = c.row;
        gCol = c.col;
        std::string err = documentInvariantError();
        // An empty string means every rule holds. Otherwise the string names the broken rule and
        // is printed on failure.
        EXPECT_EQ(err.empty(), c.ok) << err;
    }
}

}  // namespace
