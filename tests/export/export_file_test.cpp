#include "export/export_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/document_support.h"
#include "support/scratch_dir.h"

namespace {

class ExportFile : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        loadDocument({"Some text."});
    }
    ScratchDir dir;
};

TEST_F(ExportFile, FormatFollowsTheExtensionInAnyCase) {
    struct Case {
        const char* path;
        ExportFormat format;
    } cases[] = {{"a.odt", ExportFormat::Odt},        {"a.DOCX", ExportFormat::Docx},
                 {"a.html", ExportFormat::Html},      {"dir/a.HTM", ExportFormat::Html},
                 {"a.b.md", ExportFormat::Markdown},  {"a.txt", ExportFormat::Unknown},
                 {"odt", ExportFormat::Unknown},      {"dir.md/file", ExportFormat::Unknown},
                 {"a.md.bak", ExportFormat::Unknown}, {"", ExportFormat::Unknown}};
    for (const Case& c : cases) EXPECT_EQ(exportFormatOf(c.path), c.format) << c.path;
}

TEST_F(ExportFile, WritesNewFilesAsksBeforeReplacingAndSaysWhy) {
    const std::string path = dir.file("out.md");
    EXPECT_EQ(exportFile(path), WriteOutcome::Written);
    EXPECT_EQ(gMessage, "Exported " + path);
    EXPECT_EQ(ScratchDir::read(path), "Some text.\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_FALSE(gModified);  // an export is no save, but changes nothing either

    dir.write("out.md", "keep me");
    gMessage.clear();
    EXPECT_EQ(exportFile(path), WriteOutcome::AskFirst);
    EXPECT_EQ(ScratchDir::read(path), "keep me");
    EXPECT_EQ(exportFile(path, true), WriteOutcome::Written);
    EXPECT_EQ(ScratchDir::read(path), "Some text.\n");

    EXPECT_EQ(exportFile(dir.file("out.txt")), WriteOutcome::Failed);
    EXPECT_EQ(gMessage, "Export needs a name ending in .odt, .docx, .html, .htm or .md");
    EXPECT_FALSE(pathExists(dir.file("out.txt")));

    EXPECT_EQ(exportFile(dir.file("no/such/dir/out.html")), WriteOutcome::Failed);
    EXPECT_EQ(gMessage.rfind("Export FAILED: ", 0), 0u) << gMessage;

    loadDocument({"bell\x07 and escape\x1b"});
    EXPECT_EQ(exportFile(dir.file("ctl.html")), WriteOutcome::Written);
    EXPECT_EQ(gMessage, "Exported " + dir.file("ctl.html") + " (2 control characters left out)");
}

}  // namespace
