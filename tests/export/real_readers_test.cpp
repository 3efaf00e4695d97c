// The exported files in the hands of real readers: pandoc reads every format back, LibreOffice
// lays out the office formats as pages. Each test says why it skips when its reader is missing.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "export/export_file.h"
#include "platform/process.h"
#include "support/document_support.h"
#include "support/print_controls.h"
#include "support/scratch_dir.h"

namespace {

using namespace std::chrono_literals;
using Words = std::vector<std::string>;

bool haveProgram(const std::string& name) {
    return runShellCapture("command -v " + name + " >/dev/null", 10s, 256).ok;
}

std::string run(const std::string& command, std::chrono::milliseconds timeout = 60s) {
    const ProcessResult r = runShellCapture(command, timeout, 4 << 20);
    EXPECT_TRUE(r.ok) << command << ": " << r.error << "\n" << r.output;
    return r.output;
}

// The words (letters only) of a text, in order.
Words wordsOf(const std::string& text) {
    Words words;
    std::string word;
    for (const char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

const Words kBody = wordsOf(
    "Alpha beta gamma delta epsilon Zeta eta theta iota kappa Mu nu xi Omicron pi rho sigma");
const Words kNote = wordsOf("Lambda footnote text");
const Words kHeader = wordsOf("Quarterly Report Confidential");
// Formats without pages leave out the page number with the word that introduces it.
const Words kFooter = wordsOf("of the report");

class RealReaders : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        // Two pages, a header of two parts and a footer with the page number, bold, italic, a
        // footnote and a line centred by its indentation.
        loadDocument({".he Quarterly Report          Confidential", ".fo Page # of the report",
                      withControls("Alpha beta {gamma delta{ epsilon."),
                      withControls("Zeta }eta theta} iota kappa."), ".fn Lambda footnote text.", "",
                      std::string(28, ' ') + "Mu nu xi.", ".pa", "Omicron pi rho sigma."},
                     {});
    }

    std::string exported(const std::string& ext) {
        const std::string path = dir.file("report-" + ext + "." + ext);
        EXPECT_EQ(exportFile(path, true), WriteOutcome::Written) << gMessage;
        return path;
    }

    ScratchDir dir;
};

TEST_F(RealReaders, PandocReadsEveryFormatBackWithItsWordsBoldAndItalic) {
    if (!haveProgram("pandoc")) GTEST_SKIP() << "pandoc is not installed (scripts/setup.sh)";
    struct Format {
        const char* ext;
        const char* reader;
        bool pageTexts;  // header and footer are part of the text (no pages to repeat them on)
    } formats[] = {{"odt", "odt", false},
                   {"docx", "docx", false},
                   {"html", "html", true},
                   {"md", "commonmark_x", true},
                   {"md", "gfm", true}};
    for (const Format& f : formats) {
        const std::string path = exported(f.ext);
        const std::string reader = std::string(" -f ") + f.reader + " '" + path + "'";
        const Words got = wordsOf(run("pandoc --wrap=none -t plain" + reader));
        Words want = f.pageTexts ? kHeader : Words{};
        want.insert(want.end(), kBody.begin(), kBody.end());
        // Office readers keep the note with its text; the others have it at the end, where
        // the Markdown readers put it after the footer.
        Words rest = kNote;
        if (f.pageTexts) {
            if (std::string(f.ext) == "md")
                rest.insert(rest.begin(), kFooter.begin(), kFooter.end());
            else
                rest.insert(rest.end(), kFooter.begin(), kFooter.end());
        }
        want.insert(want.end(), rest.begin(), rest.end());
        EXPECT_EQ(got, want) << f.reader;

        const std::string html = run("pandoc --wrap=none -t html" + reader);
        EXPECT_NE(html.find("<strong>gamma delta</strong>"), std::string::npos) << f.reader;
        EXPECT_NE(html.find("<em>eta theta</em>"), std::string::npos) << f.reader;
    }
}

TEST_F(RealReaders, LibreOfficeLaysOutHeaderOnEveryPageAndTheFootnote) {
    if (!haveProgram("soffice")) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    if (!haveProgram("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const std::string odt = exported("odt");
    const std::string docx = exported("docx");
    // A profile of its own, so that nothing of the user's LibreOffice is read or changed.
    run("soffice -env:UserInstallation=file://" + dir.file("profile") +
            " --headless --convert-to pdf --outdir '" + dir.path() + "' '" + odt + "' '" + docx +
            "' </dev/null",
        110s);
    for (const std::string name : {"report-odt.pdf", "report-docx.pdf"}) {
        const std::string pdf = dir.file(name);
        ASSERT_TRUE(pathExists(pdf)) << name;
        const std::string pages = run("pdfinfo '" + pdf + "' | sed -n 's/^Pages: *//p'");
        ASSERT_EQ(std::atoi(pages.c_str()), 2) << name;
        for (int page = 1; page <= 2; ++page) {
            const std::string text = run("pdftotext -layout -f " + std::to_string(page) + " -l " +
                                         std::to_string(page) + " '" + pdf + "' -");
            EXPECT_NE(text.find("Quarterly Report"), std::string::npos) << name << page << text;
            EXPECT_NE(text.find("Page " + std::to_string(page) + " of the report"),
                      std::string::npos)
                << name << page << text;
            EXPECT_EQ(text.find("Lambda footnote text.") != std::string::npos, page == 1)
                << name << page << text;
        }
        // The centred line sits in the middle of the page; the header's parts at its edges.
        const std::string boxes = run("pdftotext -bbox -f 1 -l 1 '" + pdf + "' -");
        const auto box = [&boxes](const std::string& word) {
            const std::regex re("xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>" +
                                word + "<");
            std::smatch m;
            if (!std::regex_search(boxes, m, re)) return std::pair<double, double>{-1000, -1000};
            return std::pair<double, double>{std::stod(m[1]), std::stod(m[2])};
        };
        EXPECT_NEAR((box("Mu").first + box("xi.").second) / 2, 612.0 / 2, 6) << name;
        EXPECT_NEAR(box("Quarterly").first, 72, 6) << name;
        EXPECT_NEAR(box("Confidential").second, 612 - 72, 6) << name;
    }
}

// Packages whose body is written in many pieces: the archive passes unzip's own check and pandoc
// reads every paragraph back in order.
TEST_F(RealReaders, LongPackagesWrittenInPiecesReadBackWhole) {
    if (!haveProgram("pandoc")) GTEST_SKIP() << "pandoc is not installed (scripts/setup.sh)";
    if (!haveProgram("unzip")) GTEST_SKIP() << "unzip is not installed";
    std::vector<std::string> lines;
    Words want;
    for (int k = 0; k < 1500; ++k) {
        const std::string word = "Number" + std::string(1, static_cast<char>('a' + k % 26)) +
                                 std::string(1, static_cast<char>('a' + k / 26 % 26)) +
                                 std::string(1, static_cast<char>('a' + k / 676));
        lines.push_back(withControls(word + " stands {first} in a paragraph that wraps"));
        lines.push_back("onto a second line of ordinary words.");
        lines.push_back("");
        for (const std::string& w : wordsOf(word + " stands first in a paragraph that wraps "
                                                   "onto a second line of ordinary words."))
            want.push_back(w);
    }
    loadDocument(lines);
    for (const char* ext : {"odt", "docx"}) {
        const std::string path = exported(ext);
        EXPECT_NE(run("unzip -tq '" + path + "'").find("No errors detected"), std::string::npos)
            << ext;
        EXPECT_EQ(
            wordsOf(run("pandoc --wrap=none -t plain -f " + std::string(ext) + " '" + path + "'")),
            want)
            << ext;
    }
}

}  // namespace
