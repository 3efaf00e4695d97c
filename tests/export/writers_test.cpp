// The four writers on documents built for the purpose: hostile text stays text in every format,
// Markdown reads back as the runs it was written from, and the office formats carry footnotes,
// the page-number field and the paragraph settings where their readers look for them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/buffer.h"
#include "export/docx_writer.h"
#include "export/export_model.h"
#include "export/html_writer.h"
#include "export/markdown_writer.h"
#include "export/odt_writer.h"
#include "export/xml_text.h"
#include "files/markdown_import.h"
#include "support/document_support.h"
#include "support/export_printing.h"
#include "support/print_controls.h"

namespace {

using Lines = std::vector<std::string>;
using Runs = std::vector<TextRun>;

// The same one- to three-letter attribute names as in the model tests, for short expected runs.
constexpr unsigned B = kAttrBold, I = kAttrItalic, U = kAttrUnderline, S = kAttrStrike,
                   SUP = kAttrSuper, SUB = kAttrSub;

// Text that means something in one markup language or another.
const char* const kHostile[] = {
    "</text:p><text:p>injected",
    "</w:t></w:r><w:r><w:t>injected",
    "<script>alert(\"x\")</script> & 'q' &amp;",
    "*not emphasis* **nor this** _or_ __this__",
    "# not a heading",
    "- not a list",
    "+ nor this",
    "1. not a list either",
    "12) nor this",
    "> not a quote",
    "[not a link](http://example.com) ![nor an image](x.png)",
    "<http://example.com> <b>not bold</b>",
    "`not code` ~~not struck~~ ^not super^ ~not sub~",
    "a\\b\\*c line ending in a backslash\\",
    "| not | a | table |",
    "---",
    "***",
    "=====",
    "[^1] [x]: http://not-a-definition",
    "&copy; &#65; &#x42;",
};

// Finds a package entry by name by a linear search; a missing entry records a test failure and
// returns an empty string, so later find checks fail instead of crashing.
std::string fileOf(const std::vector<ZipEntry>& parts, const std::string& name) {
    for (const ZipEntry& e : parts)
        if (e.name == name) return e.bytes;
    ADD_FAILURE() << "no part " << name;
    return "";
}

// The search resumes one byte past each match, so overlapping matches count: "aa" occurs 3 times
// in "aaaa".
size_t count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// A document of one paragraph per text, each of them as plain runs.
ExportDoc docOfTexts(const std::vector<std::string>& texts) {
    // Each paragraph is a single plain run with no notes and both flags false; the title is set
    // because the HTML writer puts one out.
    ExportDoc doc;
    doc.title = "t";
    for (const std::string& t : texts) doc.paragraphs.push_back({{{t, 0}}, {}, false, false});
    return doc;
}

class ExportWriters : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }
};

TEST_F(ExportWriters, HostileTextStaysTextInEveryFormat) {
    std::vector<std::string> texts(std::begin(kHostile), std::end(kHostile));
    ExportDoc doc = docOfTexts(texts);
    doc.footnotes = {"</text:note>\"<"};
    doc.paragraphs[0].notes = {0};
    doc.header = "<header> & #";
    doc.title = "</title><script>";

    const std::string html = htmlDocument(doc);
    // One <p> per text shows no hostile text opened or closed a paragraph; the header appears as
    // the single "parts" paragraph, and no "<script" or "<b>" survives unescaped.
    EXPECT_EQ(count(html, "<p>"), texts.size());
    EXPECT_EQ(count(html, "<p class=\"parts\">"), 1u);  // the header's
    EXPECT_EQ(count(html, "<script"), 0u);
    EXPECT_EQ(count(html, "<b>"), 0u);
    // The existing "&amp;" is escaped again to "&amp;amp;", and both kinds of quote are escaped.
    EXPECT_NE(html.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;q&#39; "
                        "&amp;amp;"),
              std::string::npos);
    EXPECT_NE(html.find("<title>&lt;/title&gt;&lt;script&gt;</title>"), std::string::npos);

    const std::string content = fileOf(odtParts(doc), "content.xml");
    // The note's body is one more text:p, and exactly one text:note exists, so the note text did
    // not end the note early.
    EXPECT_EQ(count(content, "<text:p "), texts.size() + 1);  // one more inside the note
    EXPECT_EQ(count(content, "<text:note "), 1u);
    EXPECT_NE(content.find("&lt;/text:p&gt;&lt;text:p&gt;injected"), std::string::npos);

    const std::string document = fileOf(docxParts(doc), "word/document.xml");
    // DOCX keeps footnotes in their own part, so word/document.xml holds exactly one w:p per text.
    EXPECT_EQ(count(document, "<w:p>"), texts.size());
    EXPECT_NE(document.find("&lt;/w:t&gt;&lt;/w:r&gt;"), std::string::npos);

    // Markdown: each paragraph reads back as exactly its text, unformatted.
    for (const std::string& t : texts) {
        // With plain false the text is escaped for Markdown; reading the paragraph back must give
        // the original characters with no formatting.
        const std::string md = markdownParagraph({{t, 0}}, false);
        EXPECT_EQ(markdownParagraphText(md), t) << md;
    }
    // Read back in, nothing became a dot command but the footnote.
    Lines dotLines;
    // The whole document is read back through the Markdown importer; only lines starting with '.'
    // are collected.
    for (const std::string& line : markdownToLines(markdownDocument(doc)).lines)
        if (line.starts_with('.')) dotLines.push_back(line);
    EXPECT_EQ(dotLines, (Lines{".fn </text:note>\"<"}));
}

