// File > Export and File > Import from the keys: the prompts, the overwrite question before an
// existing target is replaced, and the imported document standing in for the editor's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/menus.h"
#include "support/document_support.h"
#include "support/key_support.h"
#include "support/scratch_dir.h"

namespace {

using Lines = std::vector<std::string>;

// The one line wraps reader in a \x02 pair, which the Markdown export writes as **reader**.
class ExportImportKeys : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        loadDocument({"Dear \x02reader\x02,"});
    }
    ScratchDir dir;
};

// Three rounds use one path. First, a new file is written at once. Next, an existing file opens
// the overwrite prompt, where n keeps the old contents and y replaces them. Last, enter on an
// empty name closes the prompt and leaves no message.
TEST_F(ExportImportKeys, ExportAsksBeforeReplacingAnExistingFile) {
    const std::string path = dir.file("letter.md");
    pressKeys({"alt+f", "e"});
    EXPECT_EQ(gPromptMode, "export");
    EXPECT_EQ(gPromptLabel, "Export to (.odt .docx .html .md): ");
    typeKeys(path);
    pressKeys({"enter"});
    EXPECT_EQ(gMessage, "Exported " + path);
    EXPECT_EQ(ScratchDir::read(path), "Dear **reader**,\n");

    dir.write("letter.md", "theirs");
    pressKeys({"alt+f", "e"});
    typeKeys(path);
    pressKeys({"enter"});
    EXPECT_EQ(gPromptMode, "overwrite");
    EXPECT_EQ(gPromptLabel, path + " exists \u2014 overwrite? (Y/N)");
    pressKeys({"n"});
    EXPECT_EQ(gMessage, "Not exported");
    EXPECT_EQ(ScratchDir::read(path), "theirs");

    pressKeys({"alt+f", "e"});
    typeKeys(path);
    pressKeys({"enter", "y"});
    EXPECT_EQ(gMessage, "Exported " + path);
    EXPECT_EQ(ScratchDir::read(path), "Dear **reader**,\n");

    pressKeys({"alt+f", "e", "enter"});  // no name: nothing happens
    EXPECT_EQ(gPromptMode, "");
    EXPECT_EQ(gMessage, "");
}

// Importing notes.md puts its text in the editor with *new* turned into a \x19 pair. The document
// is renamed notes.WSu in the same folder and marked modified. So the next save goes to the new
// name, and the Markdown file keeps its text.
TEST_F(ExportImportKeys, ImportReplacesTheDocumentUnderItsOwnName) {
    const std::string md = dir.write("notes.md", "Some *new* text.\n");
    pressKeys({"alt+f", "i"});
    EXPECT_EQ(gPromptMode, "import");
    typeKeys(md);
    pressKeys({"enter"});
    EXPECT_EQ(gLines, (Lines{"Some \x19new\x19 text."}));
    EXPECT_EQ(gFileName, dir.file("notes.WSu"));
    EXPECT_TRUE(gModified);

    // Saving writes the new name, never the Markdown file.
    pressKeys({"ctrl+k", "s"});
    EXPECT_EQ(gMessage, "Saved " + dir.file("notes.WSu"));
    EXPECT_EQ(ScratchDir::read(md), "Some *new* text.\n");
    EXPECT_EQ(ScratchDir::read(dir.file("notes.WSu")), "Some \x19new\x19 text.");
}

// Each item string is letter|label|shortcut; the File menu holds ten items, with Export and Import
// just before Exit.
TEST_F(ExportImportKeys, FileMenuHasTheTwoItemsBeforeExit) {
    const std::vector<std::string> items = menuItems(0);
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[7], "E|Export\u2026|Alt+F E");
    EXPECT_EQ(items[8], "I|Import\u2026|Alt+F I");
    EXPECT_EQ(items[9], "X|Exit Quillory|Alt+F X");
}

}  // namespace
