// The opening menu worked from the keyboard: moving, opening, the letter commands and the
// questions the file operations ask on the prompt line.
#include "input/opening_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "files/opening_menu.h"
#include "input/keys.h"
#include "input/prompt.h"
#include "support/document_support.h"
#include "support/key_support.h"
#include "support/scratch_dir.h"
#include "support/scratch_home.h"
#include "support/working_dir.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// The menu on a folder holding docs/, a.txt and b.txt: entries "..", "docs/", "a.txt", "b.txt".
class OpeningKeys : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        loadDocument({"draft"});
        fs::create_directory(dir.file("docs"));
        dir.write("a.txt", "alpha");
        dir.write("b.txt", "beta");
        gOpenDir = dir.path();
        enterOpeningMenu();
        ASSERT_EQ(gOpenFiles, (Names{"..", "docs/", "a.txt", "b.txt"}));
    }
    static void select(i64 entry) { gOpenSel = entry; }

    ScratchHome home;  // "c" opens the configuration screen, which knows the settings file
    ScratchDir dir;
};

TEST_F(OpeningKeys, UpAndDownGoRoundPageKeysStopAtTheEnds) {
    pressKeys({"up"});
    EXPECT_EQ(gOpenSel, 3);
    pressKeys({"down"});
    EXPECT_EQ(gOpenSel, 0);
    pressKeys({"down", "down", "pgdown"});
    EXPECT_EQ(gOpenSel, 3);
    pressKeys({"pgup"});
    EXPECT_EQ(gOpenSel, 0);

    for (int i = 0; i < 25; ++i) dir.write("f" + std::to_string(10 + i), "");
    refreshFileList();  // 29 entries
    pressKeys({"pgdown", "pgdown"});
    EXPECT_EQ(gOpenSel, 20);
    pressKeys({"pgdown"});
    EXPECT_EQ(gOpenSel, 28);
    pressKeys({"pgup"});
    EXPECT_EQ(gOpenSel, 18);

    gOpenDir = dir.file("docs");
    refreshFileList();
    pressKeys({"down", "up", "up"});
    EXPECT_EQ(gOpenSel, 0);
    EXPECT_EQ(gMode, "open");
}

TEST_F(OpeningKeys, EnterOpensEscGoesBackAndNStartsANewDocument) {
    pressKeys({"esc"});
    EXPECT_EQ(gMode, "edit");
    EXPECT_EQ(gLines, Names{"draft"});

    gMode = "open";
    select(2);
    pressKeys({"enter"});
    EXPECT_EQ(gMode, "edit");
    EXPECT_EQ(gFileName, dir.file("a.txt"));
    EXPECT_EQ(gLines, Names{"alpha"});

    gMode = "open";
    pressKeys({"N"});
    EXPECT_EQ(gMode, "edit");
    EXPECT_EQ(gFileName, "untitled.WSu");
    EXPECT_EQ(gMessage, "New document");
}

TEST_F(OpeningKeys, LettersOpenPromptsAndScreensInEitherCase) {
    pressKeys({"D"});
    EXPECT_EQ(gPromptMode, "open");
    EXPECT_EQ(gPromptLabel, "Open file: ");
    typeKeys("b.txt");
    pressKeys({"enter"});
    EXPECT_EQ(gFileName, dir.file("b.txt"));  // looked for in the listed folder
    EXPECT_EQ(gMode, "edit");

    gMode = "open";
    pressKeys({"l"});
    EXPECT_EQ(gPromptLabel, "Directory: ");
    typeKeys(dir.file("docs"));
    pressKeys({"enter"});
    EXPECT_EQ(gOpenDir, dir.file("docs"));
    EXPECT_EQ(gOpenFiles, Names{".."});
    pressKeys({"l", "enter"});  // an empty answer leaves the listing alone
    EXPECT_EQ(gOpenDir, dir.file("docs"));

    pressKeys({"c"});
    EXPECT_EQ(gMode, "config");
    pressKeys({"esc"});
    EXPECT_EQ(gMode, "open");

    // Keys that are not the menu's do nothing.
    pressKeys({"ctrl+n", "f5", "left", "z"});
    EXPECT_EQ(gMode, "open");
    EXPECT_EQ(gPromptMode, "");
    EXPECT_EQ(gMessage, "");
}

TEST_F(OpeningKeys, FileCommandsNeedAFileSelected) {
    for (i64 entry : {0, 1}) {
        select(entry);
        for (const char* key : {"e", "o", "y"}) {
            pressKeys({key});
            EXPECT_EQ(gMessage, "Select a file first") << key << " on " << gOpenFiles[entry];
            EXPECT_EQ(gPromptMode, "");
        }
    }
}