TEST_F(ExportWriters, MarkupEscapingCoversQuotesAndControlBytes) {
    // \x01 and \x1f are removed while the tab stays; <, >, &, " and ' become entities.
    EXPECT_EQ(escapeMarkup("a<b>&\"c\"'d'\x01\x1f\te"),
              "a&lt;b&gt;&amp;&quot;c&quot;&#39;d&#39;\te");
    // Rejected: C0 controls other than tab, DEL, the C1 range, a surrogate, U+FFFE and U+FFFF, and
    // anything past U+10FFFF; tab, space, no-break space, U+FFFD and the astral planes up to
    // U+10FFFF are allowed.
    for (const int32_t cp : {0x01, 0x1B, 0x7F, 0x85, 0x9F, 0xD800, 0xFFFE, 0xFFFF, 0x110000})
        EXPECT_FALSE(allowedInMarkup(cp)) << cp;
    for (const int32_t cp : {0x09, 0x20, 0xA0, 0xFFFD, 0x10000, 0x10FFFF})
        EXPECT_TRUE(allowedInMarkup(cp)) << cp;
}

TEST_F(ExportWriters, MarkdownRoundTripKeepsTheFormattingTheModelCarries) {
    const std::vector<Runs> cases = {
        {{"plain ", 0}, {"bold", B}, {" and ", 0}, {"italic", I}, {" text", 0}},
        {{"a", B}, {"b", B | I}, {"c", I}},  // nested toggles
        {{"x", I}, {"y", B}},                // delimiters that would touch
        {{"bold at the edge", B}, {" then plain", 0}},
        {{"\"quoted\"", B}, {"word", 0}, {"!", I}},  // punctuation next to a delimiter
        {{"under", U}, {" ", 0}, {"struck", S}, {" H", 0}, {"2", SUB}, {"O x", 0}, {"2", SUP}},
        {{"all", B | I | U | S | SUP}},
        {{"mid", 0}, {"word", B}, {"bold", 0}},
        {{"*stars* inside", B}, {" ", 0}, {"_under_", I}},
        {{"1. bold number", B}},
    };
    // Each list of runs must come back identical through paragraphRuns, so run boundaries such as
    // "mid|word|bold" inside a word survive the trip.
    for (const Runs& runs : cases) {
        const std::string md = markdownParagraph(runs, false);
        // The count of dropped characters is not checked here.
        i64 dropped = 0;
        EXPECT_EQ(paragraphRuns({markdownParagraphText(md)}, false, dropped), runs) << md;
    }
    // Common cases use Markdown's own marks, not the HTML tags kept for the hard ones.
    EXPECT_EQ(markdownParagraph(cases[0], false), "plain **bold** and *italic* text");
    EXPECT_EQ(markdownParagraph({{"gone", S}}, false), "~~gone~~");

    // Through a whole document and back into document lines and again into runs.
    loadDocument({withControls("A {bold{, }{both}{, a |struck| end."), "", ".pa",
                  withControls("Second _page_."), ".fn The note."},
                 {});
    const ExportDoc doc = buildExportDoc();
    const ImportedLines back = markdownToLines(markdownDocument(doc));
    loadDocument(back.lines, back.hard);
    const ExportDoc again = buildExportDoc();
    ASSERT_EQ(again.paragraphs.size(), doc.paragraphs.size());
    for (size_t k = 0; k < doc.paragraphs.size(); ++k) {
        EXPECT_EQ(again.paragraphs[k].runs, doc.paragraphs[k].runs) << k;
        EXPECT_EQ(again.paragraphs[k].pageBreakBefore, doc.paragraphs[k].pageBreakBefore) << k;
        EXPECT_EQ(again.paragraphs[k].notes, doc.paragraphs[k].notes) << k;
    }
    EXPECT_EQ(again.footnotes, doc.footnotes);
}

