// Find and replace: sequences of finds over small documents, replace-all tables, and confirmed
// replace runs driven key by key. Changed documents must undo back to where they started, which
// fails when a replacement changes a line without reporting it.
#include "document/find.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document/buffer.h"
#include "document/undo.h"

namespace {

using Lines = std::vector<std::string>;
using Pos = std::pair<i64, i64>;

const Pos kNotFound = {-1, -1};
const std::string kE = "\xC3\xA9";              // é, two bytes
const std::string kKelvin = "\xE2\x84\xAA";     // Kelvin sign, three bytes; lower-cases to "k"
const std::string kIDot = "\xC4\xB0";           // İ, two bytes; lower-cases to "i"
const std::string kCapSharpS = "\xE1\xBA\x9E";  // ẞ, three bytes; lower-cases to ß
const std::string kSharpS = "\xC3\x9F";         // ß, two bytes

class Find : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }

    static void load(Lines lines, Pos cursor) {
        gLines = std::move(lines);
        resetHard();
        gRow = cursor.first;
        gCol = cursor.second;
        syncUndoBaseline();
    }
    static Pos cursor() { return {gRow, gCol}; }
    static std::string replaced(int n) {
        return "Replaced " + std::to_string(n) + " occurrence(s)";
    }
    // The text reverts in one undo step exactly when it changed.
    static void expectUndoRestores(const Lines& original) {
        reconcileUndo();
        if (gLines == original) {
            EXPECT_EQ(undoDepth(), 0);
            return;
        }
        ASSERT_EQ(undoDepth(), 1);
        doUndo();
        EXPECT_EQ(gLines, original);
    }
};

using FindReplace = Find;
using FindConfirm = Find;

TEST_F(Find, FindThenFindNextVisitMatchesInOrder) {
    struct Case {
        const char* what;
        Lines lines;
        Pos start;
        std::string find, opts;
        std::vector<Pos> steps;  // after find, then after each find next
    };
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
        {"ignore case: ẞ in text and search text folds to ß",
         {"Stra" + kSharpS + "e STRASSE STRA" + kCapSharpS + "E"},
         {0, 0},
         "STRA" + kCapSharpS + "E",
         "u",
         {{0, 0}, {0, 16}, kNotFound}},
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
                EXPECT_EQ((Pos{gFindRow, gFindCol}), c.steps[i]);
                EXPECT_EQ(gMessage, "Found");
            }
        }
        EXPECT_EQ(gLines, c.lines);
    }
}

TEST_F(Find, MatchAtRejectsPositionsOutsideTheLine) {
    gFindStr = "ab";
    EXPECT_TRUE(matchAt("xab", 1));
    EXPECT_FALSE(matchAt("xab", -1));
    EXPECT_FALSE(matchAt("xab", 2));
    EXPECT_FALSE(matchAt("xab", 9));
}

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
    replaceOptsAnswered("ng");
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
        gFindIgnore = gFindWhole = gFindBack = true;
        parseFindOpts(c.answer);
        EXPECT_EQ(gFindIgnore, c.ignore);
        EXPECT_EQ(gFindWhole, c.whole);
        EXPECT_EQ(gFindBack, c.back);
    }
}

