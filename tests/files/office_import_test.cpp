/*
 * Checks the office import: DOCX, ODT and HTML bytes become wrapped document lines with print
 * controls, each line flagged as a hard or soft end. The DOCX and ODT fixtures are zip archives
 * built in memory by the helpers below, and expectCases runs a converter over a table of cases.
 * The later tests go through importDocumentFile, which works on the editor's globals (document,
 * file name, modified flag, message, encoding, undo). SetUp resets those globals before each test,
 * so each test's expectations rest on a 30-column ragged right margin. The last tests send the
 * shipped examples through export and back, and through LibreOffice when it is installed.
 */
#include "files/office_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/buffer.h"
#include "export/export_file.h"
#include "files/document_files.h"
#include "platform/process.h"
#include "platform/zip.h"
#include "files/opening_menu.h"
#include "input/keys.h"
#include "support/document_support.h"
#include "support/key_support.h"
#include "support/print_controls.h"
#include "support/scratch_dir.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using Flags = std::vector<unsigned char>;

// The no-break space as UTF-8 bytes, used where a case expects wrapping to treat the words on
// either side of it as one word.
const std::string kNbsp = "\xC2\xA0";

// A build failure is recorded by EXPECT_TRUE, but the test goes on with whatever archive bytes
// were produced.
std::string zipOf(const std::vector<ZipEntry>& entries) {
    std::string archive;
    EXPECT_TRUE(buildZip(entries, archive));
    return archive;
}

// --- DOCX fixtures ----------------------------------------------------------------------------

const std::string kWNs =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Wraps inner in a root element named w:root that declares both WordprocessingML namespaces, so
// the parts that use r:id references parse.
std::string wPart(const std::string& root, const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:" + root + kWNs + ">" + inner +
           "</w:" + root + ">";
}

// A run carries an rPr block only when props is given; xml:space="preserve" keeps leading and
// trailing spaces such as " and " in the run text.
std::string run(const std::string& text, const std::string& props = "") {
    return "<w:r>" + (props.empty() ? "" : "<w:rPr>" + props + "</w:rPr>") +
           "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// Paragraph properties such as style, alignment, numbering or a page break come in through props,
// which sits before the runs as pPr must.
std::string para(const std::string& runs, const std::string& props = "") {
    return "<w:p>" + (props.empty() ? "" : "<w:pPr>" + props + "</w:pPr>") + runs + "</w:p>";
}

// parts is taken by value so that word/document.xml can be appended after any extra parts the
// caller supplies, such as styles, numbering or relationships.
std::string docx(const std::string& body, std::vector<ZipEntry> parts = {}) {
    parts.push_back(
        {"word/document.xml", wPart("document", "<w:body>" + body + "</w:body>"), false});
    return zipOf(parts);
}

// --- ODT fixtures -----------------------------------------------------------------------------

const std::string kOdfNs =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"";

// Automatic styles go inside content.xml, so the span, paragraph and list styles named by a case
// resolve within the same part as the text.
std::string odtContent(const std::string& body, const std::string& automatic) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content" + kOdfNs +
           " office:version=\"1.3\"><office:automatic-styles>" + automatic +
           "</office:automatic-styles><office:body><office:text>" + body +
           "</office:text></office:body></office:document-content>";
}

// masterPage holds the inner XML of the "Standard" master page, which is where a case puts its
// header and footer.
std::string odt(const std::string& body, const std::string& automatic = "",
                const std::string& masterPage = "") {
    // The mimetype entry comes first, as ODF packages place it, and it is the only entry built
    // with the third ZipEntry field set.
    std::vector<ZipEntry> parts = {
        {"mimetype", "application/vnd.oasis.opendocument.text", true},
        {"META-INF/manifest.xml",
         "<?xml version=\"1.0\"?><manifest:manifest "
         "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
         "manifest:version=\"1.3\"><manifest:file-entry manifest:full-path=\"/\" "
         "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/><manifest:file-entry "
         "manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
         "</manifest:manifest>",
         false},
        {"content.xml", odtContent(body, automatic), false}};
    // styles.xml is written only when there is a master page to hold, so most fixtures are made of
    // the mimetype, the manifest and content.xml alone.
    if (!masterPage.empty())
        parts.push_back({"styles.xml",
                         "<?xml version=\"1.0\"?><office:document-styles" + kOdfNs +
                             "><office:master-styles><style:master-page style:name=\"Standard\">" +
                             masterPage +
                             "</style:master-page></office:master-styles></office:document-styles>",
                         false});
    return zipOf(parts);
}

// Builds an ODF text-family style whose text-properties carry the raw attribute string props,
// which the span cases then name.
std::string textStyle(const std::string& name, const std::string& props) {
    return "<style:style style:name=\"" + name +
           "\" style:family=\"text\"><style:text-properties " + props + "/></style:style>";
}

