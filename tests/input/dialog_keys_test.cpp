/*
 * Drives the exit and soft-wrap dialogs through Form_Key, qy_Click and Form_Paste, then checks the
 * globals left behind: gDialog, gDialogSel, quitRequested, gMessage, the document lines and any
 * saved file. SetUp resets the globals and loads a one-line document that counts as unsaved and is
 * named doc.WSu in a scratch directory. The table tests call SetUp again for each case, so no case
 * sees another's state. Click tests render a frame first, because clicks are matched against the
 * buttons as last drawn.
 */
#include "input/dialog_keys.h"

#include <gtest/gtest.h>

#include "document/buffer.h"
#include "input/keys.h"
#include "input/mouse.h"
#include "screen/editor_screen.h"
#include "support/document_support.h"
#include "support/key_support.h"
#include "support/scratch_dir.h"
#include "support/screen_support.h"

namespace {

using Lines = std::vector<std::string>;

// The fixture's document always counts as unsaved work, so the exit dialog has something to ask
// about.
class DialogKeysTest : public ::testing::Test {
   protected:
    // Order matters: reset, load, then mark the document modified and point gFileName into the
    // scratch directory, so every save lands there.
    void SetUp() override {
        resetGlobals();
        loadDocument({"kept text"});
        gModified = true;
        gFileName = dir.file("doc.WSu");
        gIsUnicode = true;
    }
    // Owns the scratch directory; dir.file builds paths inside it for gFileName and the saved
    // files.
    ScratchDir dir;
};

// With gModified true, the dialog opens on button 0 and nothing quits; once the work counts as
// saved, requestExit quits directly and opens no dialog.
TEST_F(DialogKeysTest, RequestExitAsksOnlyWhenWorkIsUnsaved) {
    requestExit();
    EXPECT_FALSE(quitRequested);
    EXPECT_EQ(gDialog, "exit");
    EXPECT_EQ(gDialogSel, 0);
    // The dialog is closed by hand here, so the later empty-gDialog check proves the second
    // requestExit opened nothing.
    gDialog.clear();
    gModified = false;
    requestExit();
    EXPECT_TRUE(quitRequested);
    EXPECT_EQ(gDialog, "");
}

TEST_F(DialogKeysTest, ExitQuestionKeys) {
    // The rows show three buttons: 0 is Save, 1 quits without saving and 2 cancels. Tab three
    // times from 0 wraps back to 0, shift+tab from 0 gives 2, and left twice gives 2 then 1. So
    // right then enter quits with selection 1, while left then enter cancels. Unbound keys such as
    // q, f5, ctrl+k and x leave the dialog open.
    struct Case {
        std::vector<std::string> keys;
        std::string dialog;  // open afterwards ("" closed)
        i64 sel;
        bool quits;
        std::string message;
    } cases[] = {
        {{"esc"}, "", 0, false, "Exit cancelled"},
        {{"C"}, "", 0, false, "Exit cancelled"},
        {{"a"}, "", 0, true, ""},
        {{"N"}, "", 0, true, ""},
        {{"tab", "tab", "tab"}, "exit", 0, false, ""},
        {{"shift+tab"}, "exit", 2, false, ""},
        {{"left", "left"}, "exit", 1, false, ""},
        {{"right", "enter"}, "", 1, true, ""},
        {{"left", "enter"}, "", 2, false, "Exit cancelled"},
        {{"q", "f5", "ctrl+k", "x"}, "exit", 0, false, ""},
    };
    // SetUp runs again here because the fixture's own SetUp ran only once, before the test body.
    for (const Case& c : cases) {
        SetUp();
        openExitDialog();
        for (const std::string& k : c.keys) Form_Key(k);
        // Only the first key labels a failure; the ellipsis marks that more keys may follow it.
        const std::string trace = c.keys.front() + "…";
        EXPECT_EQ(gDialog, c.dialog) << trace;
        EXPECT_EQ(gDialogSel, c.sel) << trace;
        EXPECT_EQ(quitRequested, c.quits) << trace;
        EXPECT_EQ(gMessage, c.message) << trace;
        EXPECT_EQ(gLines, Lines{"kept text"}) << trace;  // no key reached the document
        // Quitting without saving still leaves gModified true; no case here saves.
        EXPECT_TRUE(gModified) << trace;
    }
}

// Both s and Y save and then quit, each to a fresh name so no overwrite question comes up. A save
// into a folder that does not exist fails: the dialog closes, nothing quits, the document stays
// modified and the message starts with Save FAILED.
TEST_F(DialogKeysTest, SaveQuitsOnlyAfterTheSaveWorked) {
    for (const char* key : {"s", "Y"}) {
        SetUp();
        gFileName = dir.file(std::string(key) + ".WSu");  // a new file: no overwrite question
        openExitDialog();
        Form_Key(key);
        EXPECT_TRUE(quitRequested) << key;
        EXPECT_FALSE(gModified);
        EXPECT_EQ(ScratchDir::read(gFileName), "kept text");
    }

    SetUp();
    gFileName = dir.file("no/such/folder/doc.WSu");
    openExitDialog();
    Form_Key("S");
    EXPECT_FALSE(quitRequested);
    EXPECT_TRUE(gModified);
    EXPECT_EQ(gDialog, "");
    // rfind from position 0 is a prefix test: it returns 0 only when gMessage begins with the
    // text.
    EXPECT_EQ(gMessage.rfind("Save FAILED: ", 0), 0u) << gMessage;
    // The failure stays on screen: the editor comes back with it on the message line.
    const Screen rows = qy_Render(78, 22);
    // The last rendered row is the message line, so the failure text must appear in it.
    EXPECT_NE(textOf(rows.back()).find("Save FAILED: "), std::string::npos);
}

// doc.WSu already holds other text, so s opens the overwrite prompt and leaves the file untouched
// without quitting. Only the y answer writes the document and quits.
TEST_F(DialogKeysTest, SaveOverAFileTheDocumentDidNotComeFromAsksThenQuits) {
    dir.write("doc.WSu", "someone else's text");
    openExitDialog();
    Form_Key("s");
    EXPECT_EQ(gPromptMode, "overwrite");
    EXPECT_FALSE(quitRequested);
    EXPECT_EQ(ScratchDir::read(gFileName), "someone else's text");
    Form_Key("y");
    EXPECT_TRUE(quitRequested);
    EXPECT_EQ(ScratchDir::read(gFileName), "kept text");
}

// Accepting switches to soft wrap and joins the paragraph; declining changes nothing.
TEST_F(DialogKeysTest, SoftWrapQuestionKeys) {
    const std::string accepted = "Soft word wrap — paragraphs reflowed (Edit > Undo reverts)";
    // The selection starts on Yes, so enter accepts and tab then enter declines. A letter answers
    // whatever is selected, so right then Y still accepts.
    struct Case {
        std::vector<std::string> keys;
        bool accepts;
        std::string message;
    } cases[] = {
        {{"y"}, true, accepted},
        {{"right", "Y"}, true, accepted},
        {{"enter"}, true, accepted},
        {{"tab", "enter"}, false, "Stayed in hard wrap"},
        {{"N"}, false, "Stayed in hard wrap"},
        {{"esc"}, false, "Stayed in hard wrap"},
    };
    for (const Case& c : cases) {
        SetUp();
        loadDocument({"a paragraph", "of two lines"}, {0, 1});
        gDialog = "softwrap";
        gDialogSel = 0;
        Form_Key("x");  // not an answer
        // ASSERT stops the case at once if x closed the dialog, since every later check would then
        // be meaningless.
        ASSERT_EQ(gDialog, "softwrap");
        for (const std::string& k : c.keys) Form_Key(k);
        EXPECT_EQ(gDialog, "") << c.keys.front();
        EXPECT_EQ(gSoftWrapWarned, c.accepts) << c.keys.front();
        EXPECT_EQ(gMessage, c.message) << c.keys.front();
        // Accepting switches the mode to soft, which is what joins the two lines into one.
        EXPECT_EQ(gWrapMode, c.accepts ? "soft" : "hard") << c.keys.front();
        const Lines text =
            c.accepts ? Lines{"a paragraph of two lines"} : Lines{"a paragraph", "of two lines"};
        EXPECT_EQ(gLines, text) << c.keys.front();
    }
}

// Clicks on the body text, on the cell just after Save and on the row above Save all leave the
// dialog open. Cancel at column 50 closes it with the cancel message. Column 40 is still inside
// Abandon, so that click sets selection 1 and quits.
TEST_F(DialogKeysTest, ClicksHitOnlyTheButtonsAsLastDrawn) {
    openExitDialog();
    // Render first so the buttons have drawn positions for the clicks to hit.
    qy_Render(78, 22);
    qy_Click(30, 9);   // body text
    qy_Click(27, 13);  // the cell after Save
    qy_Click(21, 12);  // above Save
    EXPECT_EQ(gDialog, "exit");
    qy_Click(50, 13);  // Cancel
    EXPECT_EQ(gDialog, "");
    EXPECT_EQ(gMessage, "Exit cancelled");

    openExitDialog();
    qy_Render(78, 22);
    qy_Click(40, 13);  // the last column of Abandon
    EXPECT_TRUE(quitRequested);
    EXPECT_EQ(gDialogSel, 1);

    gDialog = "softwrap";
    // The soft-wrap dialog is drawn on a 120 x 40 area: on row 13, column 10 hits no button, while
    // column 45 hits No.
    qy_Render(120, 40);
    qy_Click(10, 13);
    EXPECT_EQ(gDialog, "softwrap");
    qy_Click(45, 13);  // No
    EXPECT_EQ(gMessage, "Stayed in hard wrap");

    // The about dialog closes on a click anywhere and on any key, f5 included.
    gDialog = "about";
    qy_Render(78, 22);
    qy_Click(0, 0);  // anywhere
    EXPECT_EQ(gDialog, "");
    gDialog = "about";
    Form_Key("f5");
    EXPECT_EQ(gDialog, "");
}

// Neither a text paste nor an empty paste reaches the editor while a dialog is open. The line is
// unchanged, and gInsert stays true, although with no dialog an empty paste toggles Insert.
TEST_F(DialogKeysTest, PasteWhileADialogIsOpenChangesNothing) {
    openExitDialog();
    Form_Paste("pasted");
    Form_Paste("");
    EXPECT_EQ(gLines, Lines{"kept text"});
    EXPECT_TRUE(gInsert);
}

}  // namespace
