#include "print/pdf_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "print/pagination.h"
#include "support/document_support.h"
#include "support/print_support.h"

namespace {

using namespace std::chrono_literals;

class PdfOutput : public PrintFixture {
   protected:
    // The text of the PDF as poppler reads it, and its page count.
    static std::string pdfText(const std::string& path) {
        return runShellCapture("pdftotext -layout '" + path + "' -", 30s, 1 << 20).output;
    }
    static int pdfPages(const std::string& path) {
        const std::string info =
            runShellCapture("pdfinfo '" + path + "' | sed -n 's/^Pages: *//p'", 30s, 4096).output;
        return std::atoi(info.c_str());
    }
    std::string waitForOpened() {
        for (int i = 0; i < 100 && ScratchDir::read(dir.file("opened")).empty(); ++i)
            std::this_thread::sleep_for(20ms);
        return ScratchDir::read(dir.file("opened"));
    }
};

TEST_F(PdfOutput, LineHeightAndFontSizeFollowThePageLength) {
    struct Case {
        i64 pageLength;
        double lineHeight, fontSize;
    } cases[] = {{5, 702.0 / 66, 0.82 * 702 / 66},
                 {66, 702.0 / 66, 0.82 * 702 / 66},
                 {100, 7.02, 6},
                 {50, 14.04, 0.82 * 14.04},
                 {20, 35.1, 12}};
    for (const Case& c : cases) {
        gPageLength = c.pageLength;
        EXPECT_DOUBLE_EQ(pdfLineHeight(), c.lineHeight) << c.pageLength;
        EXPECT_DOUBLE_EQ(pdfFontSize(), c.fontSize) << c.pageLength;
    }
}

TEST_F(PdfOutput, UnicodeFontKeepsTheTextAndPagesMatchPagination) {
    loadDocument(
        {"Caf\xc3\xa9 \x02"
         "bold\x02 words",
         ".fn a note", ".pa", "second page", ".pa", "third"});
    const std::string path = dir.file("out.pdf");
    ASSERT_EQ(renderPdf(path), "");
    const std::string text = pdfText(path);
    EXPECT_NE(text.find("Café bold words[1]"), std::string::npos) << text;
    EXPECT_NE(text.find("────"), std::string::npos) << text;
    EXPECT_NE(text.find("second page"), std::string::npos);
    EXPECT_EQ(pdfPages(path), static_cast<int>(paginate().size()));
}

TEST_F(PdfOutput, BuiltInFontShowsOtherCharactersAsQuestionMarks) {
    setPdfFontCandidatesForTest({dir.file("no-such-font.ttf")});
    EXPECT_EQ(monoFontFile(), "");
    loadDocument(
        {"Caf\xc3\xa9 \x02"
         "bold\x02",
         ".fn note"});
    const std::string path = dir.file("out.pdf");
    ASSERT_EQ(renderPdf(path), "");
    const std::string text = pdfText(path);
    EXPECT_NE(text.find("Caf? bold[1]"), std::string::npos) << text;
    EXPECT_NE(text.find("--------------------"), std::string::npos) << text;
}

TEST_F(PdfOutput, FullPagesOfTheDocumentLengthStayOnePdfPageEach) {
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) lines.push_back("line " + std::to_string(i));
    loadDocument(lines);
    gMarginTop = 0;
    const std::string path = dir.file("long.pdf");
    ASSERT_EQ(renderPdf(path), "");
    EXPECT_EQ(pdfPages(path), static_cast<int>(paginate().size()));
}

TEST_F(PdfOutput, PrintToPdfWritesBesideTheDocumentAndOpensIt) {
    loadDocument({"hello"});
    gFileName = dir.file("report.final.WSu");
    doPrintPdf();
    const std::string pdf = dir.file("report.final.pdf");
    EXPECT_EQ(gMessage, "Wrote and opened " + pdf);
    EXPECT_EQ(waitForOpened(), pdf + "\n");
    EXPECT_NE(pdfText(pdf).find("hello"), std::string::npos);

    // A relative name is made absolute against the current directory.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    onlyFakePrograms();
    std::remove(dir.file("bin/xdg-open").c_str());
    std::remove(dir.file("bin/open").c_str());
    gFileName = ".notes";
    doPrintPdf();
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(gMessage, "Wrote " + dir.path() + "/.notes.pdf");
}

TEST_F(PdfOutput, WriterErrorsSayPdfFailed) {
    loadDocument({"hello"});
    gFileName = dir.file("missing/letter.txt");
    doPrintPdf();
    EXPECT_EQ(gMessage, "PDF failed: No such file or directory");
    EXPECT_EQ(ScratchDir::read(dir.file("opened")), "");

    const std::string badFont = dir.write("bad.ttf", "not a font");
    setPdfFontCandidatesForTest({badFont});
    gFileName = dir.file("letter.txt");
    doPrintPdf();
    EXPECT_EQ(gMessage.rfind("PDF failed: ", 0), 0u) << gMessage;
}

}  // namespace