std::string paraStyle(const std::string& name, const std::string& props) {
    return "<style:style style:name=\"" + name +
           "\" style:family=\"paragraph\"><style:paragraph-properties " + props +
           "/></style:style>";
}

// One conversion case: a name for the trace, the input bytes, the expected lines and, optionally,
// the expected hard-end flags.
struct Case {
    const char* name;
    std::string bytes;
    Lines lines;  // print controls written as in print_controls.h
    // One flag per expected line: 1 for a line that ends its paragraph or is forced, 0 for a soft
    // line made by wrapping. An empty list skips the flag check.
    Flags hard;
};

// Expected lines are passed through withControls before they are compared, so that the cases can
// be written in the readable notation. ASSERT_EQ returns from this helper, so a case that reports
// an error also stops the cases after it.
void expectCases(const std::vector<Case>& cases, OfficeImport (*convert)(std::string_view)) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OfficeImport got = convert(c.bytes);
        ASSERT_EQ(got.error, "");
        Lines want;
        for (const std::string& line : c.lines) want.push_back(withControls(line));
        EXPECT_EQ(got.lines.lines, want);
        // Cases that give no flags, such as the heading cases, compare only the text.
        if (!c.hard.empty()) {
            EXPECT_EQ(got.lines.hard, c.hard);
        }
    }
}

// Each test gets a fresh ScratchDir for the files it writes, plus globals that SetUp has reset.
class OfficeImportTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        gJustify = false;  // ragged lines keep the expected texts readable
        // At 30 columns the wrapping example breaks as follows: "One two three four five six" is
        // 27 characters, and adding " seven" would make it 33.
        gRightMargin = 30;
    }
    ScratchDir dir;
};

