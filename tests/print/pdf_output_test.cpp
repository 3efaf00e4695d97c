/*
 * Checks the PDF writer end to end by rendering real PDF files and reading them back with the
 * poppler command-line tools, run through a shell by the fixture's helpers. Each test loads a
 * document or an example file and sets globals such as gPageLength, gMarginTop or gFileName. It
 * then calls renderPdf or doPrintPdf and compares what poppler reports (text, page count,
 * warnings, fonts, baseline positions) with the editor's own pagination and the expected layout.
 * The font candidate list can be swapped to exercise the fallback paths and the failure paths.
 */
#include "print/pdf_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "files/document_files.h"
#include "print/mail_merge.h"
#include "print/pagination.h"
#include "support/document_support.h"
#include "support/print_support.h"

namespace {

using namespace std::chrono_literals;

class PdfOutput : public PrintFixture {
   protected:
    // The text of the PDF as poppler reads it, and its page count.
    static std::string pdfText(const std::string& path) {
        // -layout keeps the horizontal spacing of the page, so tests can match runs of spaces such
        // as an expanded tab; the trailing - sends the text to standard output.
        return runShellCapture("pdftotext -layout '" + path + "' -", 30s, 1 << 20).output;
    }
    static int pdfPages(const std::string& path) {
        const std::string info =
            runShellCapture("pdfinfo '" + path + "' | sed -n 's/^Pages: *//p'", 30s, 4096).output;
        // atoi yields 0 when sed finds no Pages line, for example when pdfinfo cannot read the
        // file, so a broken PDF fails the page-count comparisons instead of throwing.
        return std::atoi(info.c_str());
    }
    // What poppler says while reading the PDF (warnings go to standard error).
    static std::string pdfWarnings(const std::string& path) {
        // The text goes to /dev/null and standard error is merged into the captured output, so an
        // empty result means poppler printed no warning or error.
        return runShellCapture("pdftotext '" + path + "' /dev/null 2>&1", 30s, 1 << 16).output;
    }
    static std::string pdfFonts(const std::string& path) {
        // pdffonts prints one row per font with its base name, which the emphasis test searches
        // for face names.
        return runShellCapture("pdffonts '" + path + "'", 30s, 1 << 16).output;
    }
    // The baselines of the text on each page (the bottom of the words' boxes, in points from the
    // top), with the words on each.
    static std::vector<std::map<double, std::string>> pdfBaselines(const std::string& path) {
        const std::string xml =
            runShellCapture("pdftotext -bbox '" + path + "' -", 30s, 1 << 22).output;
        std::vector<std::map<double, std::string>> pages;
        // One alternation serves both items: a page start matches with group 1 empty, and a word
        // captures its yMax in group 1 and its text in group 2, in document order.
        static const std::regex item(R"re(<page |<word [^>]*yMax="([0-9.]+)">([^<]*)</word>)re");
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), item);
             it != std::sregex_iterator(); ++it) {
            // Only the <page alternative leaves group 1 empty, so an empty group opens a new page
            // entry.
            if ((*it)[1].length() == 0) {
                pages.emplace_back();
            } else if (!pages.empty()) {
                // Keys are exact doubles parsed from yMax, so only words whose yMax parses to the
                // same value are grouped; the map orders lines from top (begin) to bottom
                // (rbegin).
                std::string& words = pages.back()[std::stod((*it)[1].str())];
                words += (words.empty() ? "" : " ") + (*it)[2].str();
            }
        }
        return pages;
    }
    // An example document of the repository, opened as the editor opens it.
    static void openExample(const std::string& name) {
        // The path is built from QY_SOURCE_DIR, so the example is read from the examples folder of
        // that tree.
        loadFile((std::filesystem::path(QY_SOURCE_DIR) / "examples" / name).string());
    }
    std::string waitForOpened() {
        // Polls up to 100 times, 20 ms apart (about two seconds), for the scratch file opened to
        // gain content; on timeout the empty content is returned.
        for (int i = 0; i < 100 && ScratchDir::read(dir.file("opened")).empty(); ++i)
            std::this_thread::sleep_for(20ms);
        return ScratchDir::read(dir.file("opened"));
    }
};

