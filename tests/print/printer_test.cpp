/*
 * Tests plain-text printing: marker stripping, Latin conversion, side-file naming, sending
 * paginated CRLF text to a print command, and the fallback copy left beside the document when
 * printing fails. A shared case table checks that the PDF, print-copy and merge outputs overwrite
 * an existing side file only when this run wrote it. A last test captures printDocToStdout through
 * open_memstream, in both document and non-document mode. The fixture's fake programs stand in for
 * lp and the openers, and globals such as gPrintCommand and gFileName are set before each call.
 */
#include "print/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "print/mail_merge.h"
#include "print/pdf_output.h"
#include "print/print_text.h"
#include "support/document_support.h"
#include "support/print_support.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class Printer : public PrintFixture {};

TEST(PrintText, MarkersLatinAndSideFileNames) {
    // Control bytes such as \x02 and \x19 are removed, while \x01, the tab and the accented letter
    // stay.
    EXPECT_EQ(stripMarkers("a\x02"
                           "b\x19\x13\x18\x04\x14\x16"
                           "c\x01\té"),
              "abc\x01\té");
    // Characters outside the Latin set become one ? each, while \x7f is kept.
    EXPECT_EQ(toLatin("a─é\x7f"), "a??\x7f");
    const std::pair<const char*, const char*> names[] = {
        {"report.final.WSu", "report.final.prn"},
        {".notes", ".notes.prn"},
        {"plain", "plain.prn"},
        {"my.dir/report", "my.dir/report.prn"},
        {"docs/.notes", "docs/.notes.prn"},
        {"/abs/letter.txt", "/abs/letter.prn"},
    };
    // Only an extension in the last path component is replaced; a dotted folder name or a
    // leading-dot name gets the extension appended.
    for (const auto& [doc, prn] : names) EXPECT_EQ(sideFileName(doc, ".prn"), prn) << doc;
}

TEST_F(Printer, PrintCommandGetsCrLfTextWithFormFeedsOnStandardInput) {
    loadDocument({"one\x02", ".pa", "two", ".pa", "three"});
    gFileName = dir.file("doc.WSu");
    gPrintCommand = "cat > '" + dir.file("printed") + "'";
    doPrint();
    EXPECT_EQ(gMessage, "Printed 3 pages to '" + gPrintCommand + "'");
    const std::string number = std::string(32, ' ');
    // Each page ends with a blank line and its number after 32 spaces; pages are joined by CRLF,
    // form feed, CRLF, and the last number has no line end after it.
    EXPECT_EQ(ScratchDir::read(dir.file("printed")), "one\r\n\r\n" + number +
                                                         "1\r\n\f\r\ntwo\r\n\r\n" + number +
                                                         "2\r\n\f\r\nthree\r\n\r\n" + number + "3");
    struct stat st {};
    // stat fails when doc.prn does not exist, showing a successful print leaves no copy.
    EXPECT_NE(stat(dir.file("doc.prn").c_str(), &st), 0);  // no copy after a success
}

TEST_F(Printer, BlankCommandMeansTheDefaultPrinter) {
    fakeProgram("lp", "cat > '" + dir.file("spooled") + "'");
    loadDocument({"hello"});
    // A command of only spaces counts as blank, so the fake lp receives the text.
    gPrintCommand = "   ";
    doPrint();
    EXPECT_EQ(gMessage, "Printed 1 pages to the default printer");
    EXPECT_EQ(ScratchDir::read(dir.file("spooled")), "hello\r\n\r\n" + std::string(32, ' ') + "1");
}

