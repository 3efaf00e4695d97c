// The Markdown writer. Emphasis in CommonMark depends on what stands around each delimiter, so a
// delimiter that the runs would put next to a space or another delimiter may not count. Rather
// than second-guess those rules, each paragraph is read back with the same parser the import
// uses, and when it does not give the runs it was written from, its formatting is written with
// HTML tags instead, which CommonMark always takes as written.
#include "export/markdown_writer.h"

#include <algorithm>

#include "export/markdown_blocks.h"
#include "files/markdown_import.h"

namespace {

struct Marks {
    unsigned attr;
    const char* open;
    const char* close;
};

}  // namespace

// In the order they open; they close in reverse.
static const Marks kDelimiters[] = {
    {kAttrBold, "**", "**"},         {kAttrItalic, "*", "*"},         {kAttrStrike, "~~", "~~"},
    {kAttrUnderline, "<u>", "</u>"}, {kAttrSuper, "<sup>", "</sup>"}, {kAttrSub, "<sub>", "</sub>"},
};
static const Marks kTags[] = {
    {kAttrBold, "<b>", "</b>"},      {kAttrItalic, "<i>", "</i>"},    {kAttrStrike, "<s>", "</s>"},
    {kAttrUnderline, "<u>", "</u>"}, {kAttrSuper, "<sup>", "</sup>"}, {kAttrSub, "<sub>", "</sub>"},
};

// Characters that mean something anywhere in a line of Markdown (or to its common readers).
static constexpr std::string_view kEscapedAnywhere = "\\`*_[]<>~^&|";

// Escapes `text`; `lineStart` when it begins the paragraph, where "#", "-", "+" and "1." or "1)"
// would start a heading or a list.
static void appendText(std::string& out, std::string_view text, bool lineStart) {
    size_t digits = 0;
    while (lineStart && digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool startsBlock =
            lineStart && ((i == 0 && (c == '#' || c == '-' || c == '+')) ||
                          (i == digits && digits > 0 && (c == '.' || c == ')')));
        if (startsBlock || kEscapedAnywhere.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
}

namespace {

// A piece of the paragraph with the formatting it is written in.
struct Piece {
    std::string_view text;
    unsigned attrs;
};

}  // namespace

// The runs cut so that white space at a run's edge stands outside its formatting: a delimiter
// next to a space would not count. Such space takes what both neighbours share.
static std::vector<Piece> piecesOf(const std::vector<TextRun>& runs) {
    std::vector<Piece> pieces;
    for (const TextRun& run : runs) {
        const std::string_view t = run.text;
        const size_t first = t.find_first_not_of(" \t");
        if (first == std::string_view::npos) {
            pieces.push_back({t, 0});
            continue;
        }
        const size_t last = t.find_last_not_of(" \t");
        if (first > 0) pieces.push_back({t.substr(0, first), 0});
        pieces.push_back({t.substr(first, last + 1 - first), run.attrs});
        if (last + 1 < t.size()) pieces.push_back({t.substr(last + 1), 0});
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].text.find_first_not_of(" \t") != std::string_view::npos) continue;
        const unsigned before = i > 0 ? pieces[i - 1].attrs : 0;
        unsigned after = 0;
        for (size_t k = i + 1; k < pieces.size(); ++k) {
            if (pieces[k].text.find_first_not_of(" \t") == std::string_view::npos) continue;
            after = pieces[k].attrs;
            break;
        }
        pieces[i].attrs = before & after;
    }
    return pieces;
}

// Writes the pieces with nested marks: a mark stays open as long as the text keeps its
// attribute, and closing one closes the marks opened after it too.
template <size_t N>
static std::string writeMarked(const std::vector<Piece>& pieces, const Marks (&marks)[N]) {
    std::string out;
    std::vector<const Marks*> open;
    const auto closeTo = [&](size_t depth) {
        while (open.size() > depth) {
            out += open.back()->close;
            open.pop_back();
        }
    };
    for (const Piece& piece : pieces) {
        size_t keep = 0;
        while (keep < open.size() && (piece.attrs & open[keep]->attr)) ++keep;
        closeTo(keep);
        for (const Marks& m : marks) {
            if (!(piece.attrs & m.attr)) continue;
            if (std::none_of(open.begin(), open.end(), [&](const Marks* o) { return o == &m; })) {
                out += m.open;
                open.push_back(&m);
            }
        }
        appendText(out, piece.text, out.empty());
    }
    closeTo(0);
    return out;
}

// Plain mode keeps the blanks at a line's ends, which Markdown would drop, as references.
static std::string keepEdgeBlanks(std::string md) {
    const auto ref = [](char c) { return std::string(c == '\t' ? "&#9;" : "&#32;"); };
    size_t lead = 0;
    while (lead < md.size() && (md[lead] == ' ' || md[lead] == '\t')) ++lead;
    size_t trail = 0;
    while (trail < md.size() - lead &&
           (md[md.size() - 1 - trail] == ' ' || md[md.size() - 1 - trail] == '\t'))
        ++trail;
    std::string out;
    for (size_t i = 0; i < lead; ++i) out += ref(md[i]);
    out.append(md, lead, md.size() - lead - trail);
    for (size_t i = md.size() - trail; i < md.size(); ++i) out += ref(md[i]);
    return out;
}