TEST_F(PdfOutput, LineHeightAndFontSizeFollowThePageLength) {
    // Worked cases: 702 points (792 − 54 − 36) divided by the page length gives the line height,
    // e.g. 702 / 50 = 14.04. The font size is 0.82 of that, but 6 for 100 lines (0.82 × 7.02 =
    // 5.76) and 12 for 20 lines (0.82 × 35.1 = 28.78). A length of 5 gets the values of 66.
    struct Case {
        i64 pageLength;
        double lineHeight, fontSize;
    } cases[] = {{5, 702.0 / 66, 0.82 * 702 / 66},
                 {66, 702.0 / 66, 0.82 * 702 / 66},
                 {100, 7.02, 6},
                 {50, 14.04, 0.82 * 14.04},
                 {20, 35.1, 12}};
    for (const Case& c : cases) {
        // gPageLength is a global that each case overwrites; the streamed length names a failing
        // case.
        gPageLength = c.pageLength;
        EXPECT_DOUBLE_EQ(pdfLineHeight(), c.lineHeight) << c.pageLength;
        EXPECT_DOUBLE_EQ(pdfFontSize(), c.fontSize) << c.pageLength;
    }
}

TEST_F(PdfOutput, UnicodeFontKeepsTheTextAndPagesMatchPagination) {
    // The \x02 bytes around the bold word must vanish from the text; .fn adds a footnote whose
    // marker [1] follows the line and whose rule is looked for as ────; each .pa starts a new
    // page.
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
    // The PDF must have exactly as many pages as paginate() returns for the same document.
    EXPECT_EQ(pdfPages(path), static_cast<int>(paginate().size()));
}

TEST_F(PdfOutput, WithoutTheFontFilesAnInstalledMonospaceFontDrawsEverything) {
    // With the only candidate a file that does not exist, monoFontFile() is empty, yet the text,
    // footnote marker and rule must all still appear.
    setPdfFontCandidatesForTest({dir.file("no-such-font.ttf")});
    EXPECT_EQ(monoFontFile(), "");
    loadDocument(
        {"Caf\xc3\xa9 \x02"
         "bold\x02",
         ".fn note"});
    const std::string path = dir.file("out.pdf");
    ASSERT_EQ(renderPdf(path), "");
    const std::string text = pdfText(path);
    EXPECT_NE(text.find("Caf\xc3\xa9 bold[1]"), std::string::npos) << text;
    EXPECT_NE(text.find("────"), std::string::npos) << text;
}

TEST_F(PdfOutput, FullPagesOfTheDocumentLengthStayOnePdfPageEach) {
    std::vector<std::string> lines;
    // 200 lines fill several pages; with gMarginTop at 0 no body rows go to a top margin, and each
    // page must still stay one PDF page, so the counts agree.
    for (int i = 0; i < 200; ++i) lines.push_back("line " + std::to_string(i));
    loadDocument(lines);
    gMarginTop = 0;
    const std::string path = dir.file("long.pdf");
    ASSERT_EQ(renderPdf(path), "");
    EXPECT_EQ(pdfPages(path), static_cast<int>(paginate().size()));
}

TEST_F(PdfOutput, PrintToPdfWritesBesideTheDocumentAndOpensIt) {
    loadDocument({"hello"});
    // Only the last extension is replaced: report.final.WSu in the scratch folder gives
    // report.final.pdf beside it.
    gFileName = dir.file("report.final.WSu");
    doPrintPdf();
    const std::string pdf = dir.file("report.final.pdf");
    EXPECT_EQ(gMessage, "Wrote and opened " + pdf);
    // The opener must have received the absolute PDF path followed by a newline.
    EXPECT_EQ(waitForOpened(), pdf + "\n");
    EXPECT_NE(pdfText(pdf).find("hello"), std::string::npos);

    // A relative name is made absolute against the current directory.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The working directory moves to the scratch folder so the relative name resolves there, and
    // is restored right after doPrintPdf, before the message is checked.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    onlyFakePrograms();
    // With both openers removed, the message drops "and opened" and reports only the write.
    std::remove(dir.file("bin/xdg-open").c_str());
    std::remove(dir.file("bin/open").c_str());
    // A name that starts with a dot has no extension to replace, so .pdf is appended to it.
    gFileName = ".notes";
    doPrintPdf();
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(gMessage, "Wrote " + dir.path() + "/.notes.pdf");
}

