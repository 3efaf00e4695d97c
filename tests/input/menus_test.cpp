/*
 * Checks the menu bar: title columns and hit-testing, alt-key shortcuts, item strings and box
 * widths, and keyboard navigation. It also checks what doMenuItem does for prompts, toggles,
 * edits, undo, macros and block commands. Each test starts from a reset with the lines "one two"
 * and "three", and several check that no menu key reached the text.
 */
#include "input/menus.h"

#include <gtest/gtest.h>

#include "document/buffer.h"
#include "document/undo.h"
#include "input/keys.h"
#include "support/document_support.h"
#include "support/key_support.h"

namespace {

using Lines = std::vector<std::string>;

class MenusTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        loadDocument({"one two", "three"});
    }
};

// menuAtX returns a menu only for an x inside its title, and -1 elsewhere. From the hits, menu 0
// covers columns 1 to 4 and menu 7 covers 53 to 56, while 5, 6, 51 and 52 fall in gaps.
TEST_F(MenusTest, TitlesAndTheirColumns) {
    const i64 xs[] = {1, 7, 13, 19, 27, 34, 42, 53};
    for (i64 i = 0; i < 8; ++i) EXPECT_EQ(menuTitleX(i), xs[i]) << menuTitle(i);
    struct Case {
        i64 x, menu;
    } hits[] = {{0, -1},  {1, 0},   {4, 0},  {5, -1}, {6, -1},  {7, 1},   {50, 6},
                {51, -1}, {52, -1}, {53, 7}, {56, 7}, {57, -1}, {200, -1}};
    for (const Case& c : hits) EXPECT_EQ(menuAtX(c.x), c.menu) << c.x;
}

// Alt plus one initial letter, in either case, opens its menu. Every other key in the table gives
// -1: x, which starts no title, a missing letter, two letters, ctrl instead of alt, a bare letter,
// or a bare alt.
TEST_F(MenusTest, AltKeysOpenMenusByInitial) {
    struct Case {
        const char* key;
        i64 menu;
    } cases[] = {{"alt+f", 0}, {"alt+e", 1},   {"alt+v", 2},   {"alt+i", 3}, {"alt+s", 4},
                 {"alt+l", 5}, {"alt+u", 6},   {"alt+h", 7},   {"alt+H", 7}, {"alt+x", -1},
                 {"alt+", -1}, {"alt+fe", -1}, {"ctrl+f", -1}, {"f", -1},    {"alt", -1}};
    for (const Case& c : cases) EXPECT_EQ(altMenuIndex(c.key), c.menu) << c.key;
}

// itemField splits on | and gives empty for a missing field. menuBoxWidth(0) is 13 for "Exit
// Quillory", plus 7 for "Alt+F X", plus 3. Menu 8 has no items and a width of 8.
TEST_F(MenusTest, ItemFieldsAndBoxWidth) {
    EXPECT_EQ(itemField("O|Open/Switch|Alt+F O", 0), "O");
    EXPECT_EQ(itemField("O|Open/Switch|Alt+F O", 1), "Open/Switch");
    EXPECT_EQ(itemField("O|Open/Switch|Alt+F O", 2), "Alt+F O");
    EXPECT_EQ(itemField("O|Open", 2), "");
    EXPECT_EQ(menuBoxWidth(0), 23);  // "Exit Quillory" + "Alt+F X" + 3
    EXPECT_EQ(menuItems(0).size(), 10u);
    EXPECT_EQ(menuItems(1).size(), 12u);
    EXPECT_TRUE(menuItems(8).empty());
    EXPECT_EQ(menuBoxWidth(8), 8);
}

// Up from item 0 wraps to item 9 of ten, and left from menu 0 wraps to menu 7. Moving to another
// menu resets the selection to 0, and up from 0 in menu 7 gives 3. Alt keys switch menus directly,
// unbound keys change nothing, and esc closes.
TEST_F(MenusTest, AltKeyOpensMenuAndArrowsWrapAroundItemsAndBar) {
    struct Step {
        const char* key;
        i64 open, sel;
    } steps[] = {
        {"alt+f", 0, 0}, {"up", 0, 9},    {"down", 0, 0},  {"down", 0, 1},  {"left", 7, 0},
        {"up", 7, 3},    {"right", 0, 0}, {"right", 1, 0}, {"alt+h", 7, 0}, {"q", 7, 0},
        {"f5", 7, 0},    {"space", 7, 0}, {"esc", -1, 0},  {"alt+u", 6, 0}, {"esc", -1, 0},
    };
    for (const Step& st : steps) {
        Form_Key(st.key);
        EXPECT_EQ(gMenuOpen, st.open) << st.key;
        // The selection is checked only while a menu is open.
        if (st.open >= 0) {
            EXPECT_EQ(gMenuSel, st.sel) << st.key;
        }
    }
    EXPECT_EQ(gLines, (Lines{"one two", "three"}));  // no key reached the document
    EXPECT_EQ(gMessage, "");
}

