/*
 * Checks key handling through Form_Key, pressKeys and Form_Paste. It covers key-name
 * classification, single edit and move keys, wrap at the margin and ^B reformatting, tab stops,
 * repeat counts, auto-scroll, preview scrolling, macros, undo steps, and where a paste lands. Each
 * test starts from reset globals and an empty document with the undo baseline synced. The table
 * test calls SetUp again for every case.
 */
#include "input/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/buffer.h"
#include "document/undo.h"
#include "input/key_names.h"
#include "support/document_support.h"
#include "support/key_support.h"

namespace {

using Lines = std::vector<std::string>;

class KeysTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        setDoc("");
        // Syncing after setDoc keeps the empty document out of the undo history, so undoDepth
        // counts only keys pressed in the test.
        syncUndoBaseline();
    }
};

// isTextKey is true for single characters, multibyte ones included, and for unknown names such as
// weird. It is false for the empty string, named keys and modified keys, and isNamedKey excludes
// modified names. secondKey lowercases the key and strips one leading ctrl+, so ctrl+shift+x gives
// shift+x and a bare ctrl+ gives empty.
TEST(KeyNames, TextNamedAndSecondKeys) {
    struct Case {
        const char* key;
        bool text;
    } cases[] = {{"a", true},      {"+", true},       {" ", true},      {"é", true},
                 {"€", true},      {"🙂", true},    {"", false},      {"f5", false},
                 {"pgup", false},  {"ctrl+t", false}, {"alt+u", false}, {"shift+tab", false},
                 {"space", false}, {"enter", false},  {"f12", false},   {"weird", true}};
    for (const Case& c : cases) EXPECT_EQ(isTextKey(c.key), c.text) << c.key;
    EXPECT_TRUE(isNamedKey("pgdown"));
    EXPECT_FALSE(isNamedKey("shift+tab"));
    EXPECT_FALSE(isNamedKey("ctrl+k"));

    struct Second {
        const char* key;
        const char* letter;
    } seconds[] = {
        {"ctrl+k", "k"}, {"k", "k"}, {"K", "k"}, {"ctrl+", ""}, {"ctrl+shift+x", "shift+x"},
        {"É", "é"}};
    for (const Second& s : seconds) EXPECT_EQ(secondKey(s.key), s.letter) << s.key;
}