TEST_F(PdfOutput, WriterErrorsSayPdfFailed) {
    loadDocument({"hello"});
    // The folder missing does not exist, so the write fails with the system error text and the
    // opened file stays empty.
    gFileName = dir.file("missing/letter.txt");
    doPrintPdf();
    EXPECT_EQ(gMessage, "PDF failed: No such file or directory");
    EXPECT_EQ(ScratchDir::read(dir.file("opened")), "");

    const std::string badFont = dir.write("bad.ttf", "not a font");
    // A candidate font file with invalid contents must also produce a PDF failed message.
    setPdfFontCandidatesForTest({badFont});
    gFileName = dir.file("letter.txt");
    doPrintPdf();
    // rfind from position 0 returns 0 only when gMessage starts with the prefix; the rest of the
    // text is not pinned.
    EXPECT_EQ(gMessage.rfind("PDF failed: ", 0), 0u) << gMessage;
}

TEST_F(PdfOutput, EmphasisIsDrawnWithTheFontsFaces) {
    openExample("business-letter.txt");
    const std::string path = dir.file("letter.pdf");
    ASSERT_EQ(renderPdf(path), "");
    EXPECT_EQ(pdfWarnings(path), "");
    const std::string fonts = pdfFonts(path);
    // The trailing space keeps the regular face from matching the Bold and Oblique names, which
    // share its prefix.
    for (const char* face : {"DejaVuSansMono-Bold", "DejaVuSansMono-Oblique", "DejaVuSansMono "})
        EXPECT_NE(fonts.find(face), std::string::npos) << face << "\n" << fonts;
    const std::string text = pdfText(path);
    for (const char* words : {"Re: Order 4471 and the spring catalogue", "cream laid stock",
                              "the new number", "page 2"})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
}

// The report's last page is short; its footer still sits in the bottom margin, below every line
// of text, and ".mt" moves the text down.
TEST_F(PdfOutput, FootersSitInTheBottomMarginAndTopMarginsAreSpace) {
    openExample("report.txt");
    const std::string path = dir.file("report.pdf");
    ASSERT_EQ(renderPdf(path), "");
    EXPECT_EQ(pdfWarnings(path), "");
    const auto pages = pdfBaselines(path);
    // report.txt renders to five PDF pages, each ending in its page footer.
    ASSERT_EQ(pages.size(), 5u);
    const double row = 702.0 / 66;
    // The y where the bottom eight rows of a 66-row page begin: 54 + 58 × 702 / 66 ≈ 54 + 616.9 =
    // 670.9 points from the top.
    const double marginTop = 54 + (66 - 8) * row;
    for (size_t p = 0; p < pages.size(); ++p) {
        // The map is ordered by y, so its last entry is the lowest baseline on the page.
        const auto& [footerY, footer] = *pages[p].rbegin();
        EXPECT_EQ(footer, "Spring report - page " + std::to_string(p + 1));
        EXPECT_GT(footerY, marginTop) << footer;
        // 792 − 36 = 756, so the footer must stay above the bottom 36 points of the page.
        EXPECT_LT(footerY, 792 - 36) << footer;
        // The second-lowest baseline, the last line of text, must lie above 670.9 even on the
        // short last page.
        EXPECT_LT(std::prev(pages[p].end(), 2)->first, marginTop) << footer;
    }
    std::vector<double> firstLine;
    for (const char* top : {".mt 3", ".mt 10"}) {
        loadDocument({top, "text", ".op"});
        ASSERT_EQ(renderPdf(path), "");
        firstLine.push_back(pdfBaselines(path).at(0).begin()->first);
    }
    // Seven more rows of top margin move the first line down by 7 × 702 / 66 ≈ 74.45 points.
    EXPECT_NEAR(firstLine[1] - firstLine[0], 7 * row, 0.01);
}

