// The HTML writer. Formatting uses the presentational elements (b, i, u, s, sup, sub) that match
// the print controls one for one; each run opens and closes its own, so they always nest. Page
// breaks and keep-with-next become print style rules, which is all a web page has of pages.
#include "export/html_writer.h"

#include <algorithm>

#include "export/xml_text.h"

static const std::pair<unsigned, const char*> kTags[] = {
    {kAttrBold, "b"},   {kAttrItalic, "i"},  {kAttrUnderline, "u"},
    {kAttrStrike, "s"}, {kAttrSuper, "sup"}, {kAttrSub, "sub"},
};

static void appendRuns(std::string& out, const std::vector<TextRun>& runs) {
    for (const TextRun& run : runs) {
        for (const auto& [attr, tag] : kTags)
            if (run.attrs & attr) out.append("<").append(tag).append(">");
        appendEscaped(out, run.text);
        for (auto it = std::rbegin(kTags); it != std::rend(kTags); ++it)
            if (run.attrs & it->first) out.append("</").append(it->second).append(">");
    }
}

static std::string noteNumber(i64 note) {
    return std::to_string(note + 1);
}

static void appendParagraph(std::string& out, const ExportParagraph& p, bool plain) {
    out += "<p";
    if (p.pageBreakBefore || p.keepWithNext || p.centred) {
        std::string classes;
        if (p.pageBreakBefore) classes += " new-page";
        if (p.keepWithNext) classes += " keep";
        if (p.centred) classes += " centred";
        out += " class=\"" + classes.substr(1) + '"';
    }
    out += '>';
    appendRuns(out, p.runs);
    for (const i64 note : p.notes) {
        const std::string n = noteNumber(note);
        out += "<sup class=\"note\"><a href=\"#note-" + n + "\" id=\"ref-" + n + "\">" + n +
               "</a></sup>";
    }
    if (plain && p.runs.empty() && p.notes.empty()) out += "<br>";
    out += "</p>\n";
}

// A header or footer: parts held apart by tabs spread over the width, as on the printed page.
static std::string pageLineHtml(const std::string& text) {
    std::string out = "<p class=\"parts\">";
    for (size_t start = 0;;) {
        const size_t tab = text.find('\t', start);
        // The space between the parts keeps them words apart for readers without the style.
        if (start > 0) out += ' ';
        out += "<span>" + escapeMarkup(text.substr(start, tab - start)) + "</span>";
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return out + "</p>";
}

// Measures in characters, held to what a screen can show.
static std::string styleSheet(const ExportDoc& doc) {
    const i64 left = std::clamp<i64>(doc.leftMargin, 0, 40);
    const i64 width = std::clamp<i64>(doc.rightMargin - doc.leftMargin, 20, 200);
    const std::string spacing =
        std::to_string(doc.lineSpacing * 3 / 2) + (doc.lineSpacing % 2 == 0 ? "" : ".5");
    std::string css = "body { font-family: serif; margin: 2em; }\n";
    css += "main p, header, footer, .footnotes { margin-left: " + std::to_string(left) +
           "ch; max-width: " + std::to_string(width) + "ch; }\n";
    css += "main p { line-height: " + spacing +
           "; margin-top: 0; margin-bottom: " + (doc.plain ? "0" : "1em") + "; }\n";
    if (doc.plain) css += "main p { white-space: pre-wrap; font-family: monospace; }\n";
    css += "header, footer, .footnotes { font-size: 0.9em; color: #444; }\n";
    css += ".parts { display: flex; justify-content: space-between; }\n";
    css += "p.centred { text-align: center; }\n";
    css += ".new-page { break-before: page; }\n";
    css += ".keep { break-after: avoid-page; }\n";
    css += "sup.note a { text-decoration: none; }\n";
    return css;
}

namespace {

class HtmlPage : public PartWriter {
   public:
    explicit HtmlPage(const ExportDoc& doc) : doc_(doc) {}

    void begin(std::string& out) override {
        out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
        // The page runs nothing and loads nothing: only its own style element applies.
        out +=
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "style-src 'unsafe-inline'\">\n";
        out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
        out += "<meta name=\"generator\" content=\"Quillory\">\n";
        out += "<title>" + escapeMarkup(doc_.title) + "</title>\n";
        out += "<style>\n" + styleSheet(doc_) + "</style>\n</head>\n<body>\n";
        if (const std::string header = withoutPageNumber(doc_.header); !header.empty())
            out += "<header>" + pageLineHtml(header) + "</header>\n";
        out += "<main>\n";
    }

    void paragraph(std::string& out, const ExportParagraph& p) override {
        appendParagraph(out, p, doc_.plain);
    }

    void end(std::string& out) override {
        out += "</main>\n";
        if (!doc_.footnotes.empty()) {
            out += "<section class=\"footnotes\">\n<hr>\n<ol>\n";
            for (size_t k = 0; k < doc_.footnotes.size(); ++k) {
                const std::string n = noteNumber(static_cast<i64>(k));
                out += "<li id=\"note-" + n + "\">" + escapeMarkup(doc_.footnotes[k]) +
                       " <a href=\"#ref-" + n + "\">\u21a9</a></li>\n";
            }
            out += "</ol>\n</section>\n";
        }
        if (const std::string footer = withoutPageNumber(doc_.footer); !footer.empty())
            out += "<footer>" + pageLineHtml(footer) + "</footer>\n";
        out += "</body>\n</html>\n";
    }

   private:
    const ExportDoc& doc_;
};

}  // namespace

std::unique_ptr<PartWriter> htmlWriter(const ExportDoc& doc) {
    return std::make_unique<HtmlPage>(doc);
}

std::string htmlDocument(const ExportDoc& doc) {
    HtmlPage page(doc);
    ParagraphList paragraphs(doc.paragraphs);
    return wholePart(page, paragraphs);
}
