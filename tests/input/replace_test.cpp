// The replace dialogue driven as the user drives it: the options answered on the prompt, then
// replace-all tables and confirmed runs key by key. Changed documents must undo back to where
// they started, which fails when a replacement changes a line without reporting it.
#include "input/replace.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document/buffer.h"
#include "document/undo.h"
#include "input/prompt.h"
#include "input/prompt_modes.h"
#include "support/document_support.h"
#include "support/text_samples.h"

namespace {

using Lines = std::vector<std::string>;
using Pos = std::pair<i64, i64>;

// Every test starts from resetGlobals(). The helpers load a document, read the cursor as a (row,
// column) pair, answer the options prompt, and check that the result undoes in one step.
class Replace : public ::testing::Test {
   protected:
    // Runs before each test so the globals the replace code reads and writes start from the same
    // state every time.
    void SetUp() override { resetGlobals(); }

    // The lines with soft returns, the cursor at `cursor`, the undo baseline following.
    static void load(const Lines& lines, Pos cursor) {
        // Every line gets a false hard flag, so gHard starts with exactly lines.size() entries.
        // The cases check that count afterwards to catch a run that adds or drops flags.
        loadDocument(lines, HardFlags(lines.size(), false), cursor.first, cursor.second);
    }
    // Pairs row and column so a case can compare the whole cursor against its Pos with one
    // EXPECT_EQ.
    static Pos cursor() { return {gRow, gCol}; }
    // The replace-options prompt answered with `opts` and Enter.
    static void answerOptions(const std::string& opts) {
        // The answer is set as the prompt text rather than typed, then submitted with "enter". The
        // run uses gFindStr and gReplaceStr, which must be set before this call.
        openPrompt("replopts", "Replace options: ");
        gPromptText = opts;
        handlePrompt("enter");
    }
    // For example, n = 2 gives "Replaced 2 occurrence(s)", the message a finished run must leave.
    static std::string replaced(int n) {
        return "Replaced " + std::to_string(n) + " occurrence(s)";
    }
    // The text reverts in one undo step exactly when it changed.
    static void expectUndoRestores(const Lines& original) {
        // An unchanged document must leave no undo step at all. A changed one must leave exactly
        // one, and undoing it must give back the original lines.
        reconcileUndo();
        if (gLines == original) {
            EXPECT_EQ(undoDepth(), 0);
            return;
        }
        // ASSERT rather than EXPECT, because with zero or several steps a single doUndo says
        // nothing about whether the text can be restored.
        ASSERT_EQ(undoDepth(), 1);
        doUndo();
        EXPECT_EQ(gLines, original);
    }
};

using ReplaceConfirm = Replace;

TEST_F(Replace, ReplaceAllWithoutConfirmation) {
    // Each case holds the starting cursor, the search and replacement text, and the option letters
    // answered on the prompt. It also holds the expected lines, count and final cursor.
    struct Case {
        const char* what;
        Lines lines;
        Pos start;
        std::string find, with, opts;
        Lines want;
        int count;
        Pos end;
    };
    // Trace of the first case: "aaaa" matches at columns 0 and 2, and each "aa" becomes "a",
    // giving "aa" and a count of 2. The cursor ends after the last inserted text, at column 2. In
    // "from the cursor on", starting at column 1 skips the first "ab", so only 2 are replaced.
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
        {"ignore case: ẞ in the line is replaced whole, and ss folds as ß does",
         {"GRO" + kCapSharpS + " gross"},
         {0, 0},
         "gro" + kSharpS,
         "big",
         "un",
         {"big big"},
         2,
         {0, 7}},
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
    // Each case resets the globals and reloads, since a run changes lines, cursor, message and
    // counters the next case would otherwise inherit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        load(c.lines, c.start);
        // The first hard flag is set before the run so the check afterwards shows the replacement
        // keeps existing flags rather than rebuilding them.
        gHard.front() = true;
        gFindStr = c.find;
        gReplaceStr = c.with;
        answerOptions(c.opts);
        EXPECT_EQ(gLines, c.want);
        EXPECT_EQ(gMessage, replaced(c.count));
        EXPECT_EQ(gReplCount, c.count);
        EXPECT_EQ(cursor(), c.end);
        // Modified exactly when something was replaced; the "zz" case with count 0 checks that it
        // stays false.
        EXPECT_EQ(gModified, c.count > 0);
        // An empty mode means no prompt is left open: replace-all returns straight to editing.
        EXPECT_EQ(gPromptMode, "");
        EXPECT_TRUE(gHard.front());
        EXPECT_EQ(gHard.size(), c.lines.size());
        expectUndoRestores(c.lines);
    }
}