// Markdown to document to Markdown: a table comes back as a pipe table with its alignment, a code
// block as a fence around the same lines; read in again, both give the same lines.
TEST_F(ExportWriters, MarkdownRoundTripKeepsTablesAndCode) {
    // The delimiter row aligns the columns left, centre and right; one cell holds an escaped pipe
    // and another bold text; the fence is tagged "sh".
    const ImportedLines first = markdownToLines(
        "Intro.\n\n"
        "| Item | Qty | Note |\n"
        "|:-----|:---:|-----:|\n"
        "| 李雷 | 10 | a \\| b |\n"
        "| pen | 1 | **x** |\n\n"
        "```sh\n"
        "if true; then\n"
        "    echo \"``\"\n"
        "\n"
        "fi\n"
        "```\n\n"
        "End.\n");
    loadDocument(first.lines, first.hard);
    const std::string md = markdownDocument(buildExportDoc());
    // The left-aligned column is written as a plain "---", the escaped pipe and the bold cell stay
    // as they were, and the fence loses its "sh" tag; the second import still gives the same lines
    // and hard flags.
    EXPECT_EQ(md,
              "Intro.\n\n"
              "| Item | Qty | Note |\n"
              "| --- | :---: | ---: |\n"
              "| 李雷 | 10 | a \\| b |\n"
              "| pen | 1 | **x** |\n\n"
              "```\n"
              "if true; then\n"
              "    echo \"``\"\n"
              "\n"
              "fi\n"
              "```\n\n"
              "End.\n");
    const ImportedLines again = markdownToLines(md);
    EXPECT_EQ(again.lines, first.lines);
    EXPECT_EQ(again.hard, first.hard);

    // A note after code keeps its mark, after the fence.
    loadDocument({"  x = 1", ".fn The note."}, {kHardCodeLine, 1});
    EXPECT_EQ(markdownDocument(buildExportDoc()), "```\n  x = 1\n```\n\n[^1]\n\n[^1]: The note.\n");
}

TEST_F(ExportWriters, PlainTextKeepsItsBlanksInMarkdownAndOdt) {
    const Runs runs = {{"  two  spaces\t", 0}};
    // With plain true only the blanks at the paragraph's edges become character references: two
    // leading spaces as &#32; and the final tab as &#9;, while the inner two spaces stay literal.
    const std::string md = markdownParagraph(runs, true);
    EXPECT_EQ(md, "&#32;&#32;two  spaces&#9;");

    ExportDoc doc = docOfTexts({"  a   b"});
    doc.plain = true;
    const std::string content = fileOf(odtParts(doc), "content.xml");
    // "  a   b": both leading spaces become text:s with c="2"; of the three inner spaces one stays
    // literal after "a" and the other two become text:s with c="2".
    EXPECT_NE(content.find("><text:s text:c=\"2\"/>a <text:s text:c=\"2\"/>b</text:p>"),
              std::string::npos)
        << content;
}

