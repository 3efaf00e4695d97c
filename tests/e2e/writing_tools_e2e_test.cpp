// Questions and writing tools against the real program: a question the user must answer before
// work is dropped shows its start whatever the width of its label, and a dictionary whose server
// never answers neither stops the screen nor keeps the user waiting.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace e2e
