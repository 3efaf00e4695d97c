/*
 * Tests of buildExportDoc, which turns the loaded document into an ExportDoc: paragraphs made of
 * runs with attribute bits, footnotes, page breaks, keep flags and page settings. Soft returns
 * join lines into paragraphs, while hard returns, blank lines and dot lines end them. docOf loads
 * lines through withControls with chosen hard-return flags and builds the model. Further tests
 * check non-document mode, characters left out of the output, pageGeometry's clamping of margins
 * and page length, centred-line detection, and how header and footer text is split into parts and
 * stripped of its page number.
 */
#include "export/export_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/document_support.h"
#include "support/export_printing.h"
#include "support/print_controls.h"

namespace {

using Lines = std::vector<std::string>;
using Runs = std::vector<TextRun>;

// One- to three-letter names for the attribute bits keep the expected runs short; combined
// attributes are written with |, as in B | I.
constexpr unsigned B = kAttrBold, I = kAttrItalic, U = kAttrUnderline, S = kAttrStrike,
                   SUP = kAttrSuper, SUB = kAttrSub;

class ExportModel : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }

    // The document of `lines` (print controls as in withControls) with hard returns where
    // `hard` has a 1, as the exports see it.
    static ExportDoc docOf(const Lines& lines, std::vector<unsigned char> hard) {
        Lines withCodes;
        for (const std::string& line : lines) withCodes.push_back(withControls(line));
        // hard is padded with zeros to the number of lines, so {} makes every return soft and {1}
        // makes only the first line end with a hard return.
        hard.resize(lines.size(), 0);
        loadDocument(withCodes, HardFlags(hard.begin(), hard.end()));
        return buildExportDoc();
    }
};

TEST_F(ExportModel, ParagraphsAndRunsFromDocuments) {
    struct Case {
        const char* name;
        Lines lines;
        std::vector<unsigned char> hard;
        std::vector<Runs> paragraphs;
    } cases[] = {
        {"soft returns join lines, controls carry across them",
         {"A {bold", "phrase{ and", "  more  text."},
         {},
         {{{"A ", 0}, {"bold phrase", B}, {" and more text.", 0}}}},
        {"hard return, blank line and white-space-only line end paragraphs",
         {"one", "two", "three", "", "four", "   ", "five"},
         {1, 0, 0},
         {{{"one", 0}}, {{"two three", 0}}, {{"four", 0}}, {{"five", 0}}}},
        {"nested toggles", {"{a}b{c} d"}, {}, {{{"a", B}, {"b", B | I}, {"c", I}, {" d", 0}}}},
        {"a toggle left open stops at the paragraph's end",
         {"_open", "still"},
         {1},
         {{{"open", U}}, {{"still", 0}}}},
        {"double-strike is bold of its own, the rest one each",
         {"&d&{b{|s|^p^`q`"},
         {},
         {{{"db", B}, {"s", S}, {"p", SUP}, {"q", SUB}}}},
        {"a space between two bold pieces that the editor reopened stays bold",
         {"{bold{", "{text{"},
         {},
         {{{"bold text", B}}}},
        {"dot lines end paragraphs and are never text",
         {"one", ".rm 50", "two", "..comment", ".he Head"},
         {},
         {{{"one", 0}}, {{"two", 0}}}},
        {"a paragraph of nothing but controls is none", {"{}", "", "x"}, {}, {{{"x", 0}}}},
    };
    // Only the runs of each paragraph are compared here; notes and flags are checked in the next
    // test.
    for (const Case& c : cases) {
        const ExportDoc doc = docOf(c.lines, c.hard);
        std::vector<Runs> got;
        for (const ExportParagraph& p : doc.paragraphs) got.push_back(p.runs);
        EXPECT_EQ(got, c.paragraphs) << c.name;
    }
}