TEST_F(KeysTest, SingleKeysEditAndMove) {
    // Columns count bytes: in the first row, a, the two-byte é, +, space and b put the cursor at
    // 6. From the rows, ctrl+h and ctrl+g act like backspace and delete, ctrl+s at a line start
    // goes to the end of the line above, and ctrl+d at a line end goes to the next line. Also,
    // ctrl+v and insert each toggle overtype, and esc cancels the ^K prefix so the next x is
    // typed.
    struct Case {
        const char* doc;
        i64 row, col;
        std::vector<const char*> keys;
        const char* want;
        i64 wantRow, wantCol;
    } cases[] = {
        {"", 0, 0, {"a", "é", "+", "space", "b"}, "aé+ b", 0, 6},
        {"", 0, 0, {"f5", "ctrl+t", "shift+tab", "alt+x", "ctrl+m", "ctrl+u"}, "", 0, 0},
        {"abc", 0, 1, {"enter"}, "a\nbc", 1, 0},
        {"abc", 0, 3, {"backspace", "ctrl+h"}, "a", 0, 1},
        {"abc", 0, 0, {"delete", "ctrl+g"}, "c", 0, 0},
        {"one\ntwo", 1, 2, {"home", "ctrl+y"}, "one", 0, 0},
        {"one\ntwo", 1, 0, {"ctrl+e", "end", "ctrl+d", "ctrl+d"}, "one\ntwo", 1, 1},
        {"one\ntwo", 0, 0, {"ctrl+x", "ctrl+s", "left", "right"}, "one\ntwo", 0, 3},
        {"foo bar", 0, 0, {"ctrl+f", "ctrl+t"}, "foo ", 0, 4},
        {"foo bar", 0, 7, {"ctrl+a", "ctrl+a"}, "foo bar", 0, 0},
        {"ab", 0, 0, {"ctrl+v", "x", "insert", "y"}, "xyb", 0, 2},
        {"ab", 0, 1, {"ctrl+n"}, "\nab", 0, 0},
        {"ab", 0, 0, {"ctrl+k", "esc", "x"}, "xab", 0, 1},
        {"ab", 0, 0, {"ctrl+j", "x"}, "ab", 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        setDoc(c.doc);
        gRow = c.row;
        gCol = c.col;
        for (const char* k : c.keys) Form_Key(k);
        EXPECT_EQ(joinDoc(), c.want) << c.doc << " / " << c.keys.front();
        EXPECT_EQ(gRow, c.wantRow) << c.doc << " / " << c.keys.front();
        EXPECT_EQ(gCol, c.wantCol) << c.doc << " / " << c.keys.front();
        // No case may leave a prefix pending, including the one that pressed ctrl+k and then esc.
        EXPECT_TRUE(gPrefix.empty());
    }
}

// With margin 10, "aaaa bbbbb" fills exactly ten columns. The space typed after it ends that line,
// so c starts row 1 and leaves the cursor at column 1.
TEST_F(KeysTest, TypingWrapsAtTheMarginAndControlBReformats) {
    gRightMargin = 10;
    pressKeys({"a", "a", "a", "a", "space", "b", "b", "b", "b", "b", "space", "c"});
    EXPECT_EQ(gLines, (std::vector<std::string>{"aaaa bbbbb", "c"}));
    EXPECT_EQ(gRow, 1);
    EXPECT_EQ(gCol, 1);

    // Tab inserts spaces without the wrap check; ^B lays the paragraph out again.
    setDoc("  one two\nthree four five");
    gRow = 0;
    // ^B refills the paragraph at the cursor into lines of at most ten columns and reports it.
    Form_Key("ctrl+b");
    EXPECT_EQ(gLines, (std::vector<std::string>{"one    two", "three four", "five"}));
    EXPECT_EQ(gMessage, "Paragraph reformatted");
}

// On 50 lines with gH 24, ^C moves the cursor from row 0 to row 20; esc then only clears the
// message and requests no quit.
TEST_F(KeysTest, ControlCPagesDownAndEscOnlyClearsTheMessage) {
    std::string doc;
    for (int i = 0; i < 50; ++i) doc += "line\n";
    setDoc(doc);
    gH = 24;
    pressKeys({"ctrl+c"});
    EXPECT_EQ(gRow, 20);
    gMessage = "something";
    pressKeys({"esc"});
    EXPECT_EQ(gMessage, "");
    EXPECT_FALSE(quitRequested);
}

// With stops at 8 and 16, tab at column 8 pads with eight spaces to 16. With no stops, ctrl+i from
// column 7 adds three spaces, reaching column 10.
TEST_F(KeysTest, TabGoesToTheNextStop) {
    gTabStops = {8, 16};
    setDoc("12345678");
    gCol = 8;
    pressKeys({"tab"});
    EXPECT_EQ(curLine(), "12345678" + std::string(8, ' '));

    gTabStops.clear();
    setDoc("1234567");
    gCol = 7;
    pressKeys({"ctrl+i"});
    EXPECT_EQ(curLine(), "1234567   ");
}

TEST_F(KeysTest, RepeatCountRunsTheKeyAgain) {
    setDoc("1\n2\n3\n4\n5");
    gRepeatNext = 3;
    pressKeys({"ctrl+y"});
    EXPECT_EQ(joinDoc(), "4\n5");
    EXPECT_EQ(gRepeatNext, 0);

    // Each repetition sees the state the last one left: ^K, then a key for the K prefix, ^K.
    gRepeatNext = 3;
    pressKeys({"ctrl+k"});
    // An odd number of ^K presses leaves the K prefix open.
    EXPECT_EQ(gPrefix, "K");
}

// The key that stops auto-scroll is swallowed, so the document stays empty.
TEST_F(KeysTest, AnyKeyStopsAutoScrollAndDoesNothingElse) {
    gAutoScroll = 1;
    pressKeys({"x"});
    // gAutoScroll is read with load(), as an atomic.
    EXPECT_EQ(gAutoScroll.load(), 0);
    EXPECT_EQ(gMessage, "Scroll stopped");
    EXPECT_EQ(joinDoc(), "");
}

// With gH 24, ctrl+c, down, up and ctrl+x together leave gPrevTop at 23. ^R and pgup bring it back
// to 0, and esc returns to edit mode.
TEST_F(KeysTest, PreviewKeysScrollOrLeave) {
    gMode = "preview";
    gH = 24;
    pressKeys({"ctrl+c", "down", "up", "ctrl+x"});
    EXPECT_EQ(gPrevTop, 23);
    pressKeys({"ctrl+r", "pgup"});
    EXPECT_EQ(gPrevTop, 0);
    pressKeys({"esc"});
    EXPECT_EQ(gMode, "edit");
    EXPECT_EQ(gMessage, "Left preview");
}

// Successive calls start recording, stop it, then play the kept keys.
TEST_F(KeysTest, MacroRecordsAndPlays) {
    macroToggle();
    EXPECT_TRUE(gMacroRecording);
    EXPECT_EQ(gMessage, "Recording macro… Utilities>Macros again to stop");
    pressKeys({"a", "b"});
    // Stopping through the Utilities menu records the two keys that reached the command.
    gMacroKeys.push_back("alt+u");
    gMacroKeys.push_back("m");
    macroToggle();
    // The two menu keys pushed above are dropped when recording stops, leaving only a and b.
    EXPECT_EQ(gMacroKeys, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(gMessage, "Macro recorded (2 keys) — Utilities>Macros plays it");

    macroToggle();
    EXPECT_EQ(joinDoc(), "abab");
    EXPECT_EQ(gMessage, "Macro played (2 keys)");
    EXPECT_EQ(gMacroKeys.size(), 2u);  // played keys are not recorded again

    // The macro command reached from inside a playing macro is ignored.
    gMacroPlaying = true;
    macroToggle();
    EXPECT_EQ(joinDoc(), "abab");
    gMacroPlaying = false;
}

// Each of a, b and c adds one undo step; left and right only move, adding none.
TEST_F(KeysTest, EveryChangingKeyIsOneUndoStep) {
    pressKeys({"a", "b", "c", "left"});
    EXPECT_EQ(undoDepth(), 3);
    pressKeys({"right"});
    EXPECT_EQ(undoDepth(), 3);
}

// An open prompt takes the paste with its line breaks dropped. With no prompt, the paste goes into
// the document and splits at the newline. An empty paste toggles Insert, and an open menu or the
// opening-menu screen takes nothing.
TEST_F(KeysTest, TerminalPasteGoesToThePromptTheDocumentOrNowhere) {
    // The cursor is at column 1, between a and b, so pasting X, newline, Y gives the lines aX and
    // Yb.
    loadDocument({"ab"}, {}, 0, 1);
    gPromptMode = "blockwrite";
    gPromptText = "out";
    Form_Paste("\r\n.txt\n");
    EXPECT_EQ(gPromptText, "out.txt");
    EXPECT_EQ(gLines, Lines{"ab"});

    gPromptMode = "";
    Form_Paste("X\nY");
    EXPECT_EQ(gLines, (Lines{"aX", "Yb"}));

    // An empty paste is the Insert key.
    Form_Paste("");
    EXPECT_FALSE(gInsert);
    EXPECT_EQ(gMessage, "Overtype ON (Insert off)");
    Form_Paste("");
    EXPECT_TRUE(gInsert);
    EXPECT_EQ(gMessage, "Insert ON");

    gMenuOpen = 2;
    Form_Paste("menu");
    gMenuOpen = -1;
    gMode = "open";
    Form_Paste("opening menu");
    Form_Paste("");
    EXPECT_EQ(gLines, (Lines{"aX", "Yb"}));
    EXPECT_TRUE(gInsert);
}

// The paste goes to whatever has the keys; in front of the document a dialog takes nothing.
TEST_F(KeysTest, APasteGoesWhereTheKeysGo) {
    loadDocument({"ab"}, {}, 0, 1);
    gCalcOpen = true;
    gPromptMode = "find";  // under the calculator, which is on top
    Form_Paste("2+3\nx*4");
    // The calculator, on top, takes the paste; the find prompt under it stays empty.
    EXPECT_EQ(gCalcInput, "2+3*4");
    EXPECT_EQ(gPromptText, "");
    gCalcOpen = false;
    gPromptMode.clear();

    gDialog = "about";
    Form_Paste("typed");
    gDialog.clear();
    EXPECT_EQ(gLines, Lines{"ab"});
}

// Each paste is an undo step of its own, also when no key comes between two of them.
TEST_F(KeysTest, EachPasteIsOneUndoStep) {
    loadDocument({"ab"}, {}, 0, 1);
    // Sync after loading so that only the two pastes can be undone.
    syncUndoBaseline();
    Form_Paste("X");
    Form_Paste("Y");
    pressKeys({"alt+e", "u"});
    EXPECT_EQ(gLines, Lines{"aXb"});
    pressKeys({"alt+e", "u"});
    EXPECT_EQ(gLines, Lines{"ab"});
}

}  // namespace