// The runs' text with their formatting as print controls, which is what the import reads back.
static std::string asDocumentText(const std::vector<TextRun>& runs) {
    static const std::pair<unsigned, char> kControls[] = {
        {kAttrBold, '\x02'},   {kAttrItalic, '\x19'}, {kAttrUnderline, '\x13'},
        {kAttrStrike, '\x18'}, {kAttrSuper, '\x14'},  {kAttrSub, '\x16'},
    };
    std::string out;
    unsigned on = 0;
    for (const TextRun& run : runs) {
        for (const auto& [attr, control] : kControls)
            if ((on ^ run.attrs) & attr) out += control;
        on = run.attrs;
        out += run.text;
    }
    return out;
}

// Whether `md` reads back as the pieces it was written from (blanks at the edges of formatting
// being unformatted already).
static bool readsBackAs(const std::string& md, const std::vector<Piece>& pieces) {
    std::vector<TextRun> runs;
    for (const Piece& p : pieces) runs.push_back({std::string(p.text), p.attrs});
    i64 dropped = 0;
    return paragraphRuns({markdownParagraphText(md)}, false, dropped) ==
           paragraphRuns({asDocumentText(runs)}, false, dropped);
}

std::string markdownParagraph(const std::vector<TextRun>& runs, bool plain) {
    const std::vector<Piece> pieces = piecesOf(runs);
    std::string md = writeMarked(pieces, kDelimiters);
    if (!readsBackAs(md, pieces)) md = writeMarked(pieces, kTags);
    return plain ? keepEdgeBlanks(std::move(md)) : md;
}

// A header or footer: Markdown has no pages, so no page number, and no columns, so the parts
// that stand apart on paper are set apart by a dash.
static std::string pageLineMarkdown(const std::string& text) {
    std::string line = withoutPageNumber(text);
    for (size_t tab; (tab = line.find('\t')) != std::string::npos;)
        line.replace(tab, 1, " \u2014 ");
    return line.empty() ? line : markdownParagraph({{line, 0}}, false);
}

namespace {

// Blocks stand apart by an empty line.
class MarkdownText : public PartWriter {
   public:
    explicit MarkdownText(const ExportDoc& doc) : doc_(doc) {}

    void begin(std::string& out) override {
        started_ = false;
        kept_.clear();
        if (const std::string header = pageLineMarkdown(doc_.header); !header.empty())
            block(out, header);
    }

    void paragraph(std::string& out, const ExportParagraph& p) override {
        if (!kept_.empty() && (p.kept != kept_.front().kept || p.pageBreakBefore))
            flushKept(out);
        if (p.pageBreakBefore) block(out, "* * *");
        if (p.kept != 0) {  // a line of code or a table row: written with the rest of its block
            kept_.push_back(p);
            return;
        }
        std::string text = markdownParagraph(p.runs, doc_.plain);
        for (const i64 note : p.notes) text += "[^" + std::to_string(note + 1) + "]";
        // An empty line of plain text cannot be a paragraph of its own in Markdown.
        if (text.empty()) text = "&#32;";
        block(out, text);
    }

    void end(std::string& out) override {
        flushKept(out);
        if (const std::string footer = pageLineMarkdown(doc_.footer); !footer.empty())
            block(out, footer);
        for (size_t k = 0; k < doc_.footnotes.size(); ++k) {
            std::string def = "[^" + std::to_string(k + 1) + "]: ";
            appendText(def, doc_.footnotes[k], false);
            block(out, def);
        }
    }

   private:
    void flushKept(std::string& out) {
        if (kept_.empty()) return;
        block(out, markdownKeptBlock(kept_.data(), kept_.size(), doc_.leftMargin,
                                     [](const auto& runs) { return markdownParagraph(runs, false); }));
        // A note after code or a table has its mark after the block.
        std::string marks;
        for (const ExportParagraph& k : kept_)
            for (const i64 note : k.notes) marks += "[^" + std::to_string(note + 1) + "]";
        if (!marks.empty()) block(out, marks);
        kept_.clear();
    }

    void block(std::string& out, const std::string& text) {
        if (started_) out += "\n";
        started_ = true;
        out += text;
        out += "\n";
    }

    const ExportDoc& doc_;
    bool started_ = false;
    std::vector<ExportParagraph> kept_;  // the code or table block being read
};

}  // namespace

std::unique_ptr<PartWriter> markdownWriter(const ExportDoc& doc) {
    return std::make_unique<MarkdownText>(doc);
}

std::string markdownDocument(const ExportDoc& doc) {
    MarkdownText text(doc);
    ParagraphList paragraphs(doc.paragraphs);
    return wholePart(text, paragraphs);
}