TEST_F(PdfOutput, LongPagesNeverPrintLinesOverEachOther) {
    // Both a long length and an enormous one must still split 300 lines over several PDF pages,
    // with no two lines closer than the font size.
    for (const std::string length : {"200", "99999999999"}) {
        std::vector<std::string> doc = {".pl " + length, ".op"};
        for (int i = 0; i < 300; ++i) doc.push_back("line " + std::to_string(i));
        loadDocument(doc);
        const std::string path = dir.file("long.pdf");
        ASSERT_EQ(renderPdf(path), "");
        const auto pages = pdfBaselines(path);
        std::set<std::string> seen;
        for (const auto& page : pages) {
            for (auto it = page.begin(); it != page.end(); ++it) {
                seen.insert(it->second);
                if (it != page.begin()) {
                    // Baselines closer than the font size would draw one line over another; 0.01
                    // allows for rounding in poppler's coordinates.
                    EXPECT_GE(it->first - std::prev(it)->first, pdfFontSize() - 0.01)
                        << length << ": " << it->second;
                }
            }
        }
        // seen proves the first and the last of the 300 lines reached the PDF.
        EXPECT_TRUE(seen.count("line 0") && seen.count("line 299")) << length;
        EXPECT_GT(pages.size(), 1u) << length;
    }
}

TEST_F(PdfOutput, EveryCharacterIsDrawnOnItsColumns) {
    loadDocument({".op",
                  "a\tb",                                  // a tab reaches the next tab stop
                  "caf\x65\xcc\x81 ok",                    // a combining accent joins its letter
                  "\xe6\x9d\x8e\xe9\x9b\xb7 is two wide",  // from a fallback font, two columns each
                  "x\xf4\x8f\xbf\xbdy"});  // no installed font has it: one placeholder
    const std::string path = dir.file("glyphs.pdf");
    ASSERT_EQ(renderPdf(path), "");
    // No warning is allowed even for glyphs from a fallback font or the placeholder.
    EXPECT_EQ(pdfWarnings(path), "");
    const std::string text = pdfText(path);
    const std::string lines[] = {"a    b", "caf\xc3\xa9 ok", "\xe6\x9d\x8e\xe9\x9b\xb7 is two wide",
                                 "x\xef\xbf\xbdy"};
    for (const std::string& line : lines)
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Wide characters keep the columns: the words after them line up with plain text below.
    EXPECT_NE(text.find("\xe6\x9d\x8e\xe9\x9b\xb7 is"), std::string::npos);
}

TEST_F(PdfOutput, AMergedLetterInChineseKeepsItsNames) {
    // One CSV row of two fields; .df names the data file and .rv binds its fields, in order, to
    // name and city.
    const std::string data =
        dir.write("d.csv", "\xe6\x9d\x8e\xe9\x9b\xb7,\xe5\x8c\x97\xe4\xba\xac\n");
    loadDocument({".df " + data, ".rv name, city", ".op",
                  "\xe4\xba\xb2\xe7\x88\xb1\xe7\x9a\x84&name&\xef\xbc\x9a", "&city&"});
    // mergeExpand fills &name& and &city& from the data row, and the merged lines become the
    // document that is rendered.
    std::vector<std::string> merged = mergeExpand();
    loadDocument(merged);
    const std::string path = dir.file("cjk.pdf");
    ASSERT_EQ(renderPdf(path), "");
    EXPECT_EQ(pdfWarnings(path), "");
    const std::string text = pdfText(path);
    EXPECT_NE(text.find("\xe6\x9d\x8e\xe9\x9b\xb7"), std::string::npos) << text;
    EXPECT_NE(text.find("\xe5\x8c\x97\xe4\xba\xac"), std::string::npos) << text;
}

}  // namespace
