// The DOCX writer. Every run carries its own properties and every paragraph its page-break and
// keep-with-next flags; the margins and line spacing are the Normal style's. The header and
// footer are parts of their own, "#" as a PAGE field; footnotes go to the footnotes part behind
// the two separator notes Word expects there. Elements inside w:rPr, w:pPr and w:sectPr stand in
// the order the schema fixes, which strict readers insist on.
#include "export/docx_writer.h"

#include "export/part_stream.h"
#include "export/xml_text.h"

// Each XML part written here starts with this declaration, whether through rootOpen,
// contentTypesXml or relationshipsXml.
static const char* const kXmlDecl =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Every root element declares these two namespaces through rootOpen; the r prefix is what the r:id
// attributes of the header and footer references in sectPr rely on.
static const char* const kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
static const char* const kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// relationship() appends the type name to this base, so "styles" becomes the base followed by
// "styles".
static const char* const kRelTypes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Returns the declaration and the root's open tag with both namespaces; the caller appends the
// closing tag itself, as pagePart does with "</" + element + ">".
static std::string rootOpen(const char* element) {
    return std::string(kXmlDecl) + "<" + element + " xmlns:w=\"" + kW + "\" xmlns:r=\"" + kR +
           "\">";
}

// --- Runs -----------------------------------------------------------------------------------

static std::string runProperties(unsigned attrs) {
    // With no attributes the run gets no w:rPr at all rather than an empty one.
    if (attrs == 0) return "";
    std::string p = "<w:rPr>";
    // Bold and italic set both the plain and the complex-script flag, so complex-script text in
    // the run shows them as well.
    if (attrs & kAttrBold) p += "<w:b/><w:bCs/>";
    if (attrs & kAttrItalic) p += "<w:i/><w:iCs/>";
    if (attrs & kAttrStrike) p += "<w:strike/>";
    if (attrs & kAttrUnderline) p += "<w:u w:val=\"single\"/>";
    // A run holds a single vertAlign, so when both bits are set superscript wins and subscript is
    // dropped.
    if (attrs & kAttrSuper)
        p += "<w:vertAlign w:val=\"superscript\"/>";
    else if (attrs & kAttrSub)
        p += "<w:vertAlign w:val=\"subscript\"/>";
    return p + "</w:rPr>";
}

// A run of text; tabs become w:tab, everything else is kept as written.
static void appendRun(std::string& out, std::string_view text, unsigned attrs) {
    // The properties are built once and repeated on every w:r, because each tab closes one run and
    // the next piece starts another.
    const std::string props = runProperties(attrs);
    // Each pass writes one run holding the text up to the next tab and then that tab. For "a\tb"
    // this gives a run with "a" and a w:tab, then a run with "b"; "\t\t" gives two runs holding
    // only w:tab; empty text writes nothing.
    for (size_t start = 0; start < text.size();) {
        size_t tab = text.find('\t', start);
        // With no tab left the rest of the text is the last piece, and start = size + 1 ends the
        // loop.
        if (tab == std::string_view::npos) tab = text.size();
        out += "<w:r>" + props;
        if (tab > start) {
            // xml:space="preserve" keeps leading and trailing spaces that readers may otherwise
            // drop.
            out += "<w:t xml:space=\"preserve\">";
            appendEscaped(out, text.substr(start, tab - start));
            out += "</w:t>";
        }
        if (tab < text.size()) out += "<w:tab/>";
        out += "</w:r>";
        start = tab + 1;
    }
}

// Note k refers to footnote id k + 1, the id footnotesXml gives it, because ids -1 and 0 belong to
// the separator notes.
static void appendNoteReference(std::string& out, i64 note) {
    out +=
        "<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference w:id=\"" +
        std::to_string(note + 1) + "\"/></w:r>";
}

// --- document.xml ---------------------------------------------------------------------------

