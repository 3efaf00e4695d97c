// Export and import against the real program: through the File menu in a terminal emulator, and
// from the command line with no terminal at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/e2e_harness.h"
#include "e2e/editor_e2e_support.h"
#include "platform/process.h"
#include "support/scratch_dir.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kFirstItemY = 3;  // the File menu's first item on the terminal
constexpr int kItemTextX = 4;   // where its text starts

// The column of the drop-down box's right border on row y: the first "│" after the item's text
// begins (the window frame has one further right).
int boxBorderX(const TerminalSession& s, int y) {
    for (int x = kItemTextX + 1; x < s.cols(); ++x)
        if (s.cell(x, y).text == "│") return x;
    return -1;
}

TEST(ExportE2E, FileExportWritesTheDocxAndSaysSo) {
    auto s = openEditor("letter.WSu", "Dear \x02reader\x02,\n\nA short letter.\n");
    ASSERT_TRUE(waitForMessage(*s, "(4 lines)")) << s->dump();
    s->send(
        "\x1b"
        "f");
    ASSERT_TRUE(s->waitForText("Export\u2026")) << s->dump();
    // The item with "…" fills the box to the same border as the others.
    EXPECT_EQ(boxBorderX(*s, kFirstItemY + 7), boxBorderX(*s, kFirstItemY)) << s->dump();
    EXPECT_EQ(boxBorderX(*s, kFirstItemY), kItemTextX + 24) << s->dump();
    s->send("e");
    ASSERT_TRUE(s->waitForText("Export to (.odt .docx .html .md): ")) << s->dump();
    s->send("letter.docx\r");
    ASSERT_TRUE(waitForMessage(*s, "Exported letter.docx")) << s->dump();
    EXPECT_EQ(readFileBytes(s->workDir() / "letter.docx").substr(0, 2), "PK");
    EXPECT_FALSE(modifiedMark(*s)) << s->dump();
}

TEST(ExportE2E, FileImportOpensMarkdownAsAModifiedDocument) {
    auto s = openEditor("start.WSu", "old\n");
    s->writeFile("notes.md", "# Notes\n\nSome *text*.\n");
    s->send(
        "\x1b"
        "f");
    ASSERT_TRUE(s->waitForText("Import\u2026")) << s->dump();
    s->send("i");
    ASSERT_TRUE(s->waitForText("Import file (Markdown, ODT, DOCX, HTML): ")) << s->dump();
    s->send("notes.md\r");
    ASSERT_TRUE(waitForStatus(*s, "notes.WSu")) << s->dump();
    EXPECT_TRUE(modifiedMark(*s)) << s->dump();
    EXPECT_EQ(textRow(*s, 2), "Some text.") << s->dump();
}

// Runs the program with `args` (quoted for sh) and no terminal; returns the exit status.
int runProgram(const ScratchDir& dir, const std::string& args, std::string& err) {
    const ProcessResult r = runShellCapture("cd '" + dir.path() + "' && '" + QY_BINARY + "' " +
                                                args + " >out 2>err </dev/null; echo $?",
                                            60s, 4096);
    err = ScratchDir::read(dir.file("err"));
    return std::atoi(r.output.c_str());
}

TEST(ExportE2E, CommandLineExportsWithoutATerminal) {
    ScratchDir dir;
    const std::string letter = std::filesystem::path(QY_SOURCE_DIR) / "examples/letter.WSu";
    std::string err;
    EXPECT_EQ(runProgram(dir, "--export out.html '" + letter + "'", err), 0) << err;
    EXPECT_EQ(err, "");
    const std::string html = ScratchDir::read(dir.file("out.html"));
    EXPECT_NE(html.find("<b>spring catalogue</b>"), std::string::npos) << html;
    EXPECT_EQ(ScratchDir::read(dir.file("out")), "");
    // Again over the file it wrote: a script's second run must work too.
    EXPECT_EQ(runProgram(dir, "--export out.html '" + letter + "'", err), 0) << err;

    dir.write("in.md", "**Bold** words\n");
    EXPECT_EQ(runProgram(dir, "--import in.md --export out.odt", err), 0) << err;
    EXPECT_EQ(ScratchDir::read(dir.file("out.odt")).substr(0, 2), "PK");

    EXPECT_EQ(runProgram(dir, "--export out.txt '" + letter + "'", err), 1);
    EXPECT_EQ(err, "quillory: cannot export to out.txt: use .odt, .docx, .html, .htm or .md\n");
    EXPECT_EQ(runProgram(dir, "--export out.md missing.WSu", err), 1);
    EXPECT_EQ(err, "quillory: cannot open missing.WSu: No such file or directory\n");
    EXPECT_EQ(runProgram(dir, "--export out.md", err), 1);
    EXPECT_EQ(err, "quillory: --export needs a file to export\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.md")));
}

}  // namespace
}  // namespace e2e