TEST_F(OpeningKeys, DeleteTakesTheOneKeyAfterTheQuestion) {
    select(2);
    pressKeys({"y"});
    EXPECT_EQ(gPromptMode, "deleteconfirm");
    EXPECT_EQ(gPromptLabel, "Delete 'a.txt'? (Y/N): ");
    pressKeys({"n"});
    EXPECT_EQ(gMessage, "Delete cancelled");
    EXPECT_EQ(gPromptMode, "");
    select(2);
    pressKeys({"y", "esc"});
    EXPECT_EQ(gMessage, "Delete cancelled");
    EXPECT_TRUE(fs::exists(dir.file("a.txt")));

    select(2);
    pressKeys({"Y", "Y"});
    EXPECT_EQ(gMessage, "Deleted a.txt");
    EXPECT_FALSE(fs::exists(dir.file("a.txt")));
    EXPECT_EQ(gOpenFiles, (Names{"..", "docs/", "b.txt"}));
}

// Renaming or copying onto a file that exists asks first instead of replacing it silently.
TEST_F(OpeningKeys, RenameAndCopyAskBeforeReplacingAFile) {
    select(2);
    pressKeys({"e"});
    EXPECT_EQ(gPromptLabel, "Rename to: ");
    typeKeys("b.txt");
    pressKeys({"enter"});
    EXPECT_EQ(gPromptMode, "renameover");
    EXPECT_EQ(gPromptLabel, "b.txt exists — overwrite? (Y/N)");
    pressKeys({"n"});
    EXPECT_EQ(gMessage, "Rename cancelled");
    EXPECT_EQ(ScratchDir::read(dir.file("b.txt")), "beta");
    EXPECT_TRUE(fs::exists(dir.file("a.txt")));

    select(2);
    pressKeys({"o"});
    EXPECT_EQ(gPromptLabel, "Copy to: ");
    typeKeys("b.txt");
    pressKeys({"enter", "esc"});
    EXPECT_EQ(gMessage, "Copy cancelled");
    EXPECT_EQ(ScratchDir::read(dir.file("b.txt")), "beta");
    select(2);
    pressKeys({"o"});
    typeKeys("b.txt");
    pressKeys({"enter", "Y"});
    EXPECT_EQ(gMessage, "Copied to b.txt");
    EXPECT_EQ(ScratchDir::read(dir.file("b.txt")), "alpha");

    select(2);
    pressKeys({"e"});
    typeKeys("b.txt");
    pressKeys({"enter", "y"});
    EXPECT_EQ(gMessage, "Renamed to b.txt");
    EXPECT_FALSE(fs::exists(dir.file("a.txt")));

    // A new name or a folder's name is not asked about; the folder refuses by itself.
    select(2);  // b.txt
    pressKeys({"e"});
    typeKeys("c.txt");
    pressKeys({"enter"});
    EXPECT_EQ(gMessage, "Renamed to c.txt");
    select(2);
    pressKeys({"o"});
    typeKeys("docs");
    pressKeys({"enter"});
    EXPECT_EQ(gMessage, "Copy failed: " + std::string(std::strerror(EISDIR)));
}

TEST_F(OpeningKeys, XLeavesOrAsksAboutUnsavedText) {
    pressKeys({"x"});
    EXPECT_TRUE(quitRequested);
    EXPECT_EQ(gDialog, "");

    quitRequested = false;
    gModified = true;
    gDialogSel = 2;
    pressKeys({"X"});
    EXPECT_FALSE(quitRequested);
    EXPECT_EQ(gDialog, "exit");
    EXPECT_EQ(gDialogSel, 0);
}

TEST_F(OpeningKeys, ChangeDirectoryPromptAnswer) {
    WorkingDirGuard cwd;
    gMode = "edit";
    openPrompt("chdir", "Change to directory: ");
    pressKeys({"enter"});
    EXPECT_EQ(gMessage, "");
    openPrompt("chdir", "Change to directory: ");
    typeKeys(dir.file("docs"));
    pressKeys({"enter"});
    EXPECT_EQ(gMessage, "Working directory: " + dir.file("docs"));
    EXPECT_EQ(WorkingDirGuard::current(), fs::canonical(dir.file("docs")).string());
}

// ^K D saves and lists the folder; a save that fails keeps the editor and says why, since the
// menu's N or another file would replace the unsaved text without a question.
TEST_F(OpeningKeys, CtrlKDSavesThenShowsTheMenuOnlyWhenTheSaveWorked) {
    gMode = "edit";
    loadDocument({"kept"});
    gModified = true;
    gFileName = dir.file("nowhere/x.txt");
    pressKeys({"ctrl+k", "d"});
    EXPECT_EQ(gMode, "edit");
    EXPECT_EQ(gMessage.rfind("Save FAILED: ", 0), 0u) << gMessage;
    EXPECT_TRUE(gModified);

    gFileName = dir.file("kept.txt");
    pressKeys({"ctrl+k", "D"});
    EXPECT_EQ(gMode, "open");
    EXPECT_EQ(gMessage, "");
    EXPECT_FALSE(gModified);
    EXPECT_EQ(ScratchDir::read(dir.file("kept.txt")), "kept");
    EXPECT_EQ(gOpenFiles.size(), 5u);
}

}  // namespace
