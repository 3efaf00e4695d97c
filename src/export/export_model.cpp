// Building the export model. Paragraphs are those that reformatting works on: text lines joined
// by soft returns, ended by a hard return, a blank line or a dot line. Dot lines become settings,
// page breaks, keep-with-next and footnotes, never text. A footnote's mark follows the paragraph
// before its line, as the printout appends it to the last line printed before the note.
#include "export/export_model.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "document/buffer.h"
#include "document/dot_lines.h"
#include "export/xml_text.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "print/dot_commands.h"
#include "wrap/hard_wrap.h"

// --- Runs -----------------------------------------------------------------------------------

// Each print control flips a toggle of its own (bit i for entry i); double-strike shows as bold.
struct Toggle {
    unsigned char control;
    unsigned attr;
};
static constexpr Toggle kToggles[] = {
    {0x02, kAttrBold},   {0x04, kAttrBold},  {0x19, kAttrItalic}, {0x13, kAttrUnderline},
    {0x18, kAttrStrike}, {0x14, kAttrSuper}, {0x16, kAttrSub}};

static unsigned toggleOf(unsigned char b) {
    if (b >= 0x20) return 0;
    for (size_t i = 0; i < std::size(kToggles); ++i)
        if (kToggles[i].control == b) return 1u << i;
    return 0;
}

static unsigned attrsOfToggles(unsigned toggles) {
    unsigned attrs = 0;
    for (size_t i = 0; i < std::size(kToggles); ++i)
        if (toggles & (1u << i)) attrs |= kToggles[i].attr;
    return attrs;
}

namespace {

// Collects the runs of one paragraph character by character.
struct RunBuilder {
    bool plain;
    i64& dropped;
    std::vector<TextRun> runs;
    unsigned toggles = 0;
    bool spacePending = false;  // white space seen since the last character (collapsed)
    unsigned spaceAttrs = 0;

    void add(std::string_view ch, unsigned attrs) {
        if (spacePending) {
            spacePending = false;
            if (!runs.empty()) append(" ", spaceAttrs);
        }
        append(ch, attrs);
    }

    void append(std::string_view ch, unsigned attrs) {
        if (runs.empty() || runs.back().attrs != attrs) runs.push_back({"", attrs});
        runs.back().text += ch;
    }

    void whiteSpace() {
        if (!spacePending) spaceAttrs = attrsOfToggles(toggles);
        spacePending = true;
    }

    void line(std::string_view s);
};

}  // namespace

void RunBuilder::line(std::string_view s) {
    const i64 len = byteLen(s);
    for (i64 pos = 0; pos < len;) {
        const auto b = static_cast<unsigned char>(s[static_cast<size_t>(pos)]);
        if (b < 0x80) {
            ++pos;
            if (const unsigned t = toggleOf(b); t != 0) {
                toggles ^= t;
            } else if (b == ' ' || (b >= '\t' && b <= '\r')) {
                if (!plain)
                    whiteSpace();
                else if (b == ' ' || b == '\t')
                    add(std::string_view(s.data() + pos - 1, 1), attrsOfToggles(toggles));
                else
                    ++dropped;
            } else if (b < 0x20 || b == 0x7F) {
                ++dropped;
            } else {
                add(std::string_view(s.data() + pos - 1, 1), attrsOfToggles(toggles));
            }
            continue;
        }
        const i64 next = nextRuneStart(s, pos);
        const std::string_view ch =
            s.substr(static_cast<size_t>(pos), static_cast<size_t>(next - pos));
        const int32_t cp = decodeUtf8Char(ch);
        if (cp < 0) {
            add("\xEF\xBF\xBD", attrsOfToggles(toggles));  // U+FFFD for a byte that is no UTF-8
            ++pos;
            continue;
        }
        pos = next;
        if (allowedInMarkup(cp))
            add(ch, attrsOfToggles(toggles));
        else
            ++dropped;
    }
}

