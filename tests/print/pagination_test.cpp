/*
 * Checks the printed layout: paginate gives the document rows where pages start, buildPaginated
 * the printed lines for print or for screen (header, body, footnotes, page number, form feeds or a
 * rule), and buildPaginatedStyled the same rows with print controls kept. The dot commands are
 * applied first, so results follow the globals they set, starting from fresh ones for each test.
 * Index and contents sections, long-line wrapping, the helpers for reference lines, centring,
 * page-number substitution and page lookup, and gotoPage are checked as well.
 */
#include "print/pagination.h"

#include <gtest/gtest.h>

#include "print/dot_commands.h"
#include "support/document_support.h"

namespace {

using Lines = std::vector<std::string>;

class Pagination : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }
    static Lines numbered(int n, const std::string& stem = "line ") {
        Lines lines;
        for (int i = 1; i <= n; ++i) lines.push_back(stem + std::to_string(i));
        return lines;
    }
    // Loads doc, applies its dot commands and builds; the globals keep the result, so paginate()
    // can be called afterwards.
    static Lines build(Lines doc, bool forScreen = false) {
        loadDocument(std::move(doc));
        applyDotCommands();
        return buildPaginated(forScreen);
    }
};

// Twenty box-drawing characters: the rule set above footnotes.
const std::string kRule20 = [] {
    std::string s;
    for (int i = 0; i < 20; ++i) s += "─";
    return s;
}();

TEST_F(Pagination, PlainDocumentBreaksEvery55LinesWithCentredNumbers) {
    const Lines out = build(numbered(120));
    // The default page length 66, less top margin 3 and bottom margin 8, leaves 55 body lines, so
    // 120 lines start pages at rows 0, 55 and 110.
    EXPECT_EQ(paginate(), (std::vector<i64>{0, 55, 110}));
    // Page 1: 55 lines, empty line, number; form feed; and so on, no form feed after the last.
    ASSERT_EQ(out.size(), 55u + 2 + 1 + 55 + 2 + 1 + 10 + 2);
    EXPECT_EQ(out[54], "line 55");
    EXPECT_EQ(out[55], "");
    // Centred in the default right margin of 65: (65 - 1) / 2 = 32 spaces, then the number.
    EXPECT_EQ(out[56], std::string(32, ' ') + "1");
    EXPECT_EQ(out[57], "\f");
    EXPECT_EQ(out[58], "line 56");
    EXPECT_EQ(out.back(), std::string(32, ' ') + "3");
}