// x or X under alt+f exits at once while nothing is unsaved. With gModified set, up wraps to the
// Exit item, and enter opens the exit dialog instead.
TEST_F(MenusTest, ExitItemByLetterOrEnterQuitsOrAsks) {
    for (const char* letter : {"x", "X"}) {
        // Reset every round, since the round before already quit.
        quitRequested = false;
        pressKeys({"alt+f", letter});
        EXPECT_TRUE(quitRequested) << letter;
        EXPECT_EQ(gMenuOpen, -1);
    }
    quitRequested = false;
    gModified = true;
    pressKeys({"alt+f", "up", "enter"});
    EXPECT_FALSE(quitRequested);
    EXPECT_EQ(gDialog, "exit");
    EXPECT_EQ(gDialogSel, 0);
}

// Each item closes the menu and opens its prompt with the listed mode and label. The null third
// argument hands in no command.
TEST_F(MenusTest, ItemsOpenTheirPrompts) {
    struct Case {
        i64 menu;
        const char* letter;
        const char* mode;
        const char* label;
    } cases[] = {
        {0, "O", "open", "Open file: "},
        {0, "A", "saveas", "Save as: "},
        {0, "V", "chdir", "Change to directory: "},
        {0, "R", "rundos", "Run command: "},
        {1, "F", "find", "Find: "},
        {1, "R", "rfind", "Replace - find: "},
        {3, "F", "insfile", "Insert file: "},
        {3, "N", "insfn", "Footnote text: "},
        {3, "X", "insix", "Index entry: "},
        {3, "C", "instc", "Contents entry: "},
        {5, "P", "pagelen", "Page length (lines): "},
        {5, "S", "linespacing", "Line spacing (1=single, 2=double): "},
    };
    for (const Case& c : cases) {
        // Old text goes in first, so the empty-text check proves that the item cleared it.
        gPromptMode.clear();
        gPromptText = "old";
        gMenuOpen = c.menu;
        doMenuItem(c.menu, c.letter, nullptr);
        EXPECT_EQ(gMenuOpen, -1);
        EXPECT_EQ(gPromptMode, c.mode) << c.menu << c.letter;
        EXPECT_EQ(gPromptLabel, c.label) << c.menu << c.letter;
        EXPECT_EQ(gPromptText, "");
    }
}

// Rows for one flag run in order, each seeing the result of the one before. The ruler starts
// shown, so its first toggle hides it.
TEST_F(MenusTest, ToggleItemsSayWhatTheyTurnedOn) {
    struct Case {
        i64 menu;
        const char* letter;
        const bool* flag;
        const char* message;
    } cases[] = {
        {5, "R", &gShowRuler, "Ruler hidden"},  // the ruler is shown at start
        {5, "R", &gShowRuler, "Ruler shown"},
        {2, "F", &gShowFlags, "Flag column shown (< hard return, + soft/wrap)"},
        {2, "F", &gShowFlags, "Flag column hidden"},
        {2, "B", &gBlockShow, "Block highlighting toggled"},
        {2, "C", &gShowTags, "Command tags display toggled"},
        {1, "O", &gColumnMode, "Column (rectangular) block mode ON"},
        {1, "O", &gColumnMode, "Column block mode OFF (stream)"},
    };
    for (const Case& c : cases) {
        // Compare against the value just before the call, because earlier rows flipped the same
        // flag.
        const bool before = *c.flag;
        doMenuItem(c.menu, c.letter, nullptr);
        EXPECT_NE(*c.flag, before) << c.message;
        EXPECT_EQ(gMessage, c.message);
    }

    // Menu 7's C item takes help level 3 to 0 and its A item opens the about dialog. Menu 2's P
    // item enters preview at the top and clears the message.
    gHelpLevel = 3;
    doMenuItem(7, "C", nullptr);
    EXPECT_EQ(gMessage, "Help level = 0");
    EXPECT_EQ(gHelpLevel, 0);
    doMenuItem(7, "A", nullptr);
    EXPECT_EQ(gDialog, "about");
    gDialog.clear();
    gMessage = "old";
    doMenuItem(2, "P", nullptr);
    EXPECT_EQ(gMode, "preview");
    EXPECT_EQ(gPrevTop, 0);
    EXPECT_EQ(gMessage, "");
}

TEST_F(MenusTest, EditAndStyleItemsChangeTheDocument) {
    loadDocument({"one two", "three"}, {}, 0, 4);
    pressKeys({"alt+e", "b", "right", "right", "right", "alt+e", "e"});
    EXPECT_EQ(gMessage, "Block end marked");
    EXPECT_EQ((std::vector<i64>{gBBRow, gBBCol, gBERow, gBECol}), (std::vector<i64>{0, 4, 0, 7}));
    pressKeys({"down", "home", "alt+e", "c"});
    EXPECT_EQ(gLines, (Lines{"one two", "twothree"}));

    // After b, i and u, the three inserted bytes sit side by side as \x02\x19\x13, so each insert
    // leaves the cursor after its byte.
    pressKeys({"alt+s", "b"});
    EXPECT_EQ(gMessage, "Bold toggle inserted (^B)");
    EXPECT_NE(gLines[1].find('\x02'), std::string::npos) << gLines[1];
    pressKeys({"alt+s", "i", "alt+s", "u"});
    EXPECT_EQ(gMessage, "Underline toggle inserted (^S)");
    EXPECT_NE(gLines[1].find("\x02\x19\x13"), std::string::npos) << gLines[1];
}

