/*
 * Exercises the one-line prompt: how its text is edited, how each mode reads its answer, and the
 * chain of prompts that Find and Replace open one after another. The answer helper opens a prompt
 * in a given mode, types into it and presses Enter through Form_Key. Results are read from the
 * editor's globals, the document text and files in a scratch folder. Each test starts from an
 * empty document with its undo baseline set.
 */
#include "input/prompt.h"
#include "input/prompt_modes.h"

#include <gtest/gtest.h>

#include "document/buffer.h"
#include "document/undo.h"
#include "input/keys.h"
#include "support/key_support.h"
#include "support/scratch_dir.h"

namespace {

class PromptTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        setDoc("");
        syncUndoBaseline();
    }
    // Reaches the mode's answer handling directly by typing and pressing Enter, without the key
    // that would normally open this prompt.
    static void answer(const char* mode, const std::string& text) {
        openPrompt(mode, "label: ");
        typeKeys(text);
        Form_Key("enter");
    }
};

TEST_F(PromptTest, EditsOnlyAtTheEnd) {
    openPrompt("goto", "Go: ");
    // Trace: a, é and Backspace leave "a"; space adds " "; left, home, tab and f1 are ignored;
    // ctrl+k starts no prefix; b, then é, then ctrl+h, which deletes like Backspace, leave "a b".
    pressKeys({"a", "é", "backspace", "space", "left", "home", "tab", "f1", "ctrl+k", "b", "é",
               "ctrl+h"});
    EXPECT_EQ(gPromptText, "a b");
    EXPECT_EQ(gPrefix, "");
    // Pasting drops CR and LF, so a two-line paste joins as "xy" at the end.
    Form_Paste("x\r\ny\n");
    EXPECT_EQ(gPromptText, "a bxy");
    Form_Key("esc");
    EXPECT_EQ(gPromptMode, "");
    EXPECT_EQ(gMessage, "Cancelled");
}

TEST_F(PromptTest, NumbersAreReadAndHeldInRange) {
    struct Case {
        const char* mode;
        const char* text;
        const char* message;
    } cases[] = {
        {"repeatcount", "3", "Repeat next command 3 times…"},
        {"repeatcount", "0", "Repeat next command 1 times…"},
        {"repeatcount", "-5", "Repeat next command 1 times…"},
        {"repeatcount", "lots", "Repeat next command 1 times…"},
        {"repeatcount", "20000", "Repeat next command 9999 times…"},
        {"rmargin", "0", "Right margin = 65"},
        {"rmargin", " 40 ", "Right margin = 40"},
        {"lmargin", "-3", "Left margin = 0"},
        {"lmargin", "7.9", "Left margin = 7"},
        {"lmargin", "abc", "Left margin = 0"},
        // Above the largest margin counts as the largest, so that ^B cannot build huge lines.
        {"lmargin", "10000000000000", "Left margin = 9999"},
        {"lmargin", "1e15", "Left margin = 9999"},
        {"rmargin", "1e300", "Right margin = 9999"},
        {"pagelen", "0", "Page length = 66"},
        {"pagelen", "50", "Page length = 50"},
        {"linespacing", "0", "Line spacing = 1"},
        {"linespacing", "2", "Line spacing = 2"},
    };
    // Globals are reset each pass so one answer cannot carry into the next message. Repeat counts
    // are held in 1..9999, margins in 0..9999 with fractions cut off, and a zero right margin,
    // page length or line spacing falls back to 65, 66 and 1.
    for (const Case& c : cases) {
        resetGlobals();
        setDoc("");
        answer(c.mode, c.text);
        EXPECT_EQ(gMessage, c.message) << c.mode << " " << c.text;
        EXPECT_EQ(gPromptMode, "");
    }
    // A repeat count of 2 makes the next ^Y delete two lines, so "1", "2", "3" becomes "3".
    answer("repeatcount", "2");
    setDoc("1\n2\n3");
    Form_Key("ctrl+y");
    EXPECT_EQ(joinDoc(), "3");
}

