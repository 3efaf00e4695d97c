// Finding: sequences of finds over small documents, matching with every option, and the
// replacement primitives the replace dialogue (tests/input/replace_test.cpp) drives.
#include "document/find.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document/buffer.h"
#include "document/undo.h"
#include "support/text_samples.h"

namespace {

using Lines = std::vector<std::string>;
using Pos = std::pair<i64, i64>;

// Expected result of a failed step: the loop then checks that the cursor stayed put and that the
// message names the search text.
const Pos kNotFound = {-1, -1};
// Lets a case put a multibyte letter right against "cat", which whole-word matching must count as
// a word character.
const std::string kE = "\xC3\xA9";  // é, two bytes

class Find : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }

    // Replaces the document, calls resetHard and sets the cursor before syncUndoBaseline, so the
    // baseline is taken from the loaded lines.
    static void load(Lines lines, Pos cursor) {
        gLines = std::move(lines);
        resetHard();
        gRow = cursor.first;
        gCol = cursor.second;
        syncUndoBaseline();
    }
    static Pos cursor() { return {gRow, gCol}; }
};

// Each case calls doFind once and doFindNext for every later step. For "ab ab" from (0,0), find
// accepts the match under the cursor, while find next starts past it and reaches (0,3).
TEST_F(Find, FindThenFindNextVisitMatchesInOrder) {
    struct Case {
        const char* what;
        Lines lines;
        Pos start;
        std::string find, opts;
        std::vector<Pos> steps;  // after find, then after each find next
    };
    // Columns are byte offsets into the stored text: each Greek letter is two UTF-8 bytes, so
    // "ΟΔΟΣ " spans 9 bytes and the matches of "οδος" sit at 0, 9 and 18.
    const Case cases[] = {
        {"whole words skip concatenate and cat_food, stop in cat. and (cat)",
         {"concatenate cat_food", "the cat. and (cat)"},
         {0, 0},
         "cat",
         "w",
         {{1, 4}, {1, 14}, kNotFound}},
        {"whole words: é next to the match is a word character",
         {"cat" + kE + " " + kE + "cat cat"},
         {0, 0},
         "cat",
         "W",
         {{0, 12}, kNotFound}},
        {"without whole words é does not matter",
         {"cat" + kE + " " + kE + "cat cat"},
         {0, 0},
         "cat",
         "",
         {{0, 0}, {0, 8}, {0, 12}, kNotFound}},
        {"find takes the match at the cursor, find next moves past it",
         {"ab ab"},
         {0, 0},
         "ab",
         "",
         {{0, 0}, {0, 3}, kNotFound}},
        {"backwards: before the cursor, then earlier lines, never wrapping",
         {"ab x", "ab ab"},
         {1, 3},
         "ab",
         "b",
         {{1, 0}, {0, 0}, kNotFound}},
        {"backwards from a line start searches earlier lines only",
         {"xab", "ab"},
         {1, 0},
         "ab",
         "B",
         {{0, 1}, kNotFound}},
        {"forwards past the last line does not continue at the top",
         {"ab", "x"},
         {1, 0},
         "ab",
         "",
         {kNotFound}},
        {"case matters without U", {"AB ab"}, {0, 0}, "ab", "", {{0, 3}, kNotFound}},
        {"ignore case with whole words", {"CATS Cat"}, {0, 0}, "cat", "uw", {{0, 5}, kNotFound}},
        {"ignore case: ß, ẞ and ss fold alike, in the text and in the search text",
         {"Stra" + kSharpS + "e STRASSE STRA" + kCapSharpS + "E"},
         {0, 0},
         "STRA" + kCapSharpS + "E",
         "u",
         {{0, 0}, {0, 8}, {0, 16}, kNotFound}},
        {"ignore case: strasse finds the capitals and the sharp s",
         {"STRASSE Stra" + kSharpS + "e"},
         {0, 0},
         "strasse",
         "u",
         {{0, 0}, {0, 8}, kNotFound}},
        {"ignore case: final sigma and capital sigma fold to sigma",
         {"ΟΔΟΣ οδοσ οδος"},
         {0, 0},
         "οδος",
         "u",
         {{0, 0}, {0, 9}, {0, 18}, kNotFound}},
        {"ignore case: the Kelvin sign matches k at its stored offset",
         {"x" + kKelvin + "elvin kelvin"},
         {0, 0},
         "KELVIN",
         "u",
         {{0, 1}, {0, 10}, kNotFound}},
        {"ignore case: İ before the match does not shift its offset",
         {kIDot + kIDot + " ab AB"},
         {0, 0},
         "AB",
         "u",
         {{0, 5}, {0, 8}, kNotFound}},
        {"ignore case: İ in the search text",
         {"id " + kIDot + "D"},
         {0, 0},
         kIDot + "d",
         "u",
         {{0, 0}, {0, 3}, kNotFound}},
        {"an empty search text finds nothing", {"ab"}, {0, 0}, "", "", {kNotFound}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets again for each case, because SetUp runs once for the whole table and the find
        // position and flags of the previous case must not carry over.
        resetGlobals();
        load(c.lines, c.start);
        gFindStr = c.find;
        parseFindOpts(c.opts);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const Pos before = cursor();
            if (i == 0) {
                doFind();
            } else {
                doFindNext();
            }
            if (c.steps[i] == kNotFound) {
                EXPECT_EQ(cursor(), before);
                EXPECT_EQ(gMessage, "Not found: " + c.find);
            } else {
                EXPECT_EQ(cursor(), c.steps[i]);
                // A successful step also records the match in gFindRow/gFindCol.
                EXPECT_EQ((Pos{gFindRow, gFindCol}), c.steps[i]);
                EXPECT_EQ(gMessage, "Found");
            }
        }
        EXPECT_EQ(gLines, c.lines);
    }
}