TEST_F(FindReplace, ReplaceAllWithoutConfirmation) {
    struct Case {
        const char* what;
        Lines lines;
        Pos start;
        std::string find, with, opts;
        Lines want;
        int count;
        Pos end;
    };
    const Case cases[] = {
        {"aa by a in aaaa: inserted text is not searched again",
         {"aaaa"},
         {0, 0},
         "aa",
         "a",
         "ng",
         {"aa"},
         2,
         {0, 2}},
        {"a by aa doubles every a once and ends",
         {"a b a", "aa"},
         {0, 0},
         "a",
         "aa",
         "n",
         {"aa b aa", "aaaa"},
         4,
         {1, 4}},
        {"from the cursor on", {"ab ab", "ab"}, {0, 1}, "ab", "X", "n", {"ab X", "X"}, 2, {1, 1}},
        {"G starts at the top", {"ab ab", "ab"}, {1, 1}, "ab", "X", "Ng", {"X X", "X"}, 3, {1, 1}},
        {"B does not turn the run backwards",
         {"ab ab"},
         {0, 2},
         "ab",
         "X",
         "bn",
         {"ab X"},
         1,
         {0, 4}},
        {"an empty replacement deletes", {"a-b-c"}, {0, 0}, "-", "", "n", {"abc"}, 2, {0, 2}},
        {"nothing found reports 0 and leaves the cursor",
         {"abc"},
         {0, 1},
         "zz",
         "y",
         "n",
         {"abc"},
         0,
         {0, 1}},
        {"whole words see the replacement in front of the next match",
         {"--"},
         {0, 0},
         "-",
         "x",
         "wn",
         {"x-"},
         1,
         {0, 1}},
        {"ignore case: İ and the Kelvin sign before and inside the match are cut whole",
         {kIDot + "a" + kKelvin + "b" + kIDot + " AKB"},
         {0, 0},
         "akb",
         "X",
         "un",
         {kIDot + "X" + kIDot + " X"},
         2,
         {0, 7}},
        {"ignore case: ẞ in the line is replaced whole",
         {"GRO" + kCapSharpS + " gross"},
         {0, 0},
         "gro" + kSharpS,
         "big",
         "un",
         {"big gross"},
         1,
         {0, 3}},
        {"ignore case: İ in the search text",
         {"Hi HI h" + kIDot},
         {0, 0},
         "H" + kIDot,
         "X",
         "un",
         {"X X X"},
         3,
         {0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        load(c.lines, c.start);
        gHard.front() = true;
        gFindStr = c.find;
        gReplaceStr = c.with;
        replaceOptsAnswered(c.opts);
        EXPECT_EQ(gLines, c.want);
        EXPECT_EQ(gMessage, replaced(c.count));
        EXPECT_EQ(gReplCount, c.count);
        EXPECT_EQ(cursor(), c.end);
        EXPECT_EQ(gModified, c.count > 0);
        EXPECT_EQ(gPromptMode, "");
        EXPECT_TRUE(gHard.front());
        EXPECT_EQ(gHard.size(), c.lines.size());
        expectUndoRestores(c.lines);
    }
}

// One copy of a line per match made a long line quadratic; the result must still be that of one
// replacement after another.
TEST_F(FindReplace, ReplaceAllOverManyLinesAndOneLongLine) {
    Lines lines(100000, "a b a");
    lines.push_back(std::string(200000, 'a'));
    load(lines, {0, 0});
    gFindStr = "a";
    gReplaceStr = "aa";
    replaceOptsAnswered("n");
    EXPECT_EQ(gMessage, replaced(400000));
    EXPECT_EQ(gLines[0], "aa b aa");
    EXPECT_EQ(gLines[99999], "aa b aa");
    EXPECT_EQ(gLines.back(), std::string(400000, 'a'));
    EXPECT_EQ(cursor(), (Pos{100000, 400000}));
}

TEST_F(FindConfirm, KeysDecideEachMatch) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        Lines want;
        int count;  // -1: the prompt is still open
        Pos end;
    };
    const Lines doc = {"a a", "a"};
    const Case cases[] = {
        {"Y at every match ends the run by itself", {"y", "y", "y"}, {"b b", "b"}, 3, {1, 1}},
        {"N leaves the match for the next one", {"n"}, doc, -1, {0, 2}},
        {"N, Y, Esc", {"n", "y", "esc"}, {"a b", "a"}, 1, {1, 0}},
        {"Esc after two replacements", {"y", "y", "esc"}, {"b b", "a"}, 2, {1, 0}},
        {"A replaces the rest without asking", {"n", "A"}, {"a b", "b"}, 2, {1, 1}},
        {"N past the last match ends the run", {"n", "n", "n"}, doc, 0, {1, 1}},
        {"other keys, enter among them, are ignored; Y in capitals counts",
         {"enter", "x", "ctrl+y", "Y"},
         {"b a", "a"},
         -1,
         {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        load(doc, {0, 0});
        gFindStr = "a";
        gReplaceStr = "b";
        replaceOptsAnswered("");
        ASSERT_EQ(gPromptMode, "confirmrepl");
        EXPECT_EQ(gPromptLabel, "Replace? (Y / N / A=all / Esc=stop): ");
        EXPECT_EQ(cursor(), (Pos{0, 0}));
        for (const std::string& key : c.keys) handleConfirmRepl(key);
        EXPECT_EQ(gLines, c.want);
        EXPECT_EQ(cursor(), c.end);
        if (c.count < 0) {
            EXPECT_EQ(gPromptMode, "confirmrepl");
            EXPECT_EQ(gMessage, "");
        } else {
            EXPECT_EQ(gPromptMode, "");
            EXPECT_EQ(gMessage, replaced(c.count));
        }
        expectUndoRestores(doc);
    }
}

TEST_F(FindConfirm, ReplacementContainingTheSearchTextEndsAfterOnePass) {
    load({"a a"}, {0, 0});
    gFindStr = "a";
    gReplaceStr = "aa";
    replaceOptsAnswered("");
    handleConfirmRepl("y");
    handleConfirmRepl("y");
    EXPECT_EQ(gLines, (Lines{"aa aa"}));
    EXPECT_EQ(gPromptMode, "");
    EXPECT_EQ(gMessage, replaced(2));
}

TEST_F(FindConfirm, NIgnoringCaseStepsOverTheWholeMatchedCharacter) {
    load({kKelvin + " k"}, {0, 0});
    gFindStr = "k";
    gReplaceStr = "K";
    replaceOptsAnswered("u");
    handleConfirmRepl("n");
    EXPECT_EQ(cursor(), (Pos{0, 4}));
    handleConfirmRepl("y");
    EXPECT_EQ(gLines, (Lines{kKelvin + " K"}));
    EXPECT_EQ(gMessage, replaced(1));
}

TEST_F(FindConfirm, NothingToReplaceOpensNoPrompt) {
    load({"abc"}, {0, 1});
    gFindStr = "zz";
    replaceOptsAnswered("");
    EXPECT_EQ(gPromptMode, "");
    EXPECT_EQ(gMessage, "Not found: zz");
    EXPECT_EQ(cursor(), (Pos{0, 1}));
}

}  // namespace