// The header and footer stand in the page margin and the text keeps a third of an inch from
// them, as the page layout of the ODT export has it.
static std::string sectionProperties(const ExportDoc& doc, bool header, bool footer) {
    const PageGeometry g = pageGeometry(doc);
    // 480 twips is a third of an inch. With marginTop 1440 and a header, the header stands 1440
    // from the top edge and the text starts at 1920; without a header the text starts at 1440.
    constexpr i64 kGap = 480;
    std::string s = "<w:sectPr>";
    if (header) s += "<w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/>";
    if (footer) s += "<w:footerReference w:type=\"default\" r:id=\"rIdFooter\"/>";
    s += "<w:pgSz" + xmlAttr("w:w", g.width) + xmlAttr("w:h", g.height) + "/>";
    s += "<w:pgMar" + xmlAttr("w:top", g.marginTop + (header ? kGap : 0)) +
         xmlAttr("w:right", g.marginRight) +
         xmlAttr("w:bottom", g.marginBottom + (footer ? kGap : 0)) +
         xmlAttr("w:left", g.marginLeft) + xmlAttr("w:header", g.marginTop) +
         xmlAttr("w:footer", g.marginBottom) + " w:gutter=\"0\"/>";
    return s + "</w:sectPr>";
}

namespace {

// Writes document.xml through the PartWriter calls: begin opens the body, paragraph appends one
// w:p per paragraph, and end closes the body with sectPr, which must be its last child. It keeps a
// reference to doc, so doc must outlive the writer.
class DocxDocument : public PartWriter {
   public:
    DocxDocument(const ExportDoc& doc, bool header, bool footer)
        : doc_(doc), header_(header), footer_(footer) {}

    void begin(std::string& out) override {
        out += rootOpen("w:document");
        out += "<w:body>\n";
    }

    void paragraph(std::string& out, const ExportParagraph& p) override {
        out += "<w:p>";
        // w:pPr is written only when a flag is set, with its children in schema order: keepNext,
        // pageBreakBefore, jc.
        if (p.pageBreakBefore || p.keepWithNext || p.centred) {
            out += "<w:pPr>";
            if (p.keepWithNext) out += "<w:keepNext/>";
            if (p.pageBreakBefore) out += "<w:pageBreakBefore/>";
            if (p.centred) out += "<w:jc w:val=\"center\"/>";
            out += "</w:pPr>";
        }
        for (const TextRun& run : p.runs) appendRun(out, run.text, run.attrs);
        // All note references follow the paragraph's text, in the order of p.notes, so each marks
        // the paragraph's end rather than a place inside it.
        for (const i64 note : p.notes) appendNoteReference(out, note);
        out += "</w:p>\n";
    }

    void end(std::string& out) override {
        out += sectionProperties(doc_, header_, footer_);
        out += "</w:body></w:document>\n";
    }

   private:
    const ExportDoc& doc_;
    bool header_, footer_;
};

}  // namespace

// --- The other parts ------------------------------------------------------------------------

// A header or footer part: one paragraph, every "#" a PAGE field.
// Parts of a header or footer held apart by tabs: two go to the left and right edges, three to
// the left, the middle and the right.
static std::string pageLineTabs(const std::string& text, i64 width) {
    // width is the text width between the margins. One tab ("a\tb") sets only a right stop at
    // width; two tabs ("a\tb\tc") add a centre stop at width / 2. More tabs still give only these
    // two stops.
    const auto tabs = std::count(text.begin(), text.end(), '\t');
    if (tabs == 0) return "";
    std::string out = "<w:tabs>";
    if (tabs > 1) out += "<w:tab w:val=\"center\"" + xmlAttr("w:pos", width / 2) + "/>";
    out += "<w:tab w:val=\"right\"" + xmlAttr("w:pos", width) + "/>";
    return out + "</w:tabs>";
}