TEST_F(Pagination, PageStartsForBreakCommands) {
    struct Case {
        const char* name;
        Lines doc;
        std::vector<i64> starts;
    };
    // With 50 lines on a 55-line page only 5 remain, fewer than the 10 asked by .cp, so "next" at
    // row 51 starts a page; with 40 lines, 15 remain.
    Lines cp50 = numbered(50), cp40 = numbered(40);
    cp50.insert(cp50.end(), {".cp 10", "next"});
    cp40.insert(cp40.end(), {".cp 10", "next"});
    // At double spacing 27 lines take 54 of 55 rows and a 28th would need 56, so row 28 starts
    // page 2 (row 0 is ".ls 2").
    Lines spaced = numbered(30);
    spaced.insert(spaced.begin(), ".ls 2");
    const Case cases[] = {
        {".cp with 50 lines on the page breaks", cp50, {0, 51}},
        {".cp with 40 lines on the page does not", cp40, {0}},
        {".pa as the last line adds no page", {"a", ".pa"}, {0}},
        {".pa followed by blank lines adds a page of them", {"a", ".pa", "", "  "}, {0, 2}},
        {".pa in the middle", {"a", ".pa", "b"}, {0, 2}},
        {"double spacing fills a page with 27 lines", spaced, {0, 28}},
        {"a .cp right after .pa makes no empty page", {"a", ".cp 99", ".pa", "b"}, {0, 3}},
        {"lines taller than a page make no empty first page", {".ls 60", "a", "b"}, {0, 2}},
        {".cp before any text makes no empty page", {".cp 99", "a"}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetGlobals();
        loadDocument(c.doc);
        applyDotCommands();
        EXPECT_EQ(paginate(), c.starts);
    }
}

TEST_F(Pagination, HeaderFootnoteAndPageNumberOfTheFirstPage) {
    Lines doc = {".he Report #", "First line", ".fn See the appendix.",
                 "Second line",  ".pa",        "more"};
    // The # in the header becomes the page number; the marker [1] is added to the line before .fn,
    // and the note goes below the rule, above the blank line and the page number.
    const Lines out = build(doc);
    const Lines page1 = {"Report 1",
                         "",
                         "First line[1]",
                         "Second line",
                         kRule20,
                         "[1] See the appendix.",
                         "",
                         std::string(32, ' ') + "1",
                         "\f"};
    ASSERT_GE(out.size(), page1.size());
    EXPECT_EQ(Lines(out.begin(), out.begin() + static_cast<long>(page1.size())), page1);
    // Page 2 begins right after the form feed at index 8, with its own header.
    EXPECT_EQ(out[9], "Report 2");
}

TEST_F(Pagination, FootnotesOnAPageWithNoBodyShareOneLine) {
    const Lines out = build({".fn one", ".fn two", "text"});
    // With no body line before them, both markers share a line of their own at the top.
    EXPECT_EQ(out[0], "[1][2]");
    EXPECT_EQ(out[1], "text");
    EXPECT_EQ(out[2], kRule20);
    EXPECT_EQ(out[3], "[1] one");
    EXPECT_EQ(out[4], "[2] two");
}

TEST_F(Pagination, IndexListsPagesOnceSortedIgnoringCase) {
    // Pages of 5 body lines: page breaks put the entries on pages 2, 2 and 5.
    Lines doc = {".pl 16",    "p1",        ".pa",       ".ix Apple", "p2",    ".ix Apple",
                 ".ix apple", ".ix  Zed ", ".ix ",      ".pa",       "p3",    ".pa",
                 "p4",        ".pa",       ".ix Apple", "p5",        ".index"};
    const Lines out = build(doc);
    // The heading is INDEX after (65 - 5) / 2 = 30 spaces. Entries are trimmed, an empty .ix is
    // dropped, each page is listed once, and names differing only in case are listed apart but
    // sorted together. Each entry is padded with dots to 45 columns, e.g. 8 + 33 + 4 for "Apple"
    // with pages 2 5.
    const auto at = std::find(out.begin(), out.end(), std::string(30, ' ') + "INDEX");
    ASSERT_NE(at, out.end());
    EXPECT_EQ(*(at - 1), "");
    EXPECT_EQ(*(at + 1), "  Apple " + std::string(33, '.') + " 2 5");
    EXPECT_EQ(*(at + 2), "  apple " + std::string(35, '.') + " 2");
    EXPECT_EQ(*(at + 3), "  Zed " + std::string(37, '.') + " 2");
    EXPECT_EQ(*(at + 4), "");  // then the footer of page 5
}

TEST_F(Pagination, ContentsInDocumentOrderWithTheirPages) {
    const Lines out = build({"  .toc  ", ".tc Zebra", "a", ".pa", ".tc Aardvark", "b"});
    EXPECT_EQ(out[0], "");
    // An indented ".toc" counts too; the heading gets (65 - 17) / 2 = 24 spaces, and entries keep
    // document order, not sorted.
    EXPECT_EQ(out[1], std::string(24, ' ') + "TABLE OF CONTENTS");
    EXPECT_EQ(out[2], "  Zebra " + std::string(35, '.') + " 1");
    EXPECT_EQ(out[3], "  Aardvark " + std::string(32, '.') + " 2");
    EXPECT_EQ(out[4], "a");
}

TEST_F(Pagination, ReferenceLinesAndCentring) {
    // refLine pads with dots to 45 columns, but a name too long for that still gets two dots.
    EXPECT_EQ(refLine("x", "1").size(), 45u);
    EXPECT_EQ(refLine(std::string(50, 'x'), "12"), "  " + std::string(50, 'x') + " .. 12");
    EXPECT_EQ(centerText("INDEX", 5), "INDEX");
    EXPECT_EQ(centerText("TABLE OF CONTENTS", 17), "TABLE OF CONTENTS");
    // centerText adds (7 - 2) / 2 = 2 spaces in front and none after, and none when the text fills
    // the width.
    EXPECT_EQ(centerText("ab", 7), "  ab");
    EXPECT_EQ(subPageNum("Page # of #", 3), "Page 3 of 3");
    // pageOfLine gives the 1-based page whose start is at or before the row, and the last page for
    // rows past the end.
    EXPECT_EQ(pageOfLine(0, {0, 5, 9}), 1);
    EXPECT_EQ(pageOfLine(5, {0, 5, 9}), 2);
    EXPECT_EQ(pageOfLine(100, {0, 5, 9}), 3);
}

TEST_F(Pagination, HeaderFooterOffsetSpacingAndScreenRule) {
    Lines doc = {".he Page # of the report", ".fo -#-", ".po 4", ".ls 2", "x", ".pa", "y"};
    const Lines out = build(doc, true);
    // On screen a page shows its header, a blank line, the body with a blank after each line for
    // .ls 2, a blank and the footer in place of the number, and a rule naming the next page where
    // print has a form feed; every line, blank ones too, gets the 4-space offset.
    const Lines want = {"    Page 1 of the report",
                        "    ",
                        "    x",
                        "    ",
                        "    ",
                        "    -1-",
                        "    " +
                            [] {
                                std::string s;
                                for (int i = 0; i < 24; ++i) s += "─";
                                s += " page 2 ";
                                for (int i = 0; i < 12; ++i) s += "─";
                                return s;
                            }(),
                        "    Page 2 of the report"};
    ASSERT_GE(out.size(), want.size());
    EXPECT_EQ(Lines(out.begin(), out.begin() + static_cast<long>(want.size())), want);
    // Form feeds never get the page offset.
    const Lines printed = build(doc, false);
    EXPECT_EQ(printed[6], "\f");
}

TEST_F(Pagination, NoNumbersWithOpAndPrintControlsStripped) {
    const Lines out = build({".op",
                             "a\x02"
                             "b\x13"
                             "c"});
    // With .op there is no page-number footer, and the control bytes are removed, leaving the body
    // line alone.
    EXPECT_EQ(out, (Lines{"abc"}));
}

// Cut at the page edge, the rest of a long line would never be printed: it is wrapped at the
// right margin whatever the wrap mode.
TEST_F(Pagination, LinesWiderThanTheMarginPrintInRowsInEveryMode) {
    for (const char* mode : {"soft", "hard", "off"}) {
        SCOPED_TRACE(mode);
        gWrapMode = mode;
        // A .pl of 13 leaves 13 - 3 - 8 = 2 body rows; the first line wraps into two rows at
        // margin 10 and fills the page.
        const Lines out = build({".rm 10", ".op", ".pl 13", "aaaa bbbb cccc", "dd"});
        EXPECT_EQ(out, (Lines{"aaaa bbbb ", "cccc", "\f", "dd"}));
        // A two-row line and a one-row line in a body of two rows: the short one starts page 2.
        EXPECT_EQ(paginate(), (std::vector<i64>{0, 4}));
    }
}

// The PDF's rows keep the print controls. They print as nothing, so they must not move a break:
// the styled rows are the plain printout's with the controls put back, and a control before a
// row's first word starts that row, where its style is drawn.
TEST_F(Pagination, PrintControlsTakeNoRoomWhenALineIsCutIntoRows) {
    build({".rm 10", ".op",
           "aaaa \x02"
           "bbbb\x02 \x19"
           "cc\x19 dd"});
    // Without the controls "aaaa bbbb " is exactly 10 columns, so the controls in it must take no
    // room or the cut would move.
    EXPECT_EQ(buildPaginated(false), (Lines{"aaaa bbbb ", "cc dd"}));
    EXPECT_EQ(buildPaginatedStyled(), (Lines{"aaaa \x02"
                                             "bbbb\x02 ",
                                             "\x19"
                                             "cc\x19 dd"}));
}

TEST_F(Pagination, GotoPageHoldsThePageInRange) {
    Lines doc = numbered(120);
    loadDocument(doc, {}, 7, 3);
    struct Case {
        i64 page, row;
        const char* message;
    } cases[] = {{2, 55, "Page 2 of 3"}, {0, 0, "Page 1 of 3"}, {99, 110, "Page 3 of 3"}};
    // Page 2 starts at row 55; page 0 is held to page 1 and 99 to the last page, 3, and the cursor
    // goes to column 0 of the page's first row.
    for (const Case& c : cases) {
        gotoPage(c.page);
        EXPECT_EQ(gRow, c.row);
        EXPECT_EQ(gCol, 0);
        EXPECT_EQ(gMessage, c.message);
    }
}

}  // namespace