TEST_F(Printer, FailedPrintLeavesACopyBesideTheDocument) {
    loadDocument({"hello"});
    gFileName = dir.file("report.final.WSu");
    gPrintCommand = "cat >/dev/null; exit 1";
    doPrint();
    const std::string prn = dir.file("report.final.prn");
    // Exit status 1 counts as failure: the same text is saved as report.final.prn and the document
    // lines are left unchanged.
    EXPECT_EQ(gMessage, "Print failed (exited with status 1); saved " + prn);
    EXPECT_EQ(ScratchDir::read(prn), "hello\r\n\r\n" + std::string(32, ' ') + "1");
    EXPECT_EQ(gLines, Lines{"hello"});

    // Without lp and without a folder for the copy, the message says the copy was not saved.
    onlyFakePrograms();
    // An empty command falls back to lp, which onlyFakePrograms no longer provides, and the
    // missing folder stops the copy, so both errors reach the message.
    gPrintCommand.clear();
    gFileName = dir.file("missing/letter.WSu");
    doPrint();
    EXPECT_EQ(gMessage,
              "Print failed (cannot start lp: No such file or directory); could not save " +
                  dir.file("missing/letter.prn") + ": No such file or directory");
}

// PDF, print copy and merge output replace a file of their name only when this run wrote it: a
// stranger's file, a link and a file someone changed since are asked about first.
TEST_F(Printer, SideFilesReplaceOnlyWhatThisRunWrote) {
    struct Case {
        const char* ext;
        std::function<WriteOutcome(bool)> write;
    };
    const Case cases[] = {
        {".pdf", [](bool overwrite) { return doPrintPdf(overwrite); }},
        {".prn", [](bool overwrite) { return savePrintCopy("offline", overwrite); }},
        {".mrg", [](bool overwrite) { return doMailMerge(overwrite); }},
    };
    const std::string data = dir.write("people.csv", "Ann\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        resetGlobals();
        loadDocument({"Dear &name&", ".df " + data, ".rv name"});
        // The name notes<ext>.WSu gives the side file notes<ext><ext>, so each case writes its own
        // file.
        gFileName = dir.file(std::string("notes") + c.ext + ".WSu");
        const std::string side = sideFileName(gFileName, c.ext);
        dir.write(std::string("notes") + c.ext + c.ext, "a stranger's");
        // A file this run did not write is left untouched and the call asks first.
        EXPECT_EQ(c.write(false), WriteOutcome::AskFirst);
        EXPECT_EQ(ScratchDir::read(side), "a stranger's");
        EXPECT_EQ(c.write(true), WriteOutcome::Written);
        // Once written with overwrite, the file counts as this run's own, so a plain write goes
        // ahead.
        EXPECT_EQ(c.write(false), WriteOutcome::Written);  // its own now
        dir.write(std::string("notes") + c.ext + c.ext, "changed");
        // Changed contents count as someone else's again.
        EXPECT_EQ(c.write(false), WriteOutcome::AskFirst);
        EXPECT_EQ(ScratchDir::read(side), "changed");

        fs::remove(side);
        fs::create_symlink(dir.file("profile"), side);
        // A symbolic link at the side name is asked about and never followed, so its target is not
        // created.
        EXPECT_EQ(c.write(false), WriteOutcome::AskFirst);
        EXPECT_FALSE(fs::exists(dir.file("profile")));
        fs::remove(side);
    }
}

TEST_F(Printer, StandardOutputIsPaginatedUnlessNonDocument) {
    loadDocument({".he H",
                  "a\x02"
                  "b",
                  ".pa", "c"});
    char* buf = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buf, &size);
    ASSERT_TRUE(printDocToStdout(out));
    std::fclose(out);
    const std::string number = std::string(32, ' ');
    // Standard output uses LF rather than CRLF, repeats the header on each page, strips the bold
    // marker and ends with a newline after the last number.
    EXPECT_EQ(std::string(buf, size),
              "H\n\nab\n\n" + number + "1\n\f\nH\n\nc\n\n" + number + "2\n");
    std::free(buf);

    gNonDocument = true;
    out = open_memstream(&buf, &size);
    ASSERT_TRUE(printDocToStdout(out));
    std::fclose(out);
    // In non-document mode the lines are copied verbatim, markers and dot commands included.
    EXPECT_EQ(std::string(buf, size),
              ".he H\na\x02"
              "b\n.pa\nc\n");
    std::free(buf);
}

}  // namespace
