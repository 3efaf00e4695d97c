// The opening menu against the real program: shown at start-up without a file, and used to open a
// file, start a new document and delete a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "e2e/e2e_harness.h"
#include "e2e/editor_e2e_support.h"

namespace e2e {
namespace {

// Where the menu's rows sit inside the frame of an 80 x 24 terminal.
constexpr int kTitleY = 1;
constexpr int kFirstEntryY = 8;
constexpr int kFootY = 22;

// The program started without a file in a folder holding a.txt and b.txt: entries "..", a.txt
// and b.txt, with ".." selected.
std::unique_ptr<TerminalSession> startAtMenu() {
    auto s = std::make_unique<TerminalSession>(80, 24);
    s->writeFile("a.txt", "alpha");
    s->writeFile("b.txt", "beta");
    s->start(quilloryArgv());
    // The first frame is complete once its last cell, the frame's bottom-right corner, is in.
    s->waitFor([&] {
        return s->cell(79, 23).text == "╯" &&
               s->text(kTextX, kTitleY, 26) == " Quillory  -  Opening Menu";
    });
    return s;
}

// The editor screen once the size popup of start-up has timed out.
bool waitForEditorText(TerminalSession& s) {
    return s.waitFor([&] { return !s.screenContains("Columns:"); });
}

std::string footText(const TerminalSession& s) {
    std::string row = s.text(kTextX, kFootY, kContentWidth);
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

TEST(OpeningMenuE2E, StartsWithoutAFileAndEnterOpensTheSelectedFile) {
    auto s = startAtMenu();
    EXPECT_EQ(s->text(kTextX, kFirstEntryY, 8), " > ..   ") << s->dump();
    EXPECT_EQ(s->text(kTextX, kFirstEntryY + 1, 8), "   a.txt") << s->dump();
    EXPECT_EQ(footText(*s), "  3 entries   ^KD from the editor returns here") << s->dump();

    s->send(keys::kDown);
    ASSERT_TRUE(s->waitForTextInRow(kFirstEntryY + 1, " > a.txt")) << s->dump();
    s->send(keys::kEnter);
    ASSERT_TRUE(waitForStatus(*s, "a.txt")) << s->dump();
    ASSERT_TRUE(waitForEditorText(*s)) << s->dump();
    EXPECT_EQ(textRows(*s), std::vector<std::string>{"alpha"}) << s->dump();
    EXPECT_EQ(messageText(*s), "Opened a.txt  (1 lines)") << s->dump();
}

TEST(OpeningMenuE2E, NStartsANewDocument) {
    auto s = startAtMenu();
    s->send("n");
    ASSERT_TRUE(waitForStatus(*s, "untitled.WSu")) << s->dump();
    EXPECT_EQ(messageText(*s), "New document") << s->dump();
    s->send("hi");
    ASSERT_TRUE(waitForStatus(*s, "Col 3 ")) << s->dump();
    ASSERT_TRUE(waitForEditorText(*s)) << s->dump();
    EXPECT_EQ(textRows(*s), std::vector<std::string>{"hi"}) << s->dump();
}

TEST(OpeningMenuE2E, YThenYDeletesTheSelectedFile) {
    auto s = startAtMenu();
    s->send(std::string(keys::kUp));  // round to the last entry, b.txt
    ASSERT_TRUE(s->waitForTextInRow(kFirstEntryY + 2, " > b.txt")) << s->dump();
    s->send("y");
    ASSERT_TRUE(s->waitForTextInRow(kFootY, " Delete 'b.txt'? (Y/N): ░")) << s->dump();
    s->send("y");
    ASSERT_TRUE(s->waitForTextInRow(kFootY, " Deleted b.txt")) << s->dump();
    EXPECT_FALSE(std::filesystem::exists(s->workDir() / "b.txt"));
    EXPECT_TRUE(std::filesystem::exists(s->workDir() / "a.txt"));
    EXPECT_EQ(s->text(kTextX, kFirstEntryY, 8), " > ..   ") << s->dump();
    EXPECT_EQ(s->text(kTextX, kFirstEntryY + 2, 8), "        ") << s->dump();

    // The message stays until the next key.
    s->send(keys::kDown);
    ASSERT_TRUE(s->waitForTextInRow(kFootY, "  2 entries")) << s->dump();
}

}  // namespace
}  // namespace e2e
