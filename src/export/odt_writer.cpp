// The ODT writer. Formatting goes into automatic text styles, one per combination of attributes
// the document uses; paragraph properties (margins, line spacing) into the default paragraph
// style, with automatic styles for page breaks and keep-with-next. Header and footer live in the
// master page, "#" as the page-number field. Spaces are written as the format keeps them: a run
// of blanks and a blank at a paragraph's start only survive as <text:s/>.
#include "export/odt_writer.h"

#include <cstdio>
#include <set>

#include "export/part_stream.h"
#include "export/xml_text.h"

// Every XML part's root element takes these namespace declarations and the format version 1.3;
// meta.xml adds the Dublin Core namespace on its own.
static const char* const kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\""
    " office:version=\"1.3\"";

static const char* const kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Twips as inches, the unit written.
static std::string inches(i64 twips) {
    // Four decimals in inches: 1440 twips gives "1.0000in", 720 gives "0.5000in" and 240 gives
    // "0.1667in".
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4fin", static_cast<double>(twips) / 1440.0);
    return buf;
}

// --- Text -----------------------------------------------------------------------------------

// Appends text with its blanks as the format keeps them. `blankBefore` tells whether a blank (or
// the paragraph's start) comes just before the text, where a space would be dropped; it is kept
// up to date for the next piece.
static void appendSpacedText(std::string& out, std::string_view text, bool& blankBefore) {
    // Example with `blankBefore` false: "a  b" becomes "a <text:s/>b", since the first space is
    // written plainly and the second follows a blank. At a paragraph's start, " x" becomes
    // "<text:s/>x".
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\t') {
            // The whole stretch of non-blank characters is escaped in one call; `i` then skips to
            // its last character.
            size_t n = 1;
            while (i + n < text.size() && text[i + n] != ' ' && text[i + n] != '\t') ++n;
            appendEscaped(out, text.substr(i, n));
            blankBefore = false;
            i += n - 1;
            continue;
        }
        // A tab is its own element and clears `blankBefore`, so a space after a tab is written as
        // a plain space.
        if (c == '\t') {
            out += "<text:tab/>";
            blankBefore = false;
            continue;
        }
        if (!blankBefore) {
            out += ' ';
            blankBefore = true;
            continue;
        }
        // Only spaces are counted here, so a tab ends the run; `c` gives the count when there is
        // more than one.
        size_t n = 1;
        while (i + n < text.size() && text[i + n] == ' ') ++n;
        out += n == 1 ? "<text:s/>" : "<text:s text:c=\"" + std::to_string(n) + "\"/>";
        i += n - 1;
    }
}

// The name is the attribute bits in decimal: bold with underline (1 + 4) is "T5". appendRuns and
// automaticStyles must build the same name.
static std::string textStyleName(unsigned attrs) {
    std::string name = "T";  // appended, not "T" + ..., which g++ 12 warns about falsely
    name += std::to_string(attrs);
    return name;
}

static void appendRuns(std::string& out, const std::vector<TextRun>& runs) {
    // `blankBefore` carries across runs, so a run of spaces split between two runs is still
    // written as the format keeps it.
    bool blankBefore = true;  // a paragraph drops a leading blank
    for (const TextRun& run : runs) {
        // Unformatted runs get no span and take the paragraph style's text properties.
        if (run.attrs != 0)
            out += "<text:span text:style-name=\"" + textStyleName(run.attrs) + "\">";
        appendSpacedText(out, run.text, blankBefore);
        if (run.attrs != 0) out += "</text:span>";
    }
}

// The note's body sits inline, in the paragraph that cites it. `note` must index `doc.footnotes`;
// the id and the citation are one-based, so note 0 is "ftn1" and cites as "1".
static void appendNote(std::string& out, const ExportDoc& doc, i64 note) {
    const std::string n = std::to_string(note + 1);
    out += "<text:note text:id=\"ftn" + n + "\" text:note-class=\"footnote\"><text:note-citation>" +
           n + "</text:note-citation><text:note-body><text:p text:style-name=\"Footnote\">";
    bool blankBefore = true;
    appendSpacedText(out, doc.footnotes[static_cast<size_t>(note)], blankBefore);
    out += "</text:p></text:note-body></text:note>";
}