// Fixture parts for styles, numbering, footnotes, relationships and header and footer are built
// first, and each is added only to the case that needs it.
TEST_F(OfficeImportTest, DocxConstructsBecomeLinesAndControls) {
    const std::string headingStyles =
        wPart("styles",
              "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
              "</w:style><w:style w:type=\"character\" w:styleId=\"Strong\"><w:rPr><w:b/></w:rPr>"
              "</w:style>");
    // Numbering instance 5 points at abstract numbering 3: level 0 is decimal "%1." starting at 1,
    // and level 1 is a bullet.
    const std::string numbering = wPart(
        "numbering",
        "<w:abstractNum w:abstractNumId=\"3\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
        "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl><w:lvl w:ilvl=\"1\">"
        "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xEF\x82\xB7\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"3\"/></w:num>");
    // A list item names its level and numbering instance 5. After the nested item, the second
    // level-0 item is expected as "2.", so the count at level 0 carries on past the nested item.
    const auto item = [](int level, const std::string& text) {
        return para(run(text), "<w:numPr><w:ilvl w:val=\"" + std::to_string(level) +
                                   "\"/><w:numId w:val=\"5\"/></w:numPr>");
    };
    const auto cell = [](const std::string& text) {
        return "<w:tc>" + para(run(text)) + "</w:tc>";
    };
    // The footnote with id -1 is a separator and has no matching reference. Footnote 1 begins with
    // a footnoteRef run that is not expected in the text, whose expected form is ".fn Two hundred
    // sheets.".
    const std::string footnotes =
        wPart("footnotes",
              "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p>"
              "</w:footnote><w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/></w:r>" +
                  run(" Two hundred sheets.") + "</w:p></w:footnote>");
    const std::string rels =
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"h\" Type=\"x\" Target=\"header1.xml\"/>"
        "<Relationship Id=\"f\" Type=\"x\" Target=\"footer1.xml\"/></Relationships>";
    // The header uses a simple PAGE field and the footer uses a complex begin/separate/end field.
    // Both are expected as "#", and the field results "1" and "7" are dropped.
    const std::string header = wPart(
        "hdr",
        para(run("Report ") + "<w:fldSimple w:instr=\" PAGE \">" + run("1") + "</w:fldSimple>"));
    // The instrText " PAGE \* ARABIC " carries a format switch, and it must still be read as the
    // page number.
    const std::string footer =
        wPart("ftr", para(run("Page ") +
                          "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>"
                          "<w:instrText> PAGE \\* ARABIC </w:instrText></w:r><w:r><w:fldChar "
                          "w:fldCharType=\"separate\"/></w:r>" +
                          run("7") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"));
    // The section properties link the header and footer to relationship ids "h" and "f", which the
    // rels part maps to header1.xml and footer1.xml.
    const std::string sectPr =
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"h\"/>"
        "<w:footerReference w:type=\"default\" r:id=\"f\"/></w:sectPr>";

    // Centring at margin 30 puts (30-6)/2 = 12 spaces before "Centre", and flush right puts 30-5 =
    // 25 before "Right". Table columns are padded to the widest cell plus two: "Paper" is 5 wide,
    // so "Qty" starts at column 7. Text that would begin with a dot is given one leading space.
    expectCases(
        {
            {"paragraphs wrap, end hard and are kept apart by a blank line",
             docx(para(run("One two three four five six seven eight nine.")) + para(run("Next."))),
             {"One two three four five six", "seven eight nine.", "", "Next."},
             {0, 1, 1, 1}},
            {"run formatting as print controls",
             docx(para(run("bold", "<w:b/>") + run(" and ") +
                       run("both", "<w:i/><w:u w:val=\"single\"/>") + run(" ") +
                       run("x", "<w:strike/>") + run("2", "<w:vertAlign w:val=\"superscript\"/>") +
                       run("3", "<w:vertAlign w:val=\"subscript\"/>") +
                       run("off", "<w:b w:val=\"0\"/>"))),
             {"{bold{ and }_both_} |x|^2^`3`off"},
             {1}},
            {"heading style bold, character style applied",
             docx(para(run("Title"), "<w:pStyle w:val=\"Heading1\"/>") +
                      para("<w:r><w:rPr><w:rStyle w:val=\"Strong\"/></w:rPr><w:t>text</w:t></w:r>"),
                  {{"word/styles.xml", headingStyles, false}}),
             {"{Title{", "", "{text{"},
             {1, 1, 1}},
            {"centred and right-aligned paragraphs",
             docx(para(run("Centre"), "<w:jc w:val=\"center\"/>") +
                  para(run("Right"), "<w:jc w:val=\"right\"/>")),
             {std::string(12, ' ') + "Centre", "", std::string(25, ' ') + "Right"},
             {1, 1, 1}},
            {"page breaks in a run and before a paragraph",
             docx(para(run("a")) + para("<w:r><w:br w:type=\"page\"/></w:r>" + run("b")) +
                  para(run("c"), "<w:pageBreakBefore/>")),
             {"a", ".pa", "b", ".pa", "c"},
             {1, 1, 1, 1, 1}},
            {"line breaks end lines inside the paragraph",
             docx(para(run("one") + "<w:r><w:br/></w:r>" + run("two"))),
             {"one", "two"},
             {1, 1}},
            {"a no-break space holds its words together",
             docx(para(run("aaaa bbbb cccc dddd eeee ffff" + kNbsp + "gggg"))),
             {"aaaa bbbb cccc dddd eeee", "ffff" + kNbsp + "gggg"},
             {0, 1}},
            {"numbered and bulleted items with their markers",
             docx(item(0, "first") + item(1, "inner") + item(0, "second") + para(run("after")),
                  {{"word/numbering.xml", numbering, false}}),
             {"1. first", "    \u2022 inner", "2. second", "", "after"},
             {1, 1, 1, 1, 1}},
            {"table rows as aligned lines",
             docx("<w:tbl><w:tblPr/><w:tr>" + cell("Name") + cell("Qty") + "</w:tr><w:tr>" +
                  cell("Paper") + cell("200") + "</w:tr></w:tbl>" + para(run("after"))),
             {"Name   Qty", "Paper  200", "", "after"},
             {1, 1, 1, 1}},
            {"footnote after its paragraph",
             docx(para(run("Text.") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>"),
                  {{"word/footnotes.xml", footnotes, false}}),
             {"Text.", ".fn Two hundred sheets."},
             {1, 1}},
            {"header and footer with the page number",
             docx(para(run("Body")) + sectPr, {{"word/_rels/document.xml.rels", rels, false},
                                               {"word/header1.xml", header, false},
                                               {"word/footer1.xml", footer, false}}),
             {".he Report #", ".fo Page #", "", "Body"},
             {1, 1, 1, 1}},
            {"text never starts a dot command",
             docx(para(run(".pa is text")) + para(run("..")), {}),
             {" .pa is text", "", " .."},
             {1, 1, 1}},
        },
        docxToLines);
}

// Drawings, comment references and deletions are dropped, and insertions are kept. The leftOut
// text counts what was dropped and names the formatting that had no print control.
TEST_F(OfficeImportTest, DocxNamesWhatItLeftOut) {
    const OfficeImport got = docxToLines(docx(para(
        run("kept") + "<w:r><w:drawing><w:p>" + run("picture text") + "</w:p></w:drawing></w:r>" +
        "<w:r><w:commentReference w:id=\"1\"/></w:r><w:r><w:commentReference w:id=\"2\"/></w:r>" +
        "<w:del><w:r><w:delText>gone</w:delText></w:r></w:del><w:ins>" + run(" new") + "</w:ins>" +
        run(" red", "<w:color w:val=\"FF0000\"/>") +
        run(" lit", "<w:highlight w:val=\"yellow\"/>"))));
    // The text inside the drawing and the deleted "gone" are absent, while " new", " red" and "
    // lit" stay as plain text.
    EXPECT_EQ(got.lines.lines, Lines{"kept new red lit"});
    // The comment and change counts here are 2 comment references and one deletion plus one
    // insertion.
    EXPECT_EQ(got.leftOut,
              "1 image, 2 comments and 2 tracked changes were left out; colour and highlighting "
              "could not be kept");
}

// Mirrors the DOCX cases for ODT: spans resolve through named automatic styles, alignment "end"
// counts as right, and break-before="page" gives a .pa line.
TEST_F(OfficeImportTest, OdtConstructsBecomeLinesAndControls) {
    const std::string styles =
        textStyle("B", "fo:font-weight=\"bold\"") +
        textStyle("IU", "fo:font-style=\"italic\" style:text-underline-style=\"solid\"") +
        textStyle("S", "style:text-line-through-style=\"solid\"") +
        textStyle("Up", "style:text-position=\"super 58%\"") +
        textStyle("Dn", "style:text-position=\"sub 58%\"") +
        paraStyle("C", "fo:text-align=\"center\"") + paraStyle("R", "fo:text-align=\"end\"") +
        paraStyle("Br", "fo:break-before=\"page\"") +
        "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" "
        "style:num-format=\"1\" style:num-suffix=\".\"/><text:list-level-style-bullet "
        "text:level=\"2\" text:bullet-char=\"\u2013\"/></text:list-style>";
    // Wraps inner in a text:p element, with a style-name attribute only when a style is given.
    const auto p = [](const std::string& inner, const std::string& style = "") {
        return "<text:p" + (style.empty() ? "" : " text:style-name=\"" + style + "\"") + ">" +
               inner + "</text:p>";
    };
    const auto span = [](const std::string& style, const std::string& text) {
        return "<text:span text:style-name=\"" + style + "\">" + text + "</text:span>";
    };
    const auto cell = [&](const std::string& text) {
        return "<table:table-cell>" + p(text) + "</table:table-cell>";
    };
    // In the counted-spaces case, text:s with c="2" is expected to come out as a single space in
    // "b c", because the lines are ragged. In the master-page case, the footer holds only a page
    // number and the expected lines have no .fo line for it.
    expectCases(
        {
            {"paragraphs wrap, end hard and are kept apart by a blank line",
             odt(p("One two three four five six seven eight nine.") + p("Next.")),
             {"One two three four five six", "seven eight nine.", "", "Next."},
             {0, 1, 1, 1}},
            {"spans as print controls",
             odt(p(span("B", "bold") + " and " + span("IU", "both") + " " + span("S", "x") +
                   span("Up", "2") + span("Dn", "3")),
                 styles),
             {"{bold{ and }_both_} |x|^2^`3`"},
             {1}},
            {"headings bold, centred and right-aligned paragraphs",
             odt("<text:h text:outline-level=\"1\">Title</text:h>" + p("Centre", "C") +
                     p("Right", "R"),
                 styles),
             {"{Title{", "", std::string(12, ' ') + "Centre", "", std::string(25, ' ') + "Right"},
             {}},
            {"page break, line break and counted spaces",
             odt(p("a<text:line-break/>b<text:s text:c=\"2\"/>c") + p("d", "Br"), styles),
             {"a", "b c", ".pa", "d"},
             {1, 1, 1, 1}},
            {"lists keep their markers",
             odt("<text:list text:style-name=\"L1\"><text:list-item>" + p("first") +
                     "<text:list><text:list-item>" + p("inner") +
                     "</text:list-item></text:list></text:list-item><text:list-item>" +
                     p("second") + "</text:list-item></text:list>",
                 styles),
             {"1. first", "    \u2013 inner", "2. second"},
             {1, 1, 1}},
            {"table rows as aligned lines",
             odt("<table:table><table:table-column/><table:table-row>" + cell("Name") +
                 cell("Qty") + "</table:table-row><table:table-row>" + cell("Paper") + cell("200") +
                 "</table:table-row></table:table>"),
             {"Name   Qty", "Paper  200"},
             {1, 1}},
            {"note after its paragraph",
             odt(p("Text.<text:note text:note-class=\"footnote\"><text:note-citation>1"
                   "</text:note-citation><text:note-body>" +
                   p("Two hundred sheets.") + "</text:note-body></text:note>")),
             {"Text.", ".fn Two hundred sheets."},
             {1, 1}},
            {"header and footer of the master page, the page number as #",
             odt(p("Body"), "",
                 "<style:header>" + p("Report <text:page-number>3</text:page-number>") +
                     "</style:header><style:footer>" + p("<text:page-number>3</text:page-number>") +
                     "</style:footer>"),
             {".he Report #", "", "Body"},
             {1, 1, 1}},
            {"text never starts a dot command", odt(p(".pa is text")), {" .pa is text"}, {1}},
        },
        odtToLines);
}

// HTML cases need no fixture helpers. The newline inside the first paragraph is expected to act as
// a space, and loose text after </p> is expected to form its own paragraph. The <th> cell comes
// out bold, and its print controls do not count toward the column padding.
TEST_F(OfficeImportTest, HtmlConstructsBecomeLinesAndControls) {
    expectCases(
        {
            {"paragraphs and loose text",
             "<html><body><p>One two three four five six seven eight\nnine.</p>Next.</body></html>",
             {"One two three four five six", "seven eight nine.", "", "Next."},
             {0, 1, 1, 1}},
            {"inline formatting as print controls",
             "<p><b>bold</b> and <i><u>both</u></i> <s>x</s><sup>2</sup><sub>3</sub> "
             "<span style=\"font-weight: bold\">css</span></p>",
             {"{bold{ and }_both_} |x|^2^`3` {css{"},
             {1}},
            {"headings, centring and flush right",
             "<h1>Title</h1><p align=center>Centre</p><p style=\"text-align:right\">Right</p>",
             {"{Title{", "", std::string(12, ' ') + "Centre", "", std::string(25, ' ') + "Right"},
             {}},
            {"line break, no-break space and a page break by class",
             "<style>.new-page { break-before: page; }</style><p>a<br>b&nbsp;c</p>"
             "<p class=\"new-page\">d</p>",
             {"a", "b" + kNbsp + "c", ".pa", "d"},
             {1, 1, 1, 1}},
            {"lists keep their markers",
             "<ol start=3><li>first<ul><li>inner</li></ul></li><li><p>second</p></li></ol>",
             {"3. first", "    \u2022 inner", "4. second"},
             {1, 1, 1}},
            {"table rows as aligned lines",
             "<table><tr><th>Name</th><td>Qty</td></tr><tr><td>Paper</td><td>200</td></tr></table>",
             {"{Name{   Qty", "Paper  200"},
             {1, 1}},
            {"footnotes referred to by a link",
             "<p>Text.<a href=\"#fn1\" role=\"doc-noteref\"><sup>1</sup></a></p><section "
             "class=\"footnotes\"><hr><ol><li id=\"fn1\"><p>Two hundred sheets.<a "
             "href=\"#r1\">\u21a9</a></p></li></ol></section>",
             {"Text.", ".fn Two hundred sheets."},
             {1, 1}},
            {"header and footer of the page; scripts and styles are no text",
             "<head><title>T</title><script>x()</script></head><body><header><p>Report</p>"
             "</header><p>Body</p><footer><p>Page #</p></footer></body>",
             {".he Report", ".fo Page #", "", "Body"},
             {1, 1, 1, 1}},
            {"preformatted lines kept, none a dot command",
             "<pre>.he no\n  two  spaces</pre>",
             {" .he no", "  two  spaces"},
             {1, 1}},
            {"character references decoded, markup characters kept as text",
             "<p>&lt;tag&gt; &quot;q&quot; caf&eacute;</p>",
             {"<tag> \"q\" caf\u00e9"},
             {1}},
        },
        [](std::string_view bytes) { return htmlToLines(bytes); });
    // Two <img> elements are counted together in a single left-out message.
    EXPECT_EQ(htmlToLines("<p>a<img src=x><img src=y></p>").leftOut, "2 images were left out");
}

// --- Hostile files ----------------------------------------------------------------------------

// The archive with the sizes of every entry claimed to be `size` in both of its headers.
std::string withClaimedSize(std::string archive, uint32_t size) {
    // Overwrites the four little-endian bytes at the given offset after each match of sig,
    // continuing the search four bytes past each match.
    const auto patch = [&](const std::string& sig, size_t offset) {
        for (size_t at = 0; (at = archive.find(sig, at)) != std::string::npos; at += 4)
            for (int k = 0; k < 4; ++k)
                archive[at + offset + static_cast<size_t>(k)] = static_cast<char>(size >> (8 * k));
    };
    // In a local file header, the uncompressed size sits 22 bytes after the signature.
    patch(std::string("PK\x03\x04", 4), 22);
    // In a central directory header, the uncompressed size sits 24 bytes after the signature.
    // Patching both headers keeps them in agreement, so the oversized claim is the only thing
    // wrong with the archive.
    patch(std::string("PK\x01\x02", 4), 24);
    return archive;
}

// An imported document is new: it does not inherit the code page, line ends or undo steps of
// the document it replaces.
TEST_F(OfficeImportTest, ImportStartsANewDocument) {
    // The byte 0xE9 is not valid UTF-8 and the line ends in CR LF, and the assertion checks that
    // the old document was read as WINDOWS-1252.
    loadFile(dir.write("old.txt", "caf\xe9 au lait\r\n"));
    ASSERT_EQ(gFileEncoding, "WINDOWS-1252");
    // These two keys leave undo steps in the old document, and the import must not carry them
    // over.
    Form_Key("x");
    Form_Key("y");
    // Whatever the old document was, the import is expected to set the encoding to UTF-8.
    ASSERT_TRUE(importDocumentFile(dir.write("page.html", "<p>Hello</p>")));
    EXPECT_EQ(gFileEncoding, "UTF-8");
    EXPECT_TRUE(gUndoDoc.empty());
    // This key sequence is pressed on the new document; the line must still read "Hello"
    // afterwards, so none of the old typing comes back.
    Form_Key("alt+e");
    Form_Key("u");
    EXPECT_EQ(docLine(0), "Hello");
}

// Each file is refused with a single-line message beginning "Cannot import PATH: ", and the open
// document, its file name and its unmodified flag stay exactly as they were.
TEST_F(OfficeImportTest, HostileFilesGiveAMessageAndChangeNothing) {
    // Entities b to k each expand to ten copies of the one before, so &k; stands for 10^10 copies
    // of "lol", about 30 GB of text. The import is expected to reject the DTD itself rather than
    // expand it.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY a \"lol\">";
    for (char e = 'b'; e <= 'k'; ++e) {
        laughs += std::string("<!ENTITY ") + e + " \"";
        for (int k = 0; k < 10; ++k) laughs += std::string("&") + static_cast<char>(e - 1) + ";";
        laughs += "\">";
    }
    // The DTD entity &k; sits inside an ordinary paragraph of word/document.xml.
    laughs += "]><w:document" + kWNs + "><w:body>" + para(run("&k;")) + "</w:body></w:document>";
    const std::string good = docx(para(run("fine")));
    // The cases cover a malformed XML part, an oversized claimed size, archives cut in their data
    // or directory, bad UTF-8, a wrong format under a known extension, and binary bytes given an
    // HTML name.
    const struct {
        const char* name;
        const char* file;
        std::string bytes;
        std::string message;  // how what follows "Cannot import PATH: " starts
    } cases[] = {
        {"entity expansion", "laughs.docx", zipOf({{"word/document.xml", laughs, false}}),
         "cannot read the DOCX file: word/document.xml: it declares a DTD, which this format "
         "never has"},
        {"a part that would inflate beyond the cap", "bomb.docx", withClaimedSize(good, 0x7FFFFFFF),
         "cannot read the DOCX file: word/document.xml is too large to import"},
        {"an archive cut in its data", "cut.docx", good.substr(0, good.size() / 2),
         "not a DOCX file: zip: "},
        {"an archive cut in its directory", "end.docx", good.substr(0, good.size() - 10),
         "not a DOCX file: zip: "},
        {"invalid UTF-8 in the text", "bytes.odt", odt("<text:p>caf\xE9</text:p>"),
         "cannot read the ODT file: content.xml: line 1: "},
        {"Markdown under a DOCX name", "notes.docx", "# Notes\n\nPlain text.",
         "not a DOCX file: zip: Not a zip archive"},
        {"an archive of something else", "other.docx", zipOf({{"mimetype", "x", true}}),
         "not a DOCX file: word/document.xml is missing"},
        {"a word processor's archive under an ODT name", "swap.odt", good,
         "not an ODT file: content.xml is missing"},
        {"binary bytes under an HTML name", "page.html",
         std::string("\x7F"
                     "ELF\0\0\1",
                     7),
         "not an HTML file: it holds binary data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The document is two lines, the first ending hard, and it is marked unmodified, so any
        // change a failed import made would show.
        loadDocument({"keep me", "and me"}, {1, 0});
        gFileName = "mine.WSu";
        gModified = false;
        const std::string path = dir.write(c.file, c.bytes);
        // importDocumentFile reports failure by returning false and leaves the explanation in
        // gMessage.
        EXPECT_FALSE(importDocumentFile(path));
        // The libraries' own words may differ between their versions; the start is ours.
        EXPECT_TRUE(gMessage.starts_with("Cannot import " + path + ": " + c.message)) << gMessage;
        // The whole message has to fit on the single message line, so the library's own text must
        // not bring a newline in with it.
        EXPECT_EQ(gMessage.find('\n'), std::string::npos) << gMessage;
        // joinDoc joins the lines with newlines, so this compares both lines of the document at
        // once.
        EXPECT_EQ(joinDoc(), "keep me\nand me");
        EXPECT_EQ(gFileName, "mine.WSu");
        EXPECT_FALSE(gModified);
    }
}

// The archive holds an entry literally named "../../x" together with a header relationship that
// targets it. The file sits two directories deep, so writing that name out would land the entry in
// the scratch root.
TEST_F(OfficeImportTest, NamesInsideTheArchiveNeverBecomeFiles) {
    const std::string rels =
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"h\" Type=\"x\" Target=\"../../x\"/></Relationships>";
    // The header holding "escaped" is expected in neither the document nor on disk: the imported
    // text is only "Body".
    const std::string archive =
        docx(para(run("Body")) +
                 "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"h\"/></w:sectPr>",
             {{"../../x", wPart("hdr", para(run("escaped"))), false},
              {"word/_rels/document.xml.rels", rels, false}});
    // The directory listing afterwards must show only what the test itself made, which means no
    // part of the archive was ever written out as a file.
    std::filesystem::create_directories(dir.file("a/b"));
    const std::string path = dir.write("a/b/evil.docx", archive);
    ASSERT_TRUE(importDocumentFile(path)) << gMessage;
    EXPECT_EQ(joinDoc(), "Body");
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        files.push_back(e.path().lexically_relative(dir.path()).string());
    std::sort(files.begin(), files.end());
    // The listing is sorted before comparison because recursive_directory_iterator gives no set
    // order.
    EXPECT_EQ(files, (std::vector<std::string>{"a", "a/b", "a/b/evil.docx"}));
}

// --- Where it is reached ----------------------------------------------------------------------

TEST_F(OfficeImportTest, ImportedDocumentIsANewUnsavedFileBesideTheOriginal) {
    // The upper-case extension still selects DOCX. The new name keeps the directory and stem and
    // ends in .WSu.
    const std::string path = dir.write("Letter.DOCX", docx(para(run("Hello"))));
    ASSERT_TRUE(importDocumentFile(path)) << gMessage;
    EXPECT_EQ(gFileName, dir.file("Letter.WSu"));
    EXPECT_TRUE(gModified);
    EXPECT_EQ(gMessage, "Imported " + path + " as " + dir.file("Letter.WSu") + " (1 lines)");
    // Only the final extension is replaced, so the dot in the directory name "a.b" is left alone.
    EXPECT_EQ(importedName("a.b/page.htm"), "a.b/page.WSu");
    EXPECT_EQ(importedName("notes.md"), "notes.WSu");
    EXPECT_EQ(importFormatOf("x.xhtml"), ImportFormat::Html);
    EXPECT_EQ(importFormatOf("x.ODT"), ImportFormat::Odt);
    // A name that is only ".docx" has no stem before its dot, and it is expected to fall to
    // Markdown rather than to DOCX.
    EXPECT_EQ(importFormatOf(".docx"), ImportFormat::Markdown);
}

// The opening menu opens an office file as a new document beside it; a save that would replace
// a file of that name asks first, and a file that is not what its name says keeps the menu open.
TEST_F(OfficeImportTest, OpeningMenuOpensOfficeFilesThroughTheImport) {
    // good.WSu already exists, so importing good.odt will name a document whose save would replace
    // this file.
    dir.write("bad.docx", "not a zip");
    dir.write("good.odt", odt("<text:p>Hello</text:p>"));
    dir.write("good.WSu", "keep");
    gOpenDir = dir.path();
    enterOpeningMenu();
    // The listing puts "good.WSu" before "good.odt" because upper-case 'W' sorts before lower-case
    // 'o' by byte value.
    ASSERT_EQ(gOpenFiles, (Lines{"..", "bad.docx", "good.WSu", "good.odt"}));

    // These keys enter a file name and confirm it. The failed import leaves the mode "open", so
    // the menu stays up and shows the import message.
    pressKeys({"d"});
    typeKeys("bad.docx");
    pressKeys({"enter"});
    EXPECT_EQ(gMode, "open");
    EXPECT_EQ(gMessage, "Cannot import " + dir.file("bad.docx") +
                            ": not a DOCX file: zip: Not a zip archive");

    // Index 3 in the listing above is good.odt.
    gOpenSel = 3;
    pressKeys({"enter"});
    EXPECT_EQ(gMode, "edit");
    EXPECT_EQ(joinDoc(), "Hello");
    EXPECT_EQ(gFileName, dir.file("good.WSu"));
    // The save targets the existing good.WSu, so it must prompt before writing anything.
    pressKeys({"ctrl+k", "s"});
    EXPECT_EQ(gPromptLabel, dir.file("good.WSu") + " exists \u2014 overwrite? (Y/N)");
    // Answering no leaves the file as it was, and the check reads its bytes back to confirm.
    pressKeys({"n"});
    EXPECT_EQ(ScratchDir::read(dir.file("good.WSu")), "keep");
}

// --- Round trips ------------------------------------------------------------------------------

// The document as the export sees it: paragraphs, their formatting, breaks, notes, header and
// footer. The page's style sheet is left out, as it follows the margins of the moment.
std::string exportedBody() {
    // exportBytes writes its count of dropped items into this variable, which this helper does not
    // check.
    std::string html;
    i64 dropped = 0;
    EXPECT_TRUE(exportBytes(ExportFormat::Html, html, dropped));
    // When "<body>" is missing, find returns npos, the min picks html.size(), and the result is an
    // empty string.
    return html.substr(std::min(html.find("<body>"), html.size()));
}

TEST_F(OfficeImportTest, ExportedExamplesComeBackInEveryOfficeFormat) {
    // The examples are read at the margin they were typed at, as a user's settings would have it:
    // at a narrower one every line of theirs would read as a paragraph of its own.
    gRightMargin = 65;
    // Each example is loaded once to record its HTML body, then loaded again before each format,
    // so each format starts from the same document.
    for (const char* example : {"letter.WSu", "business-letter.txt"}) {
        const std::string path = std::string(QY_SOURCE_DIR) + "/examples/" + example;
        loadFile(path);
        const std::string original = exportedBody();
        ASSERT_NE(original.find("<p>"), std::string::npos);
        for (const char* ext : {"docx", "odt", "html"}) {
            SCOPED_TRACE(std::string(example) + " through " + ext);
            loadFile(path);
            const std::string out = dir.file(std::string("example.") + ext);
            // The second argument to exportFile is true here, and the test requires the outcome
            // Written before it imports the file.
            ASSERT_EQ(exportFile(out, true), WriteOutcome::Written) << gMessage;
            ASSERT_TRUE(importDocumentFile(out)) << gMessage;
            EXPECT_EQ(exportedBody(), original) << joinDoc();
            // Any ';' in the import message is taken to mean that something was reported as left
            // out, as in the form shown in DocxNamesWhatItLeftOut.
            EXPECT_EQ(gMessage.find(';'), std::string::npos) << "nothing was left out: " << gMessage;
        }
    }
}

// Succeeds when the shell finds soffice on the PATH within 10 s.
bool haveSoffice() {
    return runShellCapture("command -v soffice >/dev/null", 10s, 256).ok;
}

TEST_F(OfficeImportTest, LibreOfficeMadeFilesComeInWithTheirStructure) {
    if (!haveSoffice()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const std::string styles =
        textStyle("B", "fo:font-weight=\"bold\"") + textStyle("I", "fo:font-style=\"italic\"") +
        paraStyle("Br", "fo:break-before=\"page\"") +
        "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" "
        "style:num-format=\"1\" style:num-suffix=\".\"/></text:list-style>";
    // A heading, bold and italic spans, a numbered list, a two-column table and a paragraph
    // starting after a page break. The checks below look for each of these in both of the files
    // LibreOffice writes.
    const std::string body =
        "<text:h text:outline-level=\"1\">Chapter</text:h><text:p>Plain <text:span "
        "text:style-name=\"B\">bold</text:span> and <text:span "
        "text:style-name=\"I\">italic</text:span>.</text:p><text:list "
        "text:style-name=\"L1\"><text:list-item><text:p>first</text:p></text:list-item>"
        "<text:list-item><text:p>second</text:p></text:list-item></text:list><table:table>"
        "<table:table-column table:number-columns-repeated=\"2\"/><table:table-row>"
        "<table:table-cell><text:p>Name</text:p></table:table-cell><table:table-cell><text:p>"
        "Qty</text:p></table:table-cell></table:table-row></table:table><text:p "
        "text:style-name=\"Br\">After the break.</text:p>";
    // HOME and UserInstallation both point inside the scratch directory, and each step changes
    // into that directory first, so the output lands beside the source file.
    const std::string source = dir.write("source.odt", odt(body, styles));
    // A profile of its own, so that no other LibreOffice running on the machine interferes.
    const std::string convert = "cd " + dir.path() + " && HOME=" + dir.path() +
                                " soffice -env:UserInstallation=file://" + dir.path() +
                                "/profile --headless --convert-to ";
    std::string log;
    // The first step turns the ODT into source.docx. The second turns that DOCX back into ODT
    // under made/, so that both formats are tested as LibreOffice writes them.
    for (const char* step : {"docx source.odt", "odt:writer8 --outdir made source.docx"}) {
        const ProcessResult r = runShellCapture(convert + step + " 2>&1", 180s, 1 << 16);
        ASSERT_TRUE(r.ok) << step << ": " << r.error << "\n" << r.output;
        log += r.output;
    }
    // Each file made by LibreOffice is imported in turn, and the conversion log is printed when an
    // import fails.
    for (const std::string& made : {dir.file("source.docx"), dir.file("made/source.odt")}) {
        SCOPED_TRACE(made);
        ASSERT_TRUE(importDocumentFile(made)) << gMessage << "\n" << log;
        const std::string text = joinDoc();
        // These are substring checks, since LibreOffice adds its own styles and content around
        // them. "Name  Qty" has two spaces because "Name" is the widest cell in its column.
        for (const std::string& want :
             {withControls("{Chapter{"), withControls("Plain {bold{ and }italic}."),
              std::string("1. first\n2. second"), std::string("Name  Qty"),
              std::string(".pa\nAfter the break.")})
            EXPECT_NE(text.find(want), std::string::npos) << want << "\n---\n" << text;
    }
}

}  // namespace