TEST_F(ExportModel, DotLinesBecomeBreaksKeepsFootnotesAndPageSettings) {
    // The opening ".pa" has no paragraph before it. The two notes attach to "first". The second
    // ".pa" followed at once by ".fn Alone." gives a paragraph with no runs that carries the break
    // and note 2. ".cp 3" marks "kept" as keep-with-next. The ".pa" after the blank line has no
    // text after it, so there are only three paragraphs.
    const ExportDoc doc = docOf(
        {".pa", "first", ".fn A note.", ".fn Second {note}.", ".pa", ".fn Alone.", ".cp 3", "kept",
         "", ".pa", ".he Report #", ".fo Page #", ".lm 5", ".rm 55", ".ls 2", ".pl 50"},
        {});
    ASSERT_EQ(doc.paragraphs.size(), 3u);
    EXPECT_FALSE(doc.paragraphs[0].pageBreakBefore);  // nothing before it to break from
    EXPECT_EQ(doc.paragraphs[0].notes, (std::vector<i64>{0, 1}));
    EXPECT_TRUE(doc.paragraphs[1].runs.empty());  // the mark stands alone on its new page
    EXPECT_TRUE(doc.paragraphs[1].pageBreakBefore);
    EXPECT_EQ(doc.paragraphs[1].notes, (std::vector<i64>{2}));
    EXPECT_TRUE(doc.paragraphs[2].keepWithNext);
    EXPECT_FALSE(doc.paragraphs[2].pageBreakBefore);
    // Print controls in note text are removed: "Second {note}." becomes "Second note.".
    EXPECT_EQ(doc.footnotes, (Lines{"A note.", "Second note.", "Alone."}));
    EXPECT_EQ(doc.header, "Report #");
    EXPECT_EQ(doc.footer, "Page #");
    // An explicit .fo footer turns off the page-number footer.
    EXPECT_FALSE(doc.pageNumberFooter);
    EXPECT_EQ(doc.leftMargin, 5);
    EXPECT_EQ(doc.rightMargin, 55);
    EXPECT_EQ(doc.lineSpacing, 2);
    EXPECT_EQ(doc.pageLength, 50);

    // With no .fo line the page-number footer is on; the .op dot line turns it off.
    EXPECT_TRUE(docOf({"text"}, {}).pageNumberFooter);
    EXPECT_FALSE(docOf({".op", "text"}, {}).pageNumberFooter);
}

TEST_F(ExportModel, NonDocumentModeKeepsEveryLineAsItStands) {
    gNonDocument = true;
    // Every line is its own paragraph: leading and inner blanks stay, the dot line stays as text,
    // and the empty line gives a paragraph with no runs. Print controls are still read, so "\t{b{"
    // gives a tab and a bold "b".
    const ExportDoc doc = docOf({"  indented  x", ".pa", "", "\t{b{"}, {});
    EXPECT_TRUE(doc.plain);
    std::vector<Runs> got;
    for (const ExportParagraph& p : doc.paragraphs) got.push_back(p.runs);
    EXPECT_EQ(got,
              (std::vector<Runs>{{{"  indented  x", 0}}, {{".pa", 0}}, {}, {{"\t", 0}, {"b", B}}}));
    EXPECT_EQ(doc.header, "");
    EXPECT_FALSE(doc.pageNumberFooter);
}

TEST_F(ExportModel, CharactersNoFormatCanHoldAreLeftOutAndCounted) {
    // Six odd characters go in: \x01, ESC, DEL, the C1 control U+0085, the invalid byte \xff and
    // U+FFFE. Five are dropped and counted, \x01 among them; the invalid byte is replaced by
    // U+FFFD rather than counted. The "[1m" after ESC remains ordinary text.
    const ExportDoc doc = docOf({"a\x01"
                                 "b\x1b[1m\x7f"
                                 "c\xc2\x85"
                                 "d\xff"
                                 "e\xef\xbf\xbe"
                                 "f"},
                                {});
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    // ESC, DEL, a C1 control and U+FFFE go; a byte that is no UTF-8 shows as U+FFFD.
    EXPECT_EQ(doc.paragraphs[0].runs, (Runs{{"ab[1mcd\xEF\xBF\xBD"
                                             "ef",
                                             0}}));
    EXPECT_EQ(doc.droppedChars, 5);
}