// Names are built in the same order automaticStyles sets the flags: a break with centring is
// "QBreakCentre". With none of the three flags the paragraph keeps the Standard style from
// styles.xml.
static std::string paragraphStyle(const ExportParagraph& p) {
    if (!p.pageBreakBefore && !p.keepWithNext && !p.centred) return "Standard";
    return std::string("Q") + (p.pageBreakBefore ? "Break" : "") + (p.keepWithNext ? "Keep" : "") +
           (p.centred ? "Centre" : "");
}

// --- content.xml ----------------------------------------------------------------------------

static std::string textProperties(unsigned attrs) {
    std::string p = "<style:text-properties";
    if (attrs & kAttrBold)
        p += " fo:font-weight=\"bold\" style:font-weight-asian=\"bold\""
             " style:font-weight-complex=\"bold\"";
    if (attrs & kAttrItalic)
        p += " fo:font-style=\"italic\" style:font-style-asian=\"italic\""
             " style:font-style-complex=\"italic\"";
    if (attrs & kAttrUnderline)
        p += " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\""
             " style:text-underline-color=\"font-color\"";
    if (attrs & kAttrStrike)
        p += " style:text-line-through-style=\"solid\" style:text-line-through-type=\"single\"";
    // When both are set, superscript wins and subscript is not written. Either one sets the text
    // at 58% size.
    if (attrs & kAttrSuper)
        p += " style:text-position=\"super 58%\"";
    else if (attrs & kAttrSub)
        p += " style:text-position=\"sub 58%\"";
    return p + "/>";
}

static std::string automaticStyles(const std::set<unsigned>& used) {
    std::string out = "<office:automatic-styles>";
    // `k` runs from 1 to 7, so every mix of the three flags gets a style: bit 1 is a page break,
    // bit 2 keep-with-next and bit 4 centring. For example, k = 5 gives "QBreakCentre". k = 0 is
    // Standard, which styles.xml defines.
    for (int k = 1; k < 8; ++k) {
        // Aggregate order is runs, notes, pageBreakBefore, keepWithNext and centred, as
        // ExportParagraph declares them.
        const ExportParagraph p{{}, {}, (k & 1) != 0, (k & 2) != 0, (k & 4) != 0};
        std::string props;
        if (p.pageBreakBefore) props += " fo:break-before=\"page\"";
        if (p.keepWithNext) props += " fo:keep-with-next=\"always\"";
        if (p.centred) props += " fo:text-align=\"center\"";
        out += "<style:style style:name=\"" + paragraphStyle(p) +
               "\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
               "<style:paragraph-properties" +
               props + "/></style:style>";
    }
    // std::set iterates in ascending order, so the text styles come out in the same order for the
    // same document.
    for (const unsigned attrs : used)
        out += "<style:style style:name=\"" + textStyleName(attrs) + "\" style:family=\"text\">" +
               textProperties(attrs) + "</style:style>";
    return out + "</office:automatic-styles>";
}

namespace {

// content.xml: its automatic styles are those of the formatting the paragraphs use, so it scans
// them before it begins.
class OdtContent : public PartWriter {
   public:
    explicit OdtContent(const ExportDoc& doc) : doc_(doc) {}

    // Returning true asks for every paragraph to pass through scan before begin is called, because
    // begin writes a style for each attribute mix in `used_`.
    bool scans() const override { return true; }
    void scan(const ExportParagraph& p) override {
        for (const TextRun& run : p.runs)
            if (run.attrs != 0) used_.insert(run.attrs);
    }

    void begin(std::string& out) override {
        out += kXmlDecl;
        out += std::string("<office:document-content") + kNamespaces + ">";
        // `used_` must be complete by now. A run whose mix was never scanned would name a "T"
        // style that does not exist.
        out += automaticStyles(used_);
        out += "<office:body><office:text>\n";
    }

    void paragraph(std::string& out, const ExportParagraph& p) override {
        out += "<text:p text:style-name=\"";
        out += paragraphStyle(p);
        out += "\">";
        appendRuns(out, p.runs);
        // Notes follow all of the runs, so their citations stand after the paragraph's text.
        for (const i64 note : p.notes) appendNote(out, doc_, note);
        out += "</text:p>\n";
    }

