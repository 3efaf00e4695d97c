// The opening menu's listing, climbing and file operations on a scratch folder.
#include "files/opening_menu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "document/undo.h"
#include "support/document_support.h"
#include "support/key_support.h"
#include "support/scratch_dir.h"
#include "support/working_dir.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Each test starts from reset globals. The menu points at a fresh scratch folder, so a listing
// shows only what the test itself made.
class OpeningMenu : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        // The open folder is set after resetGlobals so that it points at the scratch folder.
        gOpenDir = dir.path();
    }
    // Makes the folder and any missing parents inside the scratch folder, so a nested path such as
    // docs/sub works in one call.
    void mkdir(const std::string& name) const { fs::create_directories(dir.file(name)); }

    ScratchDir dir;
};

TEST_F(OpeningMenu, ListsDirectoriesThenEverythingElseInByteOrderWithHiddenNames) {
    for (const char* name : {"b.txt", "B.txt", ".hidden", "a.txt", "Zeta"}) dir.write(name, "x");
    for (const char* name : {"sub", ".git", "Alpha"}) mkdir(name);
    fs::create_directory_symlink(dir.file("sub"), dir.file("linkdir"));
    fs::create_symlink(dir.file("gone"), dir.file("dangling"));
    // A selection and scroll position off the top show that a refresh puts both back to zero.
    gOpenSel = 3;
    gOpenTop = 2;
    refreshFileList();
    // The order is ".." first, then folders with a trailing slash, then everything else. Within
    // each group names sort by byte value, so names starting with "." come first, then upper case,
    // then lower case. Both links are listed without a slash, even the one that leads to a folder
    // and the dangling one.
    EXPECT_EQ(gOpenFiles, (Names{"..", ".git/", "Alpha/", "sub/", ".hidden", "B.txt", "Zeta",
                                 "a.txt", "b.txt", "dangling", "linkdir"}));
    EXPECT_EQ(gOpenSel, 0);
    EXPECT_EQ(gOpenTop, 0);
    EXPECT_EQ(gMessage, "");

    // An empty folder still lists "..", so the user can always climb out.
    gOpenDir = dir.file("sub");
    refreshFileList();
    EXPECT_EQ(gOpenFiles, Names{".."});

    // A folder that cannot be read lists only ".." and names the path in the message.
    gOpenDir = dir.file("missing");
    refreshFileList();
    EXPECT_EQ(gOpenFiles, Names{".."});
    EXPECT_EQ(gMessage, "Cannot read " + dir.file("missing"));
}

TEST(OpeningMenuPaths, ParentDirAndJoinPath) {
    const std::pair<const char*, const char*> parents[] = {
        {".", ".."},
        {"", ".."},
        {"docs", "."},
        {"docs/sub", "docs"},
        {"/", "/"},
        {"/usr", "/"},
        {"/usr/share", "/usr"},
        {"..", "../.."},
        {"../..", "../../.."},
        {"docs/", "."},
        {"docs/sub/", "docs"},
        {"./docs", "."},
        {"docs/..", ".."},
        {"../docs", ".."},
        {"/..", "/"},
        {"a//b", "a"},
        {"docs/./sub", "docs"},
    };
    // Climbing works on the text alone. From "." or ".." another ".." is added rather than
    // resolved. Trailing slashes and "." parts do not count as a level. The root is its own
    // parent.
    for (const auto& [path, parent] : parents) EXPECT_EQ(parentDir(path), parent) << path;

    // "." and the empty folder add no prefix, so names in the working directory stay bare; a
    // trailing slash already there is not doubled.
    EXPECT_EQ(joinPath(".", "a.txt"), "a.txt");
    EXPECT_EQ(joinPath("", "a.txt"), "a.txt");
    EXPECT_EQ(joinPath("docs", "a.txt"), "docs/a.txt");
    EXPECT_EQ(joinPath("docs/", "a.txt"), "docs/a.txt");
    EXPECT_EQ(joinPath("/", "usr"), "/usr");
}

TEST_F(OpeningMenu, EnterClimbsEntersDirectoriesAndOpensFiles) {
    mkdir("docs/sub");
    dir.write("docs/sub/a.txt", "alpha\r\nbeta");
    gOpenDir = dir.file("docs/sub");
    refreshFileList();
    // After a refresh the selection is 0, which is "..".
    openSelected();  // ".."
    EXPECT_EQ(gOpenDir, dir.file("docs"));
    ASSERT_EQ(gOpenFiles, (Names{"..", "sub/"}));
    // Index 1 is the only subfolder; opening it joins its name to the open folder and lists that
    // folder.
    gOpenSel = 1;
    openSelected();
    EXPECT_EQ(gOpenDir, dir.file("docs/sub"));
    ASSERT_EQ(gOpenFiles, (Names{"..", "a.txt"}));
    gOpenSel = 1;
    openSelected();
    EXPECT_EQ(gFileName, dir.file("docs/sub/a.txt"));
    // The CRLF line end is gone from the loaded lines, and opening a file switches to edit mode.
    EXPECT_EQ(gLines, (Names{"alpha", "beta"}));
    EXPECT_EQ(gMode, "edit");

    // From the working directory, ".." climbs one level each time on relative paths.
    WorkingDirGuard cwd;
    cwd.enter(dir.file("docs"));
    gOpenDir = ".";
    refreshFileList();
    // From ".", ".." becomes ".." and not an absolute path, and the listing there holds the folder
    // just left.
    openSelected();
    EXPECT_EQ(gOpenDir, "..");
    EXPECT_NE(std::find(gOpenFiles.begin(), gOpenFiles.end(), "docs/"), gOpenFiles.end());
    openSelected();
    EXPECT_EQ(gOpenDir, "../..");
}