// The keyboard path records the pending change first, so Undo reverts the last key.
TEST_F(MenusTest, UndoAndRedoFromTheEditMenuStepOneKey) {
    loadDocument({""});
    // a and b are two undo steps, so undo removes only b and redo puts it back.
    pressKeys({"a", "b", "alt+e", "u"});
    EXPECT_EQ(gLines, Lines{"a"});
    EXPECT_EQ(gMessage, "Undid last change");
    pressKeys({"alt+e", "y"});
    EXPECT_EQ(gLines, Lines{"ab"});
    EXPECT_EQ(gMessage, "Redid change");
}

// The alt+u m that stops recording is not kept, so the macro is only x; playing it types a second
// x.
TEST_F(MenusTest, MacroItemRecordsWithoutItsOwnKeysAndPlays) {
    loadDocument({""});
    pressKeys({"alt+u", "m"});
    EXPECT_TRUE(gMacroRecording);
    pressKeys({"x", "alt+u", "m"});
    EXPECT_EQ(gMacroKeys, (std::vector<std::string>{"x"}));
    pressKeys({"alt+u", "m"});
    EXPECT_EQ(gLines, Lines{"xx"});
    EXPECT_EQ(gMessage, "Macro played (1 keys)");
}

// Items whose label once named another command than the one they ran.
TEST_F(MenusTest, ScreenSettingsAndWordWrapItemsDoWhatTheySay) {
    // Config mode is left with esc, back to edit, with the ruler still shown.
    pressKeys({"alt+v", "s"});
    EXPECT_EQ(gMode, "config");
    pressKeys({"esc"});
    EXPECT_EQ(gMode, "edit");
    EXPECT_TRUE(gShowRuler);

    loadDocument({"one", "two"});  // one paragraph of two lines
    // Warned is set so the switch to soft asks nothing; each press moves to the next mode: soft,
    // off, then back to hard.
    gSoftWrapWarned = true;
    for (const char* mode : {"soft", "off", "hard"}) {
        pressKeys({"alt+v", "w"});
        EXPECT_EQ(gWrapMode, mode);
    }
}

// With no block set, the three block letters report No block marked and leave the text alone. This
// holds both through the Edit menu and through the ^K prefix.
TEST_F(MenusTest, BlockCommandsWithoutABlockSaySo) {
    for (const char* keys : {"VCD", "cvy"}) {
        for (const char* k = keys; *k != '\0'; ++k) {
            gMessage.clear();
            // An uppercase first letter picks the Edit menu; otherwise the keys go through ^K.
            if (keys[0] == 'V')
                pressKeys({"alt+e", std::string(1, *k)});
            else
                pressKeys({"ctrl+k", std::string(1, *k)});
            EXPECT_EQ(gMessage, "No block marked") << *k;
            EXPECT_EQ(gLines, (Lines{"one two", "three"}));
        }
    }
}

// A kept macro is replaced only after a Y; the keys that answer are not part of the new one.
TEST_F(MenusTest, RecordMacroAgainAsksBeforeReplacing) {
    loadDocument({""});
    // alt+u r both starts and stops recording, so the kept macro is just x.
    pressKeys({"alt+u", "r", "x", "alt+u", "r"});
    EXPECT_EQ(gMacroKeys, (std::vector<std::string>{"x"}));
    pressKeys({"alt+u", "r"});
    EXPECT_EQ(gPromptMode, "macroreplace");
    EXPECT_EQ(gPromptLabel, "Replace the recorded macro (1 keys)? (Y/N)");
    pressKeys({"n"});
    EXPECT_EQ(gMessage, "Macro kept");
    EXPECT_FALSE(gMacroRecording);
    pressKeys({"alt+u", "r", "y", "a", "b", "alt+u", "m"});
    EXPECT_EQ(gMacroKeys, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(gLines, Lines{"xab"});
}

// Without a command handed in, an item says it is not yet available and closes the menu. For menu
// 0 with Q, the label before the dash is empty.
TEST_F(MenusTest, ItemWithoutCommandSaysSo) {
    gMenuOpen = 6;
    doMenuItem(6, "M", nullptr);  // no macro command handed in
    EXPECT_EQ(gMessage, "Macros — coming in a later Quillory build");
    EXPECT_EQ(gMenuOpen, -1);
    doMenuItem(0, "Q", nullptr);
    EXPECT_EQ(gMessage, " — coming in a later Quillory build");
}

}  // namespace