    void end(std::string& out) override {
        out += "</office:text></office:body></office:document-content>\n";
    }

   private:
    const ExportDoc& doc_;
    std::set<unsigned> used_;
};

}  // namespace

// --- styles.xml -----------------------------------------------------------------------------

// A header or footer line: its text with every "#" as the page-number field.
static std::string pageLine(const std::string& text, const char* style) {
    // For example, "Page #" becomes "Page " followed by the page-number field. Text after the last
    // "#", or the whole line when it has no "#", goes through the final appendSpacedText.
    std::string out = std::string("<text:p text:style-name=\"") + style + "\">";
    bool blankBefore = true;
    size_t start = 0;
    for (size_t hash; (hash = text.find('#', start)) != std::string::npos; start = hash + 1) {
        appendSpacedText(out, std::string_view(text).substr(start, hash - start), blankBefore);
        out += "<text:page-number text:select-page=\"current\">1</text:page-number>";
        // The field counts as text, so a space right after it is written plainly.
        blankBefore = false;
    }
    appendSpacedText(out, std::string_view(text).substr(start), blankBefore);
    return out + "</text:p>";
}

// A paragraph style below Standard; the page's edges and the notes have no indents or spacing
// of the text's own.
static std::string paragraphStyleXml(const char* name, const std::string& paragraphProps,
                                     const std::string& textProps = "",
                                     const std::string& tabStops = "") {
    return "<style:style" + xmlAttr("style:name", name) +
           " style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
           "style:class=\"extra\"><style:paragraph-properties" +
           paragraphProps +
           (tabStops.empty() ? "/>" : ">" + tabStops + "</style:paragraph-properties>") +
           textProps + "</style:style>";
}

// Parts of a header or footer held apart by tabs: two go to the left and right edges, three to
// the left, the middle and the right.
static std::string pageLineTabStops(const std::string& text, const PageGeometry& g) {
    // With one tab only a right stop at the text width is set. With two or more tabs a centre stop
    // at half the width is added. For example, 9360 twips of text puts the stops at "3.2500in" and
    // "6.5000in".
    const auto tabs = std::count(text.begin(), text.end(), '\t');
    if (tabs == 0) return "";
    const i64 width = g.width - g.marginLeft - g.marginRight;
    std::string out = "<style:tab-stops>";
    if (tabs > 1)
        out += "<style:tab-stop" + xmlAttr("style:position", inches(width / 2)) +
               " style:type=\"center\"/>";
    out += "<style:tab-stop" + xmlAttr("style:position", inches(width)) + " style:type=\"right\"/>";
    return out + "</style:tab-stops>";
}

