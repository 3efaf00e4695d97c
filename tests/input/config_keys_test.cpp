// The configuration screen as the user works it: letters, prompts, leaving with S, Esc and Q.
#include "input/config_keys.h"

#include <gtest/gtest.h>

#include <cstring>

#include "config/settings.h"
#include "input/keys.h"
#include "support/document_support.h"
#include "support/scratch_home.h"

namespace {

// Each test starts on the configuration screen, entered from edit mode over a one-line document,
// with a home folder of its own from ScratchHome.
class ConfigScreenTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        loadDocument({"text"});
        enterConfig();
    }
    // Feeds each key to Form_Key in order, as the screen would receive them.
    static void keys(std::initializer_list<const char*> ks) {
        for (const char* k : ks) Form_Key(k);
    }
    ScratchHome home;
};

TEST_F(ConfigScreenTest, LettersChangeSettingsAndQRestoresThem) {
    EXPECT_EQ(gMode, "config");
    EXPECT_EQ(gCfgReturn, "edit");
    // Upper case and ctrl forms act as the same letter: three presses of a take the wrap mode once
    // round its cycle.
    keys({"a", "A", "ctrl+a"});
    EXPECT_EQ(gWrapMode, "hard");  // hard, soft, off, hard
    // After these keys the wrap mode is soft and the flags and help level below have changed; Q
    // must later put all of them back.
    keys({"a", "b", "h", "g"});
    EXPECT_EQ(gWrapMode, "soft");
    EXPECT_FALSE(gWordWrap);
    EXPECT_FALSE(gJustify);
    EXPECT_FALSE(gDefaultUnicode);
    EXPECT_EQ(gHelpLevel, 0);
    // d opens a number prompt. The digits are typed as separate keys, and Enter applies 72 while
    // the config screen stays open.
    keys({"d", "7", "2", "enter"});
    EXPECT_EQ(gRightMargin, 72);
    EXPECT_EQ(gMode, "config");
    // Q leaves without saving and restores each setting checked below to its value on entry,
    // including the margin set through the prompt.
    keys({"x", "f5", "q"});
    EXPECT_EQ(gMode, "edit");
    EXPECT_EQ(gMessage, "Configuration unchanged");
    EXPECT_EQ(gWrapMode, "hard");
    EXPECT_TRUE(gWordWrap);
    EXPECT_TRUE(gJustify);
    EXPECT_EQ(gHelpLevel, 3);
    EXPECT_EQ(gRightMargin, 65);
}

// The screen reads an answer as the file reads a value; a refused answer keeps the setting and
// says so on the screen.
TEST_F(ConfigScreenTest, PromptAnswersAreCheckedLikeTheFile) {
    // Each row gives the letter that opens a prompt, its label, the answer typed, the setting
    // written, the value expected afterwards and whether the answer is refused. For example, 20000
    // becomes 9999 with no refusal. 0 and -3 are refused and keep 65 and 0. 12abc is refused and
    // keeps the 12 set by the row before.
    struct Case {
        const char* letter;
        const char* label;
        const char* answer;
        i64* setting;
        i64 expected;
        bool refused;
    } cases[] = {
        {"d", "Right margin: ", "0", &gRightMargin, 65, true},
        {"d", "Right margin: ", "20000", &gRightMargin, 9999, false},
        {"c", "Left margin: ", "-3", &gLeftMargin, 0, true},
        {"c", "Left margin: ", "12", &gLeftMargin, 12, false},
        {"c", "Left margin: ", "12abc", &gLeftMargin, 12, true},
        {"e", "Page length: ", "abc", &gPageLength, 66, true},
        {"f", "Tab width: ", "8", &gTabWidth, 8, false},
        {"f", "Tab width: ", "", &gTabWidth, 8, false},
        {"i", "Startup columns: ", "100", &gStartCols, 100, false},
        {"j", "Startup rows: ", "30", &gStartRows, 30, false},
    };
    for (const Case& c : cases) {
        gMessage.clear();
        Form_Key(c.letter);
        EXPECT_EQ(gPromptLabel, c.label);
        // Each character of the answer is a key of its own.
        for (const char* p = c.answer; *p != '\0'; ++p) Form_Key(std::string(1, *p));
        Form_Key("enter");
        EXPECT_EQ(*c.setting, c.expected) << c.label << c.answer;
        // The name in the refusal message is the label without its trailing ": ".
        const std::string name(c.label, std::strlen(c.label) - 2);
        EXPECT_EQ(
            gMessage,
            c.refused ? name + ": '" + c.answer + "' is not a value it takes; kept as it was" : "")
            << c.label << c.answer;
    }
    gMessage.clear();
    // An empty answer to k leaves the dictionary at /usr/share/dict/words, while l followed by
    // "/t" sets the thesaurus path.
    keys({"k", "enter", "l", "/", "t", "enter"});
    EXPECT_EQ(gDictPath, "/usr/share/dict/words");
    EXPECT_EQ(gThesPath, "/t");
    gPrintCommand = "lp";
    // An empty answer to m clears the print command. An empty tab width answer, by contrast, kept
    // the value 8.
    keys({"m", "enter"});
    EXPECT_EQ(gPrintCommand, "");
    // Esc at a prompt cancels only the prompt; the screen stays open.
    keys({"c", "esc"});
    EXPECT_EQ(gMessage, "Cancelled");
    EXPECT_EQ(gMode, "config");
}

TEST_F(ConfigScreenTest, SaveAndEscLeaveToTheModeItCameFrom) {
    // Ctrl+S writes the file and returns to edit mode. The file holds the help level set by g on a
    // line of its own.
    keys({"g", "ctrl+s"});
    EXPECT_EQ(gMode, "edit");
    EXPECT_EQ(gMessage, "Configuration saved to " + configPath());
    EXPECT_NE(ScratchDir::read(configPath()).find("\nhelplevel = 0\n"), std::string::npos);

    // Entered from the open menu, Esc returns there and keeps the changes for this session only: b
    // has turned justify off.
    gMode = "open";
    enterConfig();
    EXPECT_EQ(gCfgReturn, "open");
    keys({"b", "esc"});
    EXPECT_EQ(gMode, "open");
    EXPECT_EQ(gMessage, "Settings applied for this session (not saved)");
    EXPECT_FALSE(gJustify);
}

}  // namespace
