/*
 * Tests of exportFile and exportFormatOf against a scratch directory. exportFile picks the format
 * from the path's extension, writes the loaded document, reports through gMessage and returns a
 * WriteOutcome. The tests cover creating a file, asking before replacing one, refusing unknown
 * extensions, and failing into a missing directory. Long documents written in pieces must give the
 * same bytes or archive entries as the writers produce in memory. A write made to fail part-way
 * must leave the old file untouched and no other file beside it.
 */
#include "export/export_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "export/docx_writer.h"
#include "export/export_model.h"
#include "export/html_writer.h"
#include "export/markdown_writer.h"
#include "export/odt_writer.h"
#include "platform/zip.h"
#include "support/document_support.h"
#include "support/print_controls.h"
#include "support/scratch_dir.h"

namespace {

// Each test starts from resetGlobals() and a one-line document "Some text.", which the Markdown
// export writes as "Some text.\n"; dir is a scratch directory for the test's files.
class ExportFile : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        loadDocument({"Some text."});
    }
    ScratchDir dir;
};

TEST_F(ExportFile, FormatFollowsTheExtensionInAnyCase) {
    // Only the last extension of the file name decides, in any letter case: "a.b.md" is Markdown,
    // while "a.md.bak", a bare "odt", an extension on a directory ("dir.md/file") and the empty
    // path are all Unknown.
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

// The steps depend on their order: the first export creates out.md, the overwrite with "keep me"
// makes the second export answer AskFirst and leave it alone, and passing true replaces it.
TEST_F(ExportFile, WritesNewFilesAsksBeforeReplacingAndSaysWhy) {
    const std::string path = dir.file("out.md");
    EXPECT_EQ(exportFile(path), WriteOutcome::Written);
    EXPECT_EQ(gMessage, "Exported " + path);
    EXPECT_EQ(ScratchDir::read(path), "Some text.\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only the permission bits are compared; masking with 0777 drops the file-type bits of
    // st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_FALSE(gModified);  // an export is no save, but changes nothing either

    dir.write("out.md", "keep me");
    gMessage.clear();
    EXPECT_EQ(exportFile(path), WriteOutcome::AskFirst);
    EXPECT_EQ(ScratchDir::read(path), "keep me");
    EXPECT_EQ(exportFile(path, true), WriteOutcome::Written);
    EXPECT_EQ(ScratchDir::read(path), "Some text.\n");

    // An unknown extension fails before anything is created, as the pathExists check below shows.
    EXPECT_EQ(exportFile(dir.file("out.txt")), WriteOutcome::Failed);
    EXPECT_EQ(gMessage, "Export needs a name ending in .odt, .docx, .html, .htm or .md");
    EXPECT_FALSE(pathExists(dir.file("out.txt")));

    // A path whose parent directories do not exist fails, and the message starts with "Export
    // FAILED: ".
    EXPECT_EQ(exportFile(dir.file("no/such/dir/out.html")), WriteOutcome::Failed);
    EXPECT_EQ(gMessage.rfind("Export FAILED: ", 0), 0u) << gMessage;

    // The bell and the escape are the two characters counted in the message below; the rest of the
    // line is still written.
    loadDocument({"bell\x07 and escape\x1b"});
    EXPECT_EQ(exportFile(dir.file("ctl.html")), WriteOutcome::Written);
    EXPECT_EQ(gMessage, "Exported " + dir.file("ctl.html") + " (2 control characters left out)");
}

// Far more text than one piece of a streamed part: paragraphs of three lines with bold words,
// a footnote after every seventh, a page break before every fiftieth.
void loadLongDocument() {
    // The header and footer dot lines come first, then 1200 paragraphs. The page break goes before
    // paragraphs 49, 99, 149 and so on, 24 in all, and the footnote after paragraphs 6, 13 and so
    // on up to 1196.
    std::vector<std::string> lines = {".he Long report", ".fo Page #"};
    for (int k = 0; k < 1200; ++k) {
        if (k % 50 == 49) lines.push_back(".pa");
        const std::string n = std::to_string(k);
        lines.push_back(withControls("Paragraph " + n + " opens with {bold words} & <marks>"));
        lines.push_back("and goes on for a while, long enough to wrap at the margin");
        lines.push_back("before it ends here.");
        if (k % 7 == 6) lines.push_back(".fn The note of paragraph " + n + ".");
        lines.push_back("");
    }
    loadDocument(lines);
}

// Written to the file piece by piece, each format holds what it holds when made whole in memory.
TEST_F(ExportFile, LongDocumentsInPiecesAreTheWholeExport) {
    loadLongDocument();
    const ExportDoc doc = buildExportDoc();
    // Paragraphs k with k % 7 == 6 for k from 0 to 1199 number (1196 - 6) / 7 + 1 = 171, which is
    // 1200 / 7 in integer division.
    ASSERT_EQ(doc.footnotes.size(), 1200u / 7);
    struct Case {
        const char* name;
        // Flat formats (HTML, Markdown) are compared whole as bytes; packages (ODT, DOCX) are
        // compared entry by entry, so each case fills one of text and parts.
        std::string text;             // the flat formats
        std::vector<ZipEntry> parts;  // the packages
    } cases[] = {{"long.html", htmlDocument(doc), {}},
                 {"long.md", markdownDocument(doc), {}},
                 {"long.odt", "", odtParts(doc)},
                 {"long.docx", "", docxParts(doc)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_EQ(exportFile(path), WriteOutcome::Written) << gMessage;
        const std::string bytes = ScratchDir::read(path);
        if (c.parts.empty()) {
            // size_t{2} << 16 is 131072 bytes.
            EXPECT_GT(bytes.size(), size_t{2} << 16);  // several pieces
            EXPECT_EQ(bytes, c.text);
            continue;
        }
        ZipReader zip;
        ASSERT_TRUE(zip.open(bytes));
        for (const ZipEntry& part : c.parts) {
            std::string got;
            // 64 << 20 is a 64 MiB limit on the size of one entry read back.
            ASSERT_TRUE(zip.read(part.name, 64 << 20, got)) << part.name;
            EXPECT_EQ(got, part.bytes) << part.name;
        }
        std::string whole;
        ASSERT_TRUE(buildZip(c.parts, whole));
        // The same archive apart from the entries' times: no sizes left for later (zip64).
        EXPECT_EQ(bytes.size(), whole.size());
    }
}

// A write that fails part-way leaves the file as it was, and nothing beside it.
TEST_F(ExportFile, WriteFailingPartWayKeepsTheOldFileAndSaysWhy) {
    loadLongDocument();
    for (const char* name : {"old.html", "old.md", "old.odt", "old.docx"}) {
        // With 0 the very first write fails; with 2 the failure comes after two writes have
        // succeeded, part-way through the file.
        for (const long writes : {0L, 2L}) {
            SCOPED_TRACE(std::string(name) + " after " + std::to_string(writes) + " writes");
            const std::string path = dir.write(name, "keep me");
            failWriteAfterForTesting(writes);
            const WriteOutcome outcome = exportFile(path, true);
            // The failure injection is switched off at once, before any assertion, so a failing
            // check cannot leave later exports failing.
            failWriteAfterForTesting(-1);
            EXPECT_EQ(outcome, WriteOutcome::Failed);
            // The injected failure shows up as EIO, and its strerror text is what the message
            // carries.
            EXPECT_EQ(gMessage, "Export FAILED: " + std::string(std::strerror(EIO)));
            EXPECT_EQ(ScratchDir::read(path), "keep me");
            std::vector<std::string> files;
            // Listing the directory proves no temporary or partial file is left beside the target.
            for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
                files.push_back(entry.path().filename().string());
            EXPECT_EQ(files, std::vector<std::string>{name});
            // Removing the file makes the next round's listing hold only that round's own name.
            std::filesystem::remove(path);
        }
    }
}

}  // namespace