static std::string stylesXml(const ExportDoc& doc) {
    const PageGeometry g = pageGeometry(doc);
    // Plain mode sets every paragraph in a monospace font, so its kept spaces line up.
    const std::string font = doc.plain ? "Liberation Mono" : "Liberation Serif";
    std::string out = kXmlDecl;
    out += std::string("<office:document-styles") + kNamespaces + ">";
    out += "<office:styles>";
    out += "<style:default-style style:family=\"paragraph\"><style:text-properties" +
           xmlAttr("fo:font-family", "'" + font + "'") +
           " fo:font-size=\"12pt\"/></style:default-style>";
    // Standard carries the text's indents, its line spacing and, outside plain mode, 0.1667in (one
    // line at six to the inch) after each paragraph. A lineSpacing of 2 is written as 200%.
    out +=
        "<style:style style:name=\"Standard\" style:family=\"paragraph\" "
        "style:class=\"text\"><style:paragraph-properties" +
        xmlAttr("fo:margin-left", inches(g.indentLeft)) +
        xmlAttr("fo:margin-right", inches(g.indentRight)) + " fo:margin-top=\"0in\"" +
        xmlAttr("fo:margin-bottom", doc.plain ? "0in" : "0.1667in") +
        xmlAttr("fo:line-height", std::to_string(doc.lineSpacing * 100) + "%") + "/></style:style>";
    // The edge properties cancel Standard's indents, spacing and line height for header, footer
    // and footnote paragraphs, which inherit from it.
    const std::string edge =
        " fo:margin-left=\"0in\" fo:margin-right=\"0in\" fo:margin-top=\"0in\" "
        "fo:margin-bottom=\"0in\" fo:line-height=\"100%\"";
    out += paragraphStyleXml("Header", edge, "", pageLineTabStops(doc.header, g));
    // Centring applies only when the footer stands in for the centred page number.
    out += paragraphStyleXml("Footer",
                             edge + (doc.pageNumberFooter ? " fo:text-align=\"center\"" : ""), "",
                             pageLineTabStops(doc.footer, g));
    out += paragraphStyleXml("Footnote", edge, "<style:text-properties fo:font-size=\"10pt\"/>");
    out += "</office:styles>";
    // The page layout "pm1" holds the page size and margins. Header and footer each keep one sixth
    // of an inch from the text.
    out +=
        "<office:automatic-styles><style:page-layout style:name=\"pm1\">"
        "<style:page-layout-properties" +
        xmlAttr("fo:page-width", inches(g.width)) + xmlAttr("fo:page-height", inches(g.height)) +
        " style:print-orientation=\"portrait\"" + xmlAttr("fo:margin-top", inches(g.marginTop)) +
        xmlAttr("fo:margin-bottom", inches(g.marginBottom)) +
        xmlAttr("fo:margin-left", inches(g.marginLeft)) +
        xmlAttr("fo:margin-right", inches(g.marginRight)) +
        "/><style:header-style><style:header-footer-properties fo:min-height=\"0in\" "
        "fo:margin-bottom=\"0.1667in\"/></style:header-style><style:footer-style>"
        "<style:header-footer-properties fo:min-height=\"0in\" fo:margin-top=\"0.1667in\"/>"
        "</style:footer-style></style:page-layout></office:automatic-styles>";
    out +=
        "<office:master-styles><style:master-page style:name=\"Standard\" "
        "style:page-layout-name=\"pm1\">";
    // An empty header or footer writes no element. With no footer, pageNumberFooter gives a footer
    // holding only the page-number field.
    if (!doc.header.empty())
        out += "<style:header>" + pageLine(doc.header, "Header") + "</style:header>";
    if (!doc.footer.empty())
        out += "<style:footer>" + pageLine(doc.footer, "Footer") + "</style:footer>";
    else if (doc.pageNumberFooter)
        out += "<style:footer>" + pageLine("#", "Footer") + "</style:footer>";
    out += "</style:master-page></office:master-styles></office:document-styles>\n";
    return out;
}

// --- The package ----------------------------------------------------------------------------

static std::string metaXml(const ExportDoc& doc) {
    // The title is escaped, because it comes from the file name.
    return std::string(kXmlDecl) + "<office:document-meta" + kNamespaces +
           " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:meta>"
           "<meta:generator>Quillory</meta:generator><dc:title>" +
           escapeMarkup(doc.title) + "</dc:title></office:meta></office:document-meta>\n";
}

static std::string manifestXml() {
    std::string out = kXmlDecl;
    out +=
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
        " manifest:version=\"1.3\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>";
    // The manifest lists the three XML parts. The mimetype entry is not listed here.
    for (const char* part : {"content.xml", "styles.xml", "meta.xml"})
        out += std::string("<manifest:file-entry manifest:full-path=\"") + part +
               "\" manifest:media-type=\"text/xml\"/>";
    return out + "</manifest:manifest>\n";
}

// The mimetype entry comes first, as ODF packages require. content.xml is given as pieces drawn
// from `paragraphs`, and its OdtContent keeps a reference to `doc`.
std::vector<ZipEntry> odtPackage(const ExportDoc& doc, ParagraphSource& paragraphs) {
    return {
        {"mimetype", "application/vnd.oasis.opendocument.text", true},
        {"META-INF/manifest.xml", manifestXml(), false},
        {"meta.xml", metaXml(doc), false},
        {"styles.xml", stylesXml(doc), false},
        {"content.xml", "", false, partPieces(std::make_unique<OdtContent>(doc), paragraphs)},
    };
}

// The pieces are made whole before returning, while the local ParagraphList that content.xml reads
// from still exists.
std::vector<ZipEntry> odtParts(const ExportDoc& doc) {
    ParagraphList paragraphs(doc.paragraphs);
    std::vector<ZipEntry> parts = odtPackage(doc, paragraphs);
    makeEntriesWhole(parts);
    return parts;
}