// Builds a header or footer part holding a single paragraph in the given style. Text between '#'
// characters goes through appendRun, so its tabs reach the stops from pageLineTabs, and each '#'
// becomes a PAGE field whose shown value "1" stands until the reader updates the field.
static std::string pagePart(const char* element, const std::string& text, const char* style,
                            bool centred, i64 width) {
    std::string out = rootOpen(element);
    out += std::string("<w:p><w:pPr><w:pStyle w:val=\"") + style + "\"/>" +
           pageLineTabs(text, width) + (centred ? "<w:jc w:val=\"center\"/>" : "") + "</w:pPr>";
    size_t start = 0;
    // For "Page #" this writes the run "Page " and then the field; for "#" alone the empty runs
    // before and after the field write nothing.
    for (size_t hash; (hash = text.find('#', start)) != std::string::npos; start = hash + 1) {
        appendRun(out, std::string_view(text).substr(start, hash - start), 0);
        out += "<w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1</w:t></w:r></w:fldSimple>";
    }
    appendRun(out, std::string_view(text).substr(start), 0);
    out += std::string("</w:p></") + element + ">\n";
    return out;
}

// The separator and continuation separator come first with ids -1 and 0, tightly spaced. User
// notes follow as ids 1, 2, …, matching appendNoteReference, each starting with its own number
// mark in the FootnoteReference style.
static std::string footnotesXml(const ExportDoc& doc) {
    std::string out = rootOpen("w:footnotes");
    const char* const kTight =
        "<w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr>";
    out += std::string("<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p>") + kTight +
           "<w:r><w:separator/></w:r></w:p></w:footnote>";
    out += std::string("<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p>") + kTight +
           "<w:r><w:continuationSeparator/></w:r></w:p></w:footnote>";
    for (size_t k = 0; k < doc.footnotes.size(); ++k) {
        out += "<w:footnote w:id=\"" + std::to_string(k + 1) +
               "\"><w:p><w:pPr><w:pStyle w:val=\"FootnoteText\"/></w:pPr><w:r><w:rPr><w:rStyle "
               "w:val=\"FootnoteReference\"/></w:rPr><w:footnoteRef/></w:r>";
        // The leading space keeps the note's number apart from its text.
        appendRun(out, " " + doc.footnotes[k], 0);
        out += "</w:p></w:footnote>";
    }
    return out + "</w:footnotes>\n";
}

// A paragraph style based on Normal; the page's edges and the notes have no indents or spacing
// of the text's own.
static std::string paragraphStyleXml(const char* id, const char* name,
                                     const std::string& runProps = "") {
    // The zero spacing and zero indents override whatever Normal sets, so headers, footers and
    // notes ignore the body's line spacing and indents.
    return "<w:style w:type=\"paragraph\"" + xmlAttr("w:styleId", id) + "><w:name" +
           xmlAttr("w:val", name) +
           "/><w:basedOn w:val=\"Normal\"/><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" "
           "w:lineRule=\"auto\"/><w:ind w:left=\"0\" w:right=\"0\"/></w:pPr>" +
           runProps + "</w:style>";
}

static std::string stylesXml(const ExportDoc& doc) {
    const PageGeometry g = pageGeometry(doc);
    // w:sz is in half-points, so 24 is 12 point here and 20 is 10 point in FootnoteText.
    const char* font = doc.plain ? "Courier New" : "Times New Roman";
    std::string out = rootOpen("w:styles");
    out += "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts" + xmlAttr("w:ascii", font) +
           xmlAttr("w:hAnsi", font) + xmlAttr("w:cs", font) +
           "/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr></w:rPrDefault>"
           "<w:pPrDefault><w:pPr/></w:pPrDefault></w:docDefaults>";
    out +=
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
        "w:val=\"Normal\"/><w:pPr><w:spacing" +
        xmlAttr("w:after", doc.plain ? 0 : 240) + xmlAttr("w:line", doc.lineSpacing * 240) +
        " w:lineRule=\"auto\"/><w:ind" + xmlAttr("w:left", g.indentLeft) +
        xmlAttr("w:right", g.indentRight) + "/></w:pPr></w:style>";
    out += paragraphStyleXml("Header", "header");
    out += paragraphStyleXml("Footer", "footer");
    out += paragraphStyleXml("FootnoteText", "footnote text",
                             "<w:rPr><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr>");
    out +=
        "<w:style w:type=\"character\" w:styleId=\"FootnoteReference\"><w:name "
        "w:val=\"footnote reference\"/><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"
        "</w:style>";
    return out + "</w:styles>\n";
}