// matchAt compares gFindStr with the line at a byte column. Column 1 fits "ab" and column 2 leaves
// only "b"; -1 and 9 lie outside the line and must be refused.
TEST_F(Find, MatchAtRejectsPositionsOutsideTheLine) {
    gFindStr = "ab";
    EXPECT_TRUE(matchAt("xab", 1));
    EXPECT_FALSE(matchAt("xab", -1));
    EXPECT_FALSE(matchAt("xab", 2));
    EXPECT_FALSE(matchAt("xab", 9));
}

// doFind stores its starting cursor in gPrevRow/gPrevCol and the match in gFindRow/gFindCol, and
// doFindNext does the same from the last match. The failed search for "zz" must leave both pairs
// unchanged.
TEST_F(Find, RemembersThePreviousPositionAndOnlySuccessfulFinds) {
    load({"x ab", "ab"}, {0, 0});
    gFindStr = "ab";
    doFind();
    EXPECT_EQ((Pos{gPrevRow, gPrevCol}), (Pos{0, 0}));
    EXPECT_EQ((Pos{gFindRow, gFindCol}), (Pos{0, 2}));

    doFindNext();
    EXPECT_EQ((Pos{gPrevRow, gPrevCol}), (Pos{0, 2}));
    EXPECT_EQ((Pos{gFindRow, gFindCol}), (Pos{1, 0}));

    gFindStr = "zz";
    doFind();
    EXPECT_EQ((Pos{gPrevRow, gPrevCol}), (Pos{1, 0}));
    EXPECT_EQ((Pos{gFindRow, gFindCol}), (Pos{1, 0}));

    // A replace run moves the cursor but is not a find.
    gFindStr = "x";
    gReplaceStr = "y";
    gRow = 0;
    gCol = 0;
    // Rewrites the "x" at (0,0), yet the last find must stay at (1,0).
    replaceRemaining();
    EXPECT_EQ(gLines, (Lines{"y ab", "ab"}));
    EXPECT_EQ((Pos{gFindRow, gFindCol}), (Pos{1, 0}));
}

TEST_F(Find, OptionLettersCountAnywhereInAnyCase) {
    struct Case {
        std::string answer;
        bool ignore, whole, back;
    };
    const Case cases[] = {
        {"WUB", true, true, true},    {"", false, false, false},  {"u", true, false, false},
        {"x w!", false, true, false}, {"Bn", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // All three flags start true, so each case also shows that a letter missing from the
        // answer clears its flag; other characters such as x, n and ! are ignored.
        gFindIgnore = gFindWhole = gFindBack = true;
        parseFindOpts(c.answer);
        EXPECT_EQ(gFindIgnore, c.ignore);
        EXPECT_EQ(gFindWhole, c.whole);
        EXPECT_EQ(gFindBack, c.back);
    }
}

}  // namespace