// One copy of a line per match made a long line quadratic; the result must still be that of one
// replacement after another.
TEST_F(Replace, ReplaceAllOverManyLinesAndOneLongLine) {
    Lines lines(100000, "a b a");
    lines.push_back(std::string(200000, 'a'));
    load(lines, {0, 0});
    gFindStr = "a";
    gReplaceStr = "aa";
    answerOptions("n");
    EXPECT_EQ(gMessage, replaced(400000));
    EXPECT_EQ(gLines[0], "aa b aa");
    EXPECT_EQ(gLines[99999], "aa b aa");
    EXPECT_EQ(gLines.back(), std::string(400000, 'a'));
    EXPECT_EQ(cursor(), (Pos{100000, 400000}));
}

TEST_F(ReplaceConfirm, KeysDecideEachMatch) {
    // A count of -1 marks cases whose keys leave the confirmation prompt waiting.
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        Lines want;
        int count;  // -1: the prompt is still open
        Pos end;
    };
    // doc holds three matches: columns 0 and 2 of row 0 and column 0 of row 1. Trace of "N, Y,
    // Esc": n skips (0,0), y replaces (0,2) and the cursor moves to (1,0), then esc stops with 1
    // replaced.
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
        // Empty options start the confirmed mode: the prompt switches to "confirmrepl" with the
        // cursor on the first match before any key.
        answerOptions("");
        ASSERT_EQ(gPromptMode, "confirmrepl");
        EXPECT_EQ(gPromptLabel, "Replace? (Y / N / A=all / Esc=stop): ");
        EXPECT_EQ(cursor(), (Pos{0, 0}));
        for (const std::string& key : c.keys) handlePrompt(key);
        EXPECT_EQ(gLines, c.want);
        EXPECT_EQ(cursor(), c.end);
        // While the prompt waits, no message is set; once it closes, the message gives the number
        // replaced, 0 when every match was skipped.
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

TEST_F(ReplaceConfirm, ReplacementContainingTheSearchTextEndsAfterOnePass) {
    load({"a a"}, {0, 0});
    gFindStr = "a";
    gReplaceStr = "aa";
    answerOptions("");
    // The two keys answer the two original matches; the inserted "aa" is never offered, so the
    // second y ends the run.
    handlePrompt("y");
    handlePrompt("y");
    EXPECT_EQ(gLines, (Lines{"aa aa"}));
    EXPECT_EQ(gPromptMode, "");
    EXPECT_EQ(gMessage, replaced(2));
}

// With the "u" option that the replace-all cases use for ignoring case, the Kelvin sign matches
// "k". N must step over all of its bytes, landing on the plain k at column 4.
TEST_F(ReplaceConfirm, NIgnoringCaseStepsOverTheWholeMatchedCharacter) {
    load({kKelvin + " k"}, {0, 0});
    gFindStr = "k";
    gReplaceStr = "K";
    answerOptions("u");
    handlePrompt("n");
    EXPECT_EQ(cursor(), (Pos{0, 4}));
    handlePrompt("y");
    EXPECT_EQ(gLines, (Lines{kKelvin + " K"}));
    EXPECT_EQ(gMessage, replaced(1));
}

// With no match the confirmation prompt never opens: the message names the search text and the
// cursor stays at (0,1).
TEST_F(ReplaceConfirm, NothingToReplaceOpensNoPrompt) {
    load({"abc"}, {0, 1});
    gFindStr = "zz";
    answerOptions("");
    EXPECT_EQ(gPromptMode, "");
    EXPECT_EQ(gMessage, "Not found: zz");
    EXPECT_EQ(cursor(), (Pos{0, 1}));
}

}  // namespace
