// Questions and writing tools against the real program: a question the user must answer before
// work is dropped shows its start whatever the width of its label, and a dictionary whose server
// never answers neither stops the screen nor keeps the user waiting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/e2e_harness.h"
#include "e2e/editor_e2e_support.h"
#include "support/local_http_server.h"

namespace e2e {
namespace {

TEST(QuestionsE2E, UnsavedChangesQuestionWithLongNamesShowsItsStart) {
    const std::string one = "chapter-one-of-the-long-novel-nobody-finishes.WSu";
    const std::string two = "chapter-two-of-the-long-novel-nobody-finishes.WSu";
    auto s = openEditor(one, "first draft\n");
    s->send("x");
    s->send(
        "\x1b"
        "f");
    s->send("o");
    ASSERT_TRUE(waitForMessage(*s, "Open file:")) << s->dump();
    s->send(two + "\r");
    ASSERT_TRUE(waitForMessage(*s, "Unsaved changes to " + one)) << s->dump();
    const std::string row = messageText(*s);
    EXPECT_EQ(row.rfind("Unsaved changes to " + one + " will", 0), 0u) << row;
    EXPECT_NE(row.find("\u2026"), std::string::npos) << row;
    EXPECT_NE(row.find("\u2591"), std::string::npos) << row;
    s->send("n");
    ASSERT_TRUE(waitForMessage(*s, "Not opened")) << s->dump();
    EXPECT_EQ(textRow(*s, 0), "xfirst draft");
}

TEST(WritingToolsE2E, SilentDictionaryServerKeepsTheEditorDrawingAndEscLetsGo) {
    LocalHttpServer server;
    server.route("/never.dic", {200, "", "", true});
    auto s = std::make_unique<TerminalSession>(80, 24);
    std::ofstream(s->homeDir() / ".quillory")
        << "dictionary = " << server.url("/never.dic") << "\n";
    s->writeFile("notes.WSu", "teh cat\n");
    s->start(quilloryArgv({"notes.WSu"}));
    ASSERT_TRUE(waitForStatus(*s, "notes.WSu")) << s->dump();
    s->send(ctrl('q') + "n");
    ASSERT_TRUE(waitForMessage(*s, "Downloading dictionary")) << s->dump();
    EXPECT_NE(messageText(*s).find("Esc to cancel"), std::string::npos) << messageText(*s);
    s->send("abc");
    ASSERT_TRUE(s->waitFor([&] { return textRow(*s, 0) == "abcteh cat"; })) << s->dump();
    s->send("\x1b");
    ASSERT_TRUE(waitForMessage(*s, "Download of the dictionary cancelled")) << s->dump();
    s->send("d");
    ASSERT_TRUE(s->waitFor([&] { return textRow(*s, 0) == "abcdteh cat"; })) << s->dump();
}

// File > Run lets the editor go on drawing while a command runs that would hold on for its whole
// half minute; keys typed meanwhile are dropped, Esc ends the command, and the editor is the
// user's again.
TEST(WritingToolsE2E, RunningCommandIsShownAndEscStopsIt) {
    auto s = openEditor("notes.WSu", "text\n");
    s->send(
        "\x1b"
        "f"
        "r");
    ASSERT_TRUE(waitForMessage(*s, "Run command:")) << s->dump();
    s->send("echo drawn > /dev/tty; sleep 30\r");
    ASSERT_TRUE(waitForMessage(*s, "Running\u2026 Esc to stop")) << s->dump();
    s->send("zz");
    s->resize(90, 24);
    ASSERT_TRUE(s->waitFor([&] { return s->cell(89, 23).text == "\u256f"; })) << s->dump();
    EXPECT_EQ(messageText(*s), "Running\u2026 Esc to stop");
    s->send("\x1b");
    ASSERT_TRUE(waitForMessage(*s, "Run stopped")) << s->dump();
    EXPECT_FALSE(s->screenContains("drawn")) << s->dump();
    EXPECT_EQ(textRow(*s, 0), "text");
    s->send("ok ");
    EXPECT_TRUE(s->waitFor([&] { return textRow(*s, 0) == "ok text"; })) << s->dump();
}

// With no desktop to show it in (no display, no opener on PATH), Help > Help opens the help in
// the editor's own viewer, which scrolls and closes with Esc.
TEST(WritingToolsE2E, HelpOpensInTheEditorsOwnViewerWithoutABrowser) {
    auto s = std::make_unique<TerminalSession>(80, 24);
    s->writeFile("notes.WSu", "text\n");
    const std::filesystem::path noTools = s->workDir() / "no-tools";
    std::filesystem::create_directories(noTools);
    s->start(quilloryArgv({"notes.WSu"}), {{"PATH", noTools.string()}});
    ASSERT_TRUE(waitForStatus(*s, "notes.WSu")) << s->dump();
    s->send(
        "\x1b"
        "h"
        "h");
    ASSERT_TRUE(s->waitForText(" Help    lines 1-")) << s->dump();
    const std::string firstLines = s->rowText(2) + s->rowText(3) + s->rowText(4);
    EXPECT_NE(firstLines.find("Quillory Help"), std::string::npos) << s->dump();
    s->send(std::string(keys::kPgDn));
    ASSERT_TRUE(s->waitForText("lines 21-")) << s->dump();
    s->send("\x1b");
    ASSERT_TRUE(s->waitFor([&] { return textRow(*s, 0) == "text"; })) << s->dump();
}

}  // namespace
}  // namespace e2e