static bool onlySpaces(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// A space between two runs of the same formatting takes that formatting, so "bold" broken by a
// soft return that the editor reopened on the next line stays one run.
static void mergeSpaces(std::vector<TextRun>& runs) {
    std::vector<TextRun> out;
    out.reserve(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        TextRun& run = runs[i];
        if (!out.empty() && i + 1 < runs.size() && onlySpaces(run.text) &&
            out.back().attrs == runs[i + 1].attrs) {
            out.back().text += run.text;
            out.back().text += runs[i + 1].text;
            ++i;
            continue;
        }
        if (!out.empty() && out.back().attrs == run.attrs)
            out.back().text += run.text;
        else
            out.push_back(std::move(run));
    }
    runs = std::move(out);
}

std::vector<TextRun> paragraphRuns(const std::vector<std::string_view>& lines, bool plain,
                                   i64& dropped) {
    RunBuilder b{plain, dropped, {}};
    for (const std::string_view line : lines) {
        b.line(line);
        if (!plain) b.whiteSpace();  // the line end joins the next line with one space
    }
    if (!plain) mergeSpaces(b.runs);
    return std::move(b.runs);
}

// Plain text of a dot line's argument or a header: print controls are not read there.
static std::string plainText(std::string_view s, i64& dropped) {
    std::string out;
    for (const TextRun& run : paragraphRuns({s}, false, dropped)) out += run.text;
    return out;
}

// A header or footer: runs of two or more spaces keep parts apart (a name at the left, a word
// at the right), so they become tabs the formats align; single spaces stay.
static std::string pageLineText(std::string_view s, i64& dropped) {
    std::string out;
    for (size_t start = 0; start < s.size();) {
        size_t gap = s.find("  ", start);
        if (gap == std::string_view::npos) gap = s.size();
        const std::string part = plainText(s.substr(start, gap - start), dropped);
        if (!part.empty()) out += (out.empty() ? "" : "\t") + part;
        start = s.find_first_not_of(' ', gap);
        if (start == std::string_view::npos) break;
    }
    return out;
}

static bool isPageWordOrMark(std::string_view word) {
    static constexpr std::string_view kDangling[] = {"page",   "Page", "PAGE", "p.", "-", "\u2013",
                                                     "\u2014", "|",    ":",    "/",  ","};
    for (const std::string_view w : kDangling)
        if (word == w) return true;
    return false;
}

std::string withoutPageNumber(const std::string& text) {
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t tab = text.find('\t', start);
        std::string part = text.substr(start, tab - start);
        if (part.find('#') != std::string::npos) {
            std::vector<std::string> words;
            for (size_t w = 0; w < part.size();) {
                const size_t end = std::min(part.find(' ', w), part.size());
                std::string word = part.substr(w, end - w);
                w = end + 1;
                const size_t hash = word.find('#');
                if (hash != std::string::npos) {
                    word.erase(hash, 1);
                    while (!words.empty() && isPageWordOrMark(words.back())) words.pop_back();
                    if (word.empty() || isPageWordOrMark(word)) continue;
                }
                if (!word.empty()) words.push_back(word);
            }
            while (!words.empty() && isPageWordOrMark(words.back())) words.pop_back();
            part.clear();
            for (const std::string& w : words) part += (part.empty() ? "" : " ") + w;
        }
        if (!part.empty()) parts.push_back(part);
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "\t") + p;
    return out;
}

// --- Paragraphs -----------------------------------------------------------------------------

// A one-line paragraph whose leading spaces put it in the middle between the margins, as the
// centring command leaves it (within a column either way: the text's width may be odd).
static bool centredLine(std::string_view line) {
    const size_t lead = line.find_first_not_of(' ');
    if (lead == std::string_view::npos || static_cast<i64>(lead) <= gLeftMargin) return false;
    const std::string_view text = trimSpace(line);
    const i64 room = gRightMargin - gLeftMargin;
    for (const i64 chars : {runeIndexOf(text, byteLen(text)), dispWidth(text)}) {
        const i64 pad = std::max<i64>((room - chars) / 2 + gLeftMargin, 0);
        if (std::abs(static_cast<i64>(lead) - pad) <= 1) return true;
    }
    return false;
}

void DocumentParagraphs::rewind() {
    line_ = dropped_ = pushed_ = notes_ = 0;
    pending_.clear();
    breakPending_ = keepPending_ = paragraphSinceBreak_ = false;
    held_ = ready_ = false;
}

void DocumentParagraphs::endParagraph() {
    if (pending_.empty()) return;
    ExportParagraph p;
    p.runs = paragraphRuns(pending_, false, dropped_);
    p.centred = pending_.size() == 1 && centredLine(pending_.front());
    pending_.clear();
    if (p.runs.empty()) return;  // only print controls or spaces
    push(std::move(p));
}

// A line makes one paragraph at most, so the one it completes is never overwritten unread.
void DocumentParagraphs::push(ExportParagraph p) {
    p.pageBreakBefore = breakPending_ && pushed_ > 0;
    p.keepWithNext = keepPending_;
    breakPending_ = keepPending_ = false;
    paragraphSinceBreak_ = true;
    ++pushed_;
    if (held_) {
        out_ = std::move(last_);
        ready_ = true;
    }
    last_ = std::move(p);
    held_ = true;
}

void DocumentParagraphs::keptLine(std::string_view line, unsigned char kind) {
    endParagraph();
    ExportParagraph p;
    p.runs = paragraphRuns({line}, true, dropped_);
    p.kept = kind;
    push(std::move(p));
}

void DocumentParagraphs::footnote() {
    const i64 note = notes_++;
    if (paragraphSinceBreak_ && !breakPending_) {
        last_.notes.push_back(note);
        return;
    }
    ExportParagraph p;
    p.notes.push_back(note);
    push(std::move(p));
}