TEST_F(OpeningMenu, NewDocIsAnEmptyUntitledDocumentWithoutUndoStepsThatKeepsBlockMarks) {
    loadDocument({"one", "two"}, {}, 1, 2);
    pressKeys({"x", "y"});  // the second key records the first as an undo step
    ASSERT_GT(undoDepth(), 0);
    // These set state that newDoc is expected to reset, plus a block mark (gBBRow) that it must
    // keep.
    gModified = true;
    gBBRow = 1;
    gTop = 1;
    gDefaultUnicode = false;
    gFileId = FileId{1, 2};  // the file the document came from
    gMode = "open";
    newDoc();
    EXPECT_EQ(gFileId, FileId{});
    EXPECT_EQ(gLines, Names{""});
    EXPECT_EQ(gHard, HardFlags{0});
    EXPECT_EQ(gFileName, "untitled.WSu");
    // The document is not Unicode even though the name ends in .WSu, because gDefaultUnicode was
    // switched off above.
    EXPECT_FALSE(gIsUnicode);
    EXPECT_EQ(std::vector<i64>({gRow, gCol, gTop, gLeft}), std::vector<i64>({0, 0, 0, 0}));
    EXPECT_FALSE(gModified);
    EXPECT_EQ(gMode, "edit");
    EXPECT_EQ(gMessage, "New document");
    EXPECT_EQ(gBBRow, 1);
    // The undo history built by the keys above is emptied.
    EXPECT_EQ(undoDepth(), 0);
    reconcileUndo();  // the empty document is the baseline: no step for it
    EXPECT_EQ(undoDepth(), 0);
}

TEST_F(OpeningMenu, RenameCopyAndDeleteSayHowTheyWent) {
    // Every failure below reports this text, because each one has a missing source or a missing
    // target folder.
    const std::string missing = std::strerror(ENOENT);
    dir.write("a.txt", "alpha");
    // The source is 0600, yet the copy is expected at 0644, so the copy does not take the source's
    // permissions.
    chmod(dir.file("a.txt").c_str(), 0600);

    gOpFile = "a.txt";
    // An empty new name renames nothing and sets no message.
    doRenameFile("");
    EXPECT_EQ(gMessage, "");
    // A selection off zero shows that a successful rename relists the folder and puts the
    // selection back to the top.
    gOpenSel = 2;
    doRenameFile("b.txt");
    EXPECT_EQ(gMessage, "Renamed to b.txt");
    EXPECT_EQ(ScratchDir::read(dir.file("b.txt")), "alpha");
    EXPECT_EQ(gOpenFiles, (Names{"..", "b.txt"}));
    EXPECT_EQ(gOpenSel, 0);
    // gOpFile still names a.txt, which is gone by now, so the rename fails.
    doRenameFile("c.txt");
    EXPECT_EQ(gMessage, "Rename failed: " + missing);

    gOpFile = "b.txt";
    doCopyFile("c.txt");
    EXPECT_EQ(gMessage, "Copied to c.txt");
    EXPECT_EQ(ScratchDir::read(dir.file("c.txt")), "alpha");
    struct stat st {};
    ASSERT_EQ(stat(dir.file("c.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // A target inside a folder that does not exist fails with the same error.
    doCopyFile("nowhere/d.txt");
    EXPECT_EQ(gMessage, "Copy failed: " + missing);
    gOpFile = "gone.txt";
    // An unreadable source must leave the selection at 1, so the list is not refreshed.
    gOpenSel = 1;
    doCopyFile("e.txt");
    EXPECT_EQ(gMessage, "Copy failed: " + missing);
    EXPECT_EQ(gOpenSel, 1);  // an unreadable source changes nothing else

    gOpFile = "b.txt";
    doDeleteFile();
    EXPECT_EQ(gMessage, "Deleted b.txt");
    doDeleteFile();
    EXPECT_EQ(gMessage, "Delete failed: " + missing);
    // Nothing but the files the operations made: no temporary file of the copy stays behind.
    EXPECT_EQ(gOpenFiles, (Names{"..", "c.txt"}));
}

// A dangling link counts as taken even though nothing is behind it. A folder and the empty name do
// not count.
TEST_F(OpeningMenu, TakenNamesAreFilesAndLinksButNotDirectories) {
    dir.write("a.txt", "x");
    mkdir("docs");
    fs::create_symlink(dir.file("gone"), dir.file("dangling"));
    EXPECT_TRUE(fileOpTargetTaken("a.txt"));
    EXPECT_TRUE(fileOpTargetTaken("dangling"));
    EXPECT_FALSE(fileOpTargetTaken("docs"));
    EXPECT_FALSE(fileOpTargetTaken("new.txt"));
    EXPECT_FALSE(fileOpTargetTaken(""));
}

TEST_F(OpeningMenu, ChdirChangesTheWorkingDirectoryOrSaysItCannot) {
    WorkingDirGuard cwd;
    mkdir("sub");
    const std::string before = WorkingDirGuard::current();
    // A marker value shows that a failed change leaves the open folder alone.
    gOpenDir = "elsewhere";
    doChdir(dir.file("missing"));
    EXPECT_EQ(gMessage, "Cannot change to " + dir.file("missing"));
    EXPECT_EQ(WorkingDirGuard::current(), before);
    EXPECT_EQ(gOpenDir, "elsewhere");

    doChdir(dir.file("sub"));
    EXPECT_EQ(gMessage, "Working directory: " + dir.file("sub"));
    // The check uses the canonical path, with any links in the scratch path resolved.
    EXPECT_EQ(WorkingDirGuard::current(), fs::canonical(dir.file("sub")).string());
    // On success the menu moves to ".", the new working directory.
    EXPECT_EQ(gOpenDir, ".");
}

}  // namespace