TEST_F(ExportWriters, OfficeFormatsCarryNotesPageFieldsAndParagraphSettings) {
    ExportDoc doc = docOfTexts({"first", "second"});
    doc.paragraphs[0].runs = {{"bold", B}, {" sup", SUP}};
    doc.paragraphs[0].notes = {0};
    doc.paragraphs[1].pageBreakBefore = true;
    doc.paragraphs[1].keepWithNext = true;
    doc.footnotes = {"Note text."};
    doc.header = "Report # of #";
    doc.pageNumberFooter = true;
    doc.leftMargin = 10;
    doc.lineSpacing = 2;

    const std::vector<ZipEntry> odt = odtParts(doc);
    // The mimetype entry comes first and is stored uncompressed, as ODF packages require.
    ASSERT_EQ(odt.front().name, "mimetype");
    EXPECT_TRUE(odt.front().stored);
    const std::string content = fileOf(odt, "content.xml");
    EXPECT_NE(content.find("<text:note-citation>1</text:note-citation><text:note-body><text:p "
                           "text:style-name=\"Footnote\">Note text.</text:p>"),
              std::string::npos);
    // The paragraph with both the page break and keep-with-next gets the single QBreakKeep style.
    EXPECT_NE(content.find("<text:p text:style-name=\"QBreakKeep\">second</text:p>"),
              std::string::npos);
    EXPECT_NE(content.find("fo:font-weight=\"bold\""), std::string::npos);
    // The superscript run is raised with a 58% text size.
    EXPECT_NE(content.find("style:text-position=\"super 58%\""), std::string::npos);
    const std::string styles = fileOf(odt, "styles.xml");
    EXPECT_EQ(count(styles, "<text:page-number"), 3u);  // two in the header, one in the footer
    // leftMargin 10 gives 1.0000in, ten columns to the inch; lineSpacing 2 gives 200%.
    EXPECT_NE(styles.find("fo:margin-left=\"1.0000in\""), std::string::npos);
    EXPECT_NE(styles.find("fo:line-height=\"200%\""), std::string::npos);

    const std::vector<ZipEntry> docx = docxParts(doc);
    const std::string document = fileOf(docx, "word/document.xml");
    // Bold is written both as w:b and as w:bCs, and the text keeps its spaces with
    // xml:space="preserve".
    EXPECT_NE(document.find("<w:rPr><w:b/><w:bCs/></w:rPr><w:t xml:space=\"preserve\">bold</w:t>"),
              std::string::npos);
    EXPECT_NE(document.find("<w:footnoteReference w:id=\"1\"/>"), std::string::npos);
    EXPECT_NE(document.find("<w:pPr><w:keepNext/><w:pageBreakBefore/></w:pPr>"), std::string::npos);
    EXPECT_NE(fileOf(docx, "word/footnotes.xml").find("Note text."), std::string::npos);
    // Each # in "Report # of #" becomes a PAGE field, two in the header; pageNumberFooter adds the
    // one in the footer.
    EXPECT_EQ(count(fileOf(docx, "word/header1.xml"), "w:instr=\" PAGE \""), 2u);
    EXPECT_EQ(count(fileOf(docx, "word/footer1.xml"), "w:instr=\" PAGE \""), 1u);
    const std::string styles2 = fileOf(docx, "word/styles.xml");
    EXPECT_NE(styles2.find("<w:spacing w:after=\"240\" w:line=\"480\" w:lineRule=\"auto\"/><w:ind "
                           "w:left=\"1440\""),
              std::string::npos);
}

// Random documents of text, controls, stray bytes and dot lines: every format comes out with no
// byte that its readers would refuse.
TEST_F(ExportWriters, RandomDocumentsGiveCleanOutputInEveryFormat) {
    // A fixed seed makes every round, and any failure, repeat exactly.
    std::mt19937 rng(17);
    // The alphabet mixes markup characters, several C0 control bytes, ESC, DEL, the two bytes of
    // U+0085 and the invalid byte \xff.
    const std::string alphabet =
        "ab <>&\"'*_#.-\t\x02\x04\x13\x14\x16\x18\x19\x01\x1b\x7f\xc2\x85\xff";
    const char* const kDotLines[] = {".pa",    ".cp 2", ".fn note <&>", ".he h#", ".fo f#",
                                     ".rm 40", ""};
    for (int round = 0; round < 60; ++round) {
        Lines lines;
        // Up to 29 lines per document, about a quarter of them dot lines (the empty string among
        // them gives blank lines), the rest up to 39 random characters.
        for (int n = static_cast<int>(rng() % 30); n > 0; --n) {
            if (rng() % 4 == 0) {
                lines.push_back(kDotLines[rng() % std::size(kDotLines)]);
                continue;
            }
            std::string line(rng() % 40, ' ');
            for (char& c : line) c = alphabet[rng() % alphabet.size()];
            lines.push_back(line);
        }
        // A round that drew no lines still loads one blank line, so there is always a document to
        // export.
        if (lines.empty()) lines.push_back("");
        HardFlags hard(lines.size());
        for (auto& h : hard) h = rng() % 2;
        loadDocument(lines, hard);
        const ExportDoc doc = buildExportDoc();
        std::vector<std::string> outputs = {htmlDocument(doc), markdownDocument(doc)};
        // Every package entry is checked by its own bytes, mimetype and XML parts alike.
        for (const ZipEntry& e : odtParts(doc)) outputs.push_back(e.bytes);
        for (const ZipEntry& e : docxParts(doc)) outputs.push_back(e.bytes);
        for (const std::string& out : outputs) {
            for (const char c : out) {
                const auto b = static_cast<unsigned char>(c);
                // Allowed are tab, newline and any byte from 0x20 up, which lets UTF-8 bytes above
                // 0x7F through; DEL is rejected on the next line.
                ASSERT_TRUE(b >= 0x20 || c == '\t' || c == '\n') << static_cast<int>(b);
                ASSERT_NE(b, 0x7F);
            }
        }
    }
}

}  // namespace