// Widths are in twentieths of a point, 1440 to the inch: 12240 is 8.5 in, 15840 is 11 in, 9360 is
// 6.5 in of text. In the second case, 50 columns at ten to the inch make 7200 of text, leaving
// 9360 - 1440 - 7200 = 720 at the right. A page length under some limit falls back to 15840, the
// left indent stops at 7920 and the right at -1080.
TEST_F(ExportModel, PageGeometryFollowsMarginsAndPageLength) {
    struct Case {
        i64 lm, rm, pl;
        i64 height, indentLeft, indentRight;
    } cases[] = {
        {0, 65, 66, 15840, 0, 0},        // US Letter with one-inch margins: 6.5 in of text
        {10, 60, 72, 17280, 1440, 720},  // 12 in at six lines to the inch
        {0, 80, 5, 15840, 0, -1080},     // no paper of five lines; wide text into the margin
        {70, 30, 66, 15840, 7920, 0},    // margins crossed: an inch of text remains
        {9999, 9999, 9999, 15840, 7920, -1080},
    };
    for (const Case& c : cases) {
        ExportDoc doc;
        doc.leftMargin = c.lm;
        doc.rightMargin = c.rm;
        doc.pageLength = c.pl;
        const PageGeometry g = pageGeometry(doc);
        EXPECT_EQ(g.width, 12240);
        EXPECT_EQ(g.height, c.height) << c.pl;
        EXPECT_EQ(g.indentLeft, c.indentLeft) << c.lm << " " << c.rm;
        EXPECT_EQ(g.indentRight, c.indentRight) << c.lm << " " << c.rm;
        // Whatever the settings, at least an inch (1440) of text width remains: the last case
        // gives 9360 - 7920 + 1080 = 2520.
        EXPECT_GE(9360 - g.indentLeft - g.indentRight, 1440);
    }
}

}  // namespace

namespace {

// Between margins 0 and 65, "Mu nu xi." (9 characters) is centred by (65 - 9) / 2 = 28 spaces. The
// 10-character line's (65 - 10) / 2 = 27.5 is accepted with 27, and 4 spaces or none are not
// centred.
TEST_F(ExportModel, CentredLinesAndThePartsOfHeaderAndFooter) {
    // Centred between margins 0 and 65 the way the centring command leaves it, and not.
    const std::pair<std::string, bool> lines[] = {
        {std::string(28, ' ') + "Mu nu xi.", true},
        {std::string(27, ' ') + "Mu nu xi!!", true},
        {std::string(4, ' ') + "Mu nu xi.", false},
        {"Mu nu xi.", false},
    };
    for (const auto& [line, centred] : lines) {
        loadDocument({line});
        const ExportDoc doc = buildExportDoc();
        ASSERT_EQ(doc.paragraphs.size(), 1u) << line;
        EXPECT_EQ(doc.paragraphs[0].centred, centred) << line;
    }
    // A centred-looking line that is part of a longer paragraph is not a centred line.
    loadDocument({std::string(28, ' ') + "Mu nu xi.", "and more text"}, {false, true});
    EXPECT_FALSE(buildExportDoc().paragraphs.at(0).centred);

    // Gaps of two or more blanks split header and footer into tab-separated parts, single spaces
    // stay inside a part, and blanks at the ends are trimmed: " Page #  of  2 " gives "Page
    // #\tof\t2".
    loadDocument({".he Northwind Ltd.        Confidential", ".fo  Page #  of  2 ", "x"});
    const ExportDoc doc = buildExportDoc();
    EXPECT_EQ(doc.header, "Northwind Ltd.\tConfidential");
    EXPECT_EQ(doc.footer, "Page #\tof\t2");

    // withoutPageNumber removes the # together with an adjoining word "page" in either case and
    // the separators around it, so "- # -" leaves nothing and text without a # is unchanged.
    const std::pair<const char*, const char*> pageless[] = {
        {"Spring report - page #", "Spring report"},
        {"Page # of the report", "of the report"},
        {"Northwind\t#", "Northwind"},
        {"#\tConfidential", "Confidential"},
        {"- # -", ""},
        {"No number here", "No number here"},
    };
    for (const auto& [text, want] : pageless) EXPECT_EQ(withoutPageNumber(text), want) << text;
}

}  // namespace