void DocumentParagraphs::dotLine(std::string_view line) {
    endParagraph();
    if (line.starts_with(".pa")) {
        breakPending_ = true;
        paragraphSinceBreak_ = false;
    } else if (line.starts_with(".cp ")) {
        keepPending_ = true;
    } else if (line.starts_with(".fn ")) {
        footnote();
    }
}

const ExportParagraph* DocumentParagraphs::next() {
    if (plain_) {  // a paragraph per line
        if (line_ >= lineCount()) return nullptr;
        const std::string_view line = std::as_const(gLines)[static_cast<size_t>(line_++)];
        out_ = {paragraphRuns({line}, true, dropped_), {}, false, false};
        return &out_;
    }
    ready_ = false;
    while (!ready_ && line_ < lineCount()) {
        const i64 i = line_++;
        const std::string_view line = std::as_const(gLines)[static_cast<size_t>(i)];
        if (isDotCmd(line)) {
            dotLine(line);
        } else if (keptAt(i)) {
            keptLine(line, hardFlagAt(i));
        } else if (!isTextLine(line)) {
            endParagraph();
        } else {
            pending_.push_back(line);
            if (hardAt(i)) endParagraph();
        }
    }
    if (!ready_) endParagraph();  // the end of the document
    if (ready_) return &out_;
    if (!held_) return nullptr;
    held_ = false;
    out_ = std::move(last_);
    return &out_;
}

// The footnotes' text in the order of their dot lines, which is the order their marks take.
static void readFootnotes(ExportDoc& doc) {
    for (const std::string_view line : std::as_const(gLines))
        if (isDotCmd(line) && line.starts_with(".fn "))
            doc.footnotes.push_back(
                plainText(line.substr(std::min<size_t>(4, line.size())), doc.droppedChars));
}

static std::string titleOf(const std::string& fileName) {
    std::string name = fileName.substr(fileName.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

ExportDoc buildExportHead() {
    ExportDoc doc;
    doc.plain = gNonDocument;
    doc.title = plainText(titleOf(gFileName), doc.droppedChars);
    if (!doc.plain) {
        applyDotCommands();
        readFootnotes(doc);
        doc.header = pageLineText(gHeader, doc.droppedChars);
        doc.footer = pageLineText(gFooter, doc.droppedChars);
        doc.pageNumberFooter = doc.footer.empty() && gPageNumbering;
        doc.marginTop = gMarginTop;
        doc.marginBottom = gMarginBottom;
    }
    doc.leftMargin = gLeftMargin;
    doc.rightMargin = gRightMargin;
    doc.lineSpacing = std::clamp<i64>(gLineSpacing, 1, 10);
    doc.pageLength = gPageLength;
    return doc;
}

ExportDoc buildExportDoc() {
    ExportDoc doc = buildExportHead();
    if (doc.plain) doc.paragraphs.reserve(gLines.size());
    DocumentParagraphs paragraphs(doc.plain);
    while (const ExportParagraph* p = paragraphs.next()) doc.paragraphs.push_back(*p);
    doc.droppedChars += paragraphs.dropped();
    return doc;
}

// --- Page geometry ----------------------------------------------------------------------------

static constexpr i64 kInch = 1440;
static constexpr i64 kColumn = kInch / 10;  // pica: ten characters to the inch
static constexpr i64 kLine = kInch / 6;     // six lines to the inch
static constexpr i64 kTextWidth = 12240 - 2 * kInch;

PageGeometry pageGeometry(const ExportDoc& doc) {
    PageGeometry g{};
    g.width = 12240;
    // A page length of 66 lines is the 11 inches of US Letter; lengths no paper has keep that.
    const bool maps = doc.pageLength >= 24 && doc.pageLength <= 144;
    const i64 lines = maps ? doc.pageLength : 66;
    g.height = lines * kLine;
    g.marginTop = std::clamp<i64>(doc.marginTop, 1, lines / 4) * kLine;
    g.marginBottom = std::clamp<i64>(doc.marginBottom, 1, lines / 4) * kLine;
    g.marginLeft = g.marginRight = kInch;
    g.indentLeft = std::clamp<i64>(doc.leftMargin, 0, kMaxMargin) * kColumn;
    g.indentLeft = std::min(g.indentLeft, kTextWidth - kInch);
    // Text wider than the 6.5 inches between the page margins reaches into the right margin,
    // up to a quarter inch from the edge.
    const i64 right = kTextWidth - std::clamp<i64>(doc.rightMargin, 1, kMaxMargin) * kColumn;
    g.indentRight = std::clamp<i64>(right, -(kInch * 3 / 4), kTextWidth - kInch - g.indentLeft);
    return g;
}
