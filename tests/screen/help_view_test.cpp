// The help viewer: what it draws of the document and how its keys move through it.
#include "screen/help_view.h"

#include <gtest/gtest.h>

#include "input/keys.h"
#include "input/mouse.h"
#include "screen/editor_screen.h"
#include "support/document_support.h"

namespace {

class HelpView : public ::testing::Test {
   protected:
    void SetUp() override {
        // Each run starts from a one-line editor document and 100 numbered help lines. The help
        // view returns to the "edit" mode when closed.
        resetGlobals();
        loadDocument({"the document"});
        for (int i = 1; i <= 100; ++i) gHelpViewLines.push_back("line " + std::to_string(i));
        gHelpViewTitle = "Help";
        gHelpViewBack = "edit";
        gMode = "help";
    }
};

TEST_F(HelpView, DrawsTheDocumentsStylesAndNeverItsControlBytes) {
    // Bytes \x02 and \x13 switch bold and underline on or off. The trailing \x01 and \x7f must not
    // appear in the drawn row.
    gHelpViewLines[0] = "\x02Quillory Help\x02 and \x13keys\x13\x01\x7f";
    const Screen s = qy_Render(40, 6);
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0].plainText(), std::string(" Help    lines 1-5 of 100    (arrows/PgUp/PgDn/^Q R/^Q C move, "
                          "Esc or Q closes)")
                  .substr(0, 40));
    // The 22 visible characters are padded to 40 cells. The runs come in the order bold, plain,
    // underline.
    EXPECT_EQ(s[1].plainText(), "Quillory Help and keys" + std::string(18, ' '));
    ASSERT_GE(s[1].runs.size(), 3u);
    EXPECT_TRUE(s[1].runs[0].style.bold);
    EXPECT_FALSE(s[1].runs[1].style.bold);
    EXPECT_TRUE(s[1].runs[2].style.underline);
    EXPECT_EQ(s[5].plainText(), "line 5" + std::string(34, ' '));
}

// Each row: the keys pressed from the top, the first line shown afterwards (1-based) at 40 x 12
// (11 rows of text, pages of 10).
TEST_F(HelpView, KeysScrollWithinTheDocument) {
    // ctrl+x and ctrl+e move like down and up, so down, down, ctrl+x leaves top 3 and first shown
    // 4. The last top is 100 - 11 = 89, so end and ctrl+q c both show 90, and further downs stay
    // there. Together, the four unrelated keys move the view by one line.
    struct Case {
        std::vector<std::string> keys;
        int firstShown;
    } cases[] = {
        {{"down", "down", "ctrl+x"}, 4},
        {{"down", "up", "up", "ctrl+e"}, 1},
        {{"pgdown", "pgdown"}, 21},
        {{"space", "pgup"}, 1},
        {{"ctrl+q", "c"}, 90},
        {{"end", "down", "down"}, 90},
        {{"ctrl+q", "ctrl+c", "ctrl+q", "r"}, 1},
        {{"pgdown", "home"}, 1},
        {{"x", "ctrl+k", "enter", "tab"}, 2},
    };
    for (const Case& c : cases) {
        // SetUp runs again for each case, because the help state lives in globals and would carry
        // over from the last case.
        SetUp();
        qy_Render(40, 12);
        for (const std::string& key : c.keys) {
            Form_Key(key);
            qy_Render(40, 12);
        }
        EXPECT_EQ(gMode, "help") << c.keys[0];
        EXPECT_EQ(gHelpViewTop + 1, c.firstShown) << c.keys[0] << " x" << c.keys.size();
        // No key in the help view reaches the editor's document.
        EXPECT_EQ(gLines[0], "the document");
    }
    SetUp();
    // One wheel notch down moves the top by three lines, from 0 to 3, without any key or render.
    Form_Mouse("wheel", "down", 5, 5);
    EXPECT_EQ(gHelpViewTop, 3);
}

TEST_F(HelpView, EscCtrlCOrQCloseItAndTheEditorHasTheKeysAgain) {
    for (const char* key : {"esc", "ctrl+c", "q", "Q"}) {
        SetUp();
        qy_Render(40, 12);
        // Each closing key returns to the mode kept in gHelpViewBack and empties the help lines.
        // After that, a typed "a" is inserted at column 0 of the document.
        Form_Key(key);
        EXPECT_EQ(gMode, "edit") << key;
        EXPECT_TRUE(gHelpViewLines.empty()) << key;
        Form_Key("a");
        EXPECT_EQ(gLines[0], "athe document") << key;
    }
}

}  // namespace