// Names the two separator notes, by the same ids -1 and 0 that footnotesXml writes.
static std::string settingsXml() {
    return rootOpen("w:settings") +
           "<w:footnotePr><w:footnote w:id=\"-1\"/><w:footnote w:id=\"0\"/></w:footnotePr>"
           "</w:settings>\n";
}

// Header and footer overrides are added on the same two flags that decide the relationships and
// parts in docxPackage, so every part written has a content type.
static std::string contentTypesXml(bool header, bool footer) {
    const std::string main = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    std::string out =
        std::string(kXmlDecl) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/"
        "vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    // For example, part("styles.xml", "styles") declares /word/styles.xml with the
    // wordprocessingml "styles+xml" type.
    const auto part = [&](const char* name, const char* type) {
        out += std::string("<Override PartName=\"/word/") + name + "\" ContentType=\"" + main +
               type + "+xml\"/>";
    };
    part("document.xml", "document.main");
    part("styles.xml", "styles");
    part("settings.xml", "settings");
    part("footnotes.xml", "footnotes");
    if (header) part("header1.xml", "header");
    if (footer) part("footer1.xml", "footer");
    return out + "</Types>\n";
}

static std::string relationship(const char* id, const char* type, const char* target) {
    return std::string("<Relationship Id=\"") + id + "\" Type=\"" + kRelTypes + type +
           "\" Target=\"" + target + "\"/>";
}

static std::string relationshipsXml(const std::string& body) {
    return std::string(kXmlDecl) +
           "<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           body + "</Relationships>\n";
}

// A footer exists when it has text or page numbers are asked for. With no footer text it becomes a
// centred "#", a lone page number. rIdHeader and rIdFooter are the ids sectionProperties refers
// to, and width is the text width that pageLineTabs uses for its stops.
std::vector<ZipEntry> docxPackage(const ExportDoc& doc, ParagraphSource& paragraphs) {
    const PageGeometry g = pageGeometry(doc);
    const i64 width = g.width - g.marginLeft - g.marginRight;
    const bool header = !doc.header.empty();
    const bool footer = !doc.footer.empty() || doc.pageNumberFooter;
    std::string rels = relationship("rIdStyles", "styles", "styles.xml") +
                       relationship("rIdSettings", "settings", "settings.xml") +
                       relationship("rIdFootnotes", "footnotes", "footnotes.xml");
    if (header) rels += relationship("rIdHeader", "header", "header1.xml");
    if (footer) rels += relationship("rIdFooter", "footer", "footer1.xml");
    std::vector<ZipEntry> parts = {
        {"[Content_Types].xml", contentTypesXml(header, footer), false},
        {"_rels/.rels",
         relationshipsXml(relationship("rId1", "officeDocument", "word/document.xml")), false},
        {"word/_rels/document.xml.rels", relationshipsXml(rels), false},
        {"word/document.xml", "", false,
         partPieces(std::make_unique<DocxDocument>(doc, header, footer), paragraphs)},
        {"word/styles.xml", stylesXml(doc), false},
        {"word/settings.xml", settingsXml(), false},
        {"word/footnotes.xml", footnotesXml(doc), false},
    };
    if (header)
        parts.push_back(
            {"word/header1.xml", pagePart("w:hdr", doc.header, "Header", false, width), false});
    if (footer) {
        const std::string text = doc.footer.empty() ? "#" : doc.footer;
        parts.push_back({"word/footer1.xml",
                         pagePart("w:ftr", text, "Footer", doc.footer.empty(), width), false});
    }
    return parts;
}

std::vector<ZipEntry> docxParts(const ExportDoc& doc) {
    // Puts the document's own paragraphs behind a ParagraphList, builds the package from them, and
    // passes the entries to makeEntriesWhole before returning them.
    ParagraphList paragraphs(doc.paragraphs);
    std::vector<ZipEntry> parts = docxPackage(doc, paragraphs);
    makeEntriesWhole(parts);
    return parts;
}