TEST_F(PromptTest, FindAndReplaceChains) {
    setDoc("one lazy dog\nlazy cat\nLAZY");
    Form_Key("ctrl+q");
    Form_Key("f");
    EXPECT_EQ(gPromptLabel, "Find: ");
    // Enter on the find text opens the options prompt; Enter there with no options finds "lazy" at
    // row 0, column 4, and ^L repeats the search to row 1.
    pressKeys({"l", "a", "z", "y", "enter"});
    EXPECT_EQ(gPromptMode, "findopts");
    EXPECT_EQ(gPromptLabel, "Find options (W=word U=ignore-case B=back, Enter=none): ");
    Form_Key("enter");
    EXPECT_EQ(gRow, 0);
    EXPECT_EQ(gCol, 4);
    Form_Key("ctrl+l");
    EXPECT_EQ(gRow, 1);

    // Esc anywhere in the chain cancels it; the search text typed before stays.
    Form_Key("ctrl+q");
    Form_Key("a");
    // Esc in the options prompt cancels the search, yet gFindStr keeps "dog".
    pressKeys({"d", "o", "g", "enter", "esc"});
    EXPECT_EQ(gMessage, "Cancelled");
    EXPECT_EQ(gFindStr, "dog");

    Form_Key("ctrl+q");
    Form_Key("a");
    // Replace asks for the find text, the replacement, then options; with "un" all three matches
    // become "x", the upper-case one too since U ignores case, and no prompt is left open.
    pressKeys({"l", "a", "z", "y", "enter", "x", "enter", "u", "n", "g", "enter"});
    EXPECT_EQ(joinDoc(), "one x dog\nx cat\nx");
    EXPECT_EQ(gPromptMode, "");
}

TEST_F(PromptTest, ClipboardKeysLeaveAPendingPrefix) {
    setDoc("abc");
    // Ctrl+Shift+C after ^K is a clipboard key: it reports that no block is marked and leaves the
    // K prefix pending.
    Form_Key("ctrl+k");
    Form_Key("ctrl+shift+c");
    EXPECT_EQ(gPrefix, "K");
    EXPECT_EQ(gMessage, "No block marked (^KB begin, ^KK end)");
}

TEST_F(PromptTest, GotoLine) {
    setDoc("a\nb\nc\nd");
    answer("goto", "3");
    EXPECT_EQ(gRow, 2);
    EXPECT_EQ(gMessage, "Line 3");
}

TEST_F(PromptTest, FileAnswers) {
    ScratchDir dir;
    setDoc("text");
    // Saving as a .txt name clears gIsUnicode.
    answer("saveas", dir.file("doc.txt"));
    EXPECT_EQ(gFileName, dir.file("doc.txt"));
    EXPECT_FALSE(gIsUnicode);
    EXPECT_EQ(ScratchDir::read(dir.file("doc.txt")), "text");
    EXPECT_EQ(gMessage, "Saved " + dir.file("doc.txt"));

    dir.write("a.txt", "from docs");
    gMode = "open";
    gOpenDir = dir.path();
    // In the opening menu a relative name is looked up in gOpenDir.
    answer("open", "a.txt");
    EXPECT_EQ(joinDoc(), "from docs");
    EXPECT_EQ(gMode, "edit");

    setDoc("keep");
    // An empty answer to open or insfile changes nothing and sets no message.
    answer("open", "");
    EXPECT_EQ(joinDoc(), "keep");
    answer("insfile", "");
    EXPECT_EQ(joinDoc(), "keep");
    EXPECT_EQ(gMessage, "");
}

TEST_F(PromptTest, OpeningAnotherFileOverUnsavedChangesAsksFirst) {
    ScratchDir dir;
    const std::string other = dir.write("other.WSu", "other text");
    gFileName = dir.file("mine.WSu");
    // Typing "my" marks the document modified, which makes each open below ask first.
    pressKeys({"m", "y"});
    ASSERT_TRUE(gModified);
    struct Case {
        const char* key;
        std::vector<std::string> lines;
        const char* message;
    } cases[] = {
        {"n", {"my"}, "Not opened"},
        {"y", {"other text"}, nullptr},
    };
    // n keeps "my" and says "Not opened"; y then loads the other file in its place.
    for (const Case& c : cases) {
        answer("open", other);
        EXPECT_EQ(gPromptMode, "overwrite");
        EXPECT_EQ(gPromptLabel, "Unsaved changes to " + dir.file("mine.WSu") +
                                    " will be lost \u2014 open " + other + " anyway? (Y/N)");
        Form_Key(c.key);
        EXPECT_EQ(gLines, c.lines) << c.key;
        if (c.message != nullptr) {
            EXPECT_EQ(gMessage, c.message);
        }
    }
    EXPECT_EQ(gFileName, other);
    EXPECT_FALSE(gModified);
    answer("open", dir.file("mine.WSu"));  // nothing unsaved now: no question
    EXPECT_EQ(gPromptMode, "");
    EXPECT_EQ(gMode, "edit");
}

}  // namespace
