// Markdown import. cmark-gfm builds the tree (with its table extension); this walks it with
// cmark's iterator (no recursion, so deeply nested input cannot exhaust the stack) and writes
// document lines.
//
// A big file is parsed in slices cut at blank lines where nothing can carry over into the next
// block (no open fence or HTML block, the next line not indented and no list item), so that the
// tree of one slice is freed before the next is built. The only thing a block takes from
// another is a link reference definition: those are gathered first, and each slice is read
// after the definitions of the labels it holds in brackets, which make no text.
//
// Two things CommonMark leaves to its extensions are read here by hand. Strike-out "~~": cmark
// keeps tildes as text and merges escaped ones with the rest, so before parsing every run of
// exactly two unescaped tildes is replaced by a noncharacter that survives as text; code and
// addresses get their tildes back. Footnotes "[^1]": their definitions are taken out of the text
// before parsing, and references to them found in the paragraphs afterwards.
#include "files/markdown_import.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "document/buffer.h"
#include "document/undo.h"
#include "files/document_files.h"
#include "platform/files.h"
#include "platform/markdown_library.h"
#include "platform/text.h"
#include "wrap/hard_wrap.h"

// The parser's functions: valid once loadLibCmark() said "", which every way in asks first.
static const LibCmark& cmark = libCmark();

static constexpr std::string_view kTildePair = "\xEF\xB7\x90";  // U+FDD0 stands for "~~"
static constexpr char kStrikeCandidate = '\x01';  // a "~~" in text until pairing decides
static constexpr char kBold = '\x02', kItalic = '\x19', kUnderline = '\x13', kStrike = '\x18',
                      kSuper = '\x14', kSub = '\x16';

static bool isAsciiPunct(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

static bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// --- Before parsing -------------------------------------------------------------------------

namespace {

struct Footnotes {
    std::map<std::string, std::string> text;  // label → note text (Markdown)
    std::vector<std::string> order;           // labels in the order defined
};

// The notes referred to so far: in order, and as a set to look them up in.
struct NotesUsed {
    std::vector<std::string> order;
    std::unordered_set<std::string> seen;
    void add(const std::string& label) {
        if (seen.insert(label).second) order.push_back(label);
    }
};

}  // namespace

static std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s.substr(i, from.size()) == from) {
            out += to;
            i += from.size();
        } else {
            out += s[i++];
        }
    }
    return out;
}

static std::string markTildePairs(std::string_view src) {
    std::string out;
    out.reserve(src.size());
    for (size_t i = 0; i < src.size();) {
        if (src[i] == '\\' && i + 1 < src.size() && isAsciiPunct(src[i + 1])) {
            out.append(src.substr(i, 2));
            i += 2;
        } else if (src[i] == '~') {
            size_t run = 0;
            while (i + run < src.size() && src[i + run] == '~') ++run;
            out += run == 2 ? kTildePair : src.substr(i, run);
            i += run;
        } else {
            out += src[i++];
        }
    }
    return out;
}

// "[^label]:" at the start of a line (up to three spaces in); the label, and where the text
// after the colon starts. Empty when the line is no definition.
static std::string definitionLabel(std::string_view line, size_t& textStart) {
    size_t i = 0;
    while (i < 3 && i < line.size() && line[i] == ' ') ++i;
    if (line.substr(i, 2) != "[^") return "";
    const size_t close = line.find("]:", i + 2);
    if (close == std::string_view::npos || close == i + 2) return "";
    const std::string_view label = line.substr(i + 2, close - i - 2);
    if (std::any_of(label.begin(), label.end(), [](char c) { return isBlank(c) || c == ']'; }))
        return "";
    textStart = close + 2;
    return std::string(label);
}

static bool fenceRun(std::string_view line, char& c, size_t& run);
static bool blankLine(std::string_view line);

// Steps the code fence `open` (0 for none, opened by a run of `openLen`) over `line`: true when
// the line opens or closes it.
static bool fenceStep(std::string_view line, char& open, size_t& openLen) {
    char c = 0;
    size_t run = 0;
    if (!fenceRun(line, c, run)) return false;
    if (open == 0) {
        open = c;
        openLen = run;
        return true;
    }
    if (c != open || run < openLen || !blankLine(line.substr(line.find(c) + run))) return false;
    open = 0;
    return true;
}

// Takes the footnote definitions out of the source (their lines become empty) and returns the
// rest. A definition runs on over the indented lines that follow it.
static std::string takeFootnotes(std::string_view src, Footnotes& notes) {
    std::string out;
    out.reserve(src.size());
    char openFence = 0;
    size_t fenceLen = 0;
    std::string* continuing = nullptr;
    for (size_t start = 0; start <= src.size();) {
        size_t end = src.find('\n', start);
        if (end == std::string_view::npos) end = src.size();
        const std::string_view line = src.substr(start, end - start);
        const bool last = end >= src.size();
        start = end + 1;
        size_t textStart = 0;
        std::string label;
        if (fenceStep(line, openFence, fenceLen)) {
            continuing = nullptr;
        } else if (openFence == 0 && continuing != nullptr &&
                   (line.starts_with("    ") || line.starts_with('\t')) &&
                   line.find_first_not_of(" \t\r") != std::string_view::npos) {
            *continuing += ' ';
            *continuing += line.substr(line.find_first_not_of(" \t"));
            if (!last) out += '\n';
            continue;
        } else if (openFence == 0 && !(label = definitionLabel(line, textStart)).empty()) {
            auto [it, isNew] = notes.text.try_emplace(label, std::string(line.substr(textStart)));
            if (isNew) notes.order.push_back(label);
            continuing = isNew ? &it->second : nullptr;
            if (!last) out += '\n';
            continue;
        } else {
            continuing = nullptr;
        }
        out += line;
        if (!last) out += '\n';
    }
    return out;
}

// --- Inline text ----------------------------------------------------------------------------

// Text from the file with everything the document must not receive left out: control bytes
// (they would be print controls or worse), and the stand-in for "~~" as asked.
static void appendClean(std::string& out, std::string_view text, std::string_view tildePair) {
    for (size_t i = 0; i < text.size();) {
        if (text.substr(i, kTildePair.size()) == kTildePair) {
            out += tildePair;
            i += kTildePair.size();
            continue;
        }
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\t' || b == '\n' || (b >= 0x20 && b != 0x7F)) out += text[i];
        ++i;
    }
}

static std::string cleanLiteral(const char* literal) {
    std::string out;
    if (literal != nullptr) appendClean(out, literal, "~~");
    return out;
}

namespace {

// The print control an attribute is written with, and how deep the Markdown around the text
// has switched it on: a control is written only when the depth leaves or reaches zero.
struct Attribute {
    char control;
    int depth = 0;
};

// Inline content of one paragraph or heading, gathered as document text.
struct InlineText {
    std::string text;
    Attribute attrs[6] = {{kBold}, {kItalic}, {kUnderline}, {kStrike}, {kSuper}, {kSub}};
    std::vector<size_t> linkStarts;  // where the text of each open link began

    void change(int attr, bool on) {
        Attribute& a = attrs[attr];
        if (on && a.depth++ == 0) text += a.control;
        if (!on && a.depth > 0 && --a.depth == 0) text += a.control;
    }
};

}  // namespace

// The print attribute an inline HTML tag stands for (index into InlineText::attrs), -1 for none;
// `closing` tells "</b>" from "<b>".
static int htmlTagAttribute(std::string_view tag, bool& closing) {
    if (tag.size() < 3 || tag.front() != '<') return -1;
    size_t i = 1;
    closing = tag[i] == '/';
    if (closing) ++i;
    size_t end = i;
    while (end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[end]))) ++end;
    const std::string name = utf8Lower(tag.substr(i, end - i));
    static const std::pair<const char*, int> kTags[] = {
        {"b", 0}, {"strong", 0}, {"i", 1},      {"em", 1},  {"u", 2},   {"ins", 2},
        {"s", 3}, {"del", 3},    {"strike", 3}, {"sup", 4}, {"sub", 5},
    };
    for (const auto& [tagName, attr] : kTags)
        if (name == tagName) return attr;
    return -1;
}

static bool isLineBreakTag(std::string_view tag) {
    const std::string lower = utf8Lower(tag);
    return lower.starts_with("<br") &&
           (lower.size() == 3 || lower[3] == '>' || lower[3] == '/' || lower[3] == ' ');
}

// Pairs the "~~" of a paragraph: one opens before text, the next closes after text; any left
// over stays as two tildes.
static std::string resolveStrikes(const std::string& text) {
    std::vector<size_t> at;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == kStrikeCandidate) at.push_back(i);
    if (at.empty()) return text;
    std::vector<bool> isStrike(at.size(), false);
    size_t opener = 0;
    bool open = false;
    for (size_t k = 0; k < at.size(); ++k) {
        const size_t i = at[k];
        const bool textAfter = i + 1 < text.size() && !isBlank(text[i + 1]);
        const bool textBefore = i > 0 && !isBlank(text[i - 1]);
        if (!open && textAfter) {
            open = true;
            opener = k;
        } else if (open && textBefore) {
            isStrike[opener] = isStrike[k] = true;
            open = false;
        }
    }
    std::string out;
    out.reserve(text.size() + at.size());
    size_t k = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != kStrikeCandidate) {
            out += text[i];
            continue;
        }
        out += isStrike[k++] ? std::string(1, kStrike) : std::string("~~");
    }
    return out;
}

// Appends what one inline node adds on entering or leaving it. LINEBREAK is the caller's.
static void inlineEvent(InlineText& in, cmark_node* node, cmark_event_type ev) {
    const bool enter = ev == CMARK_EVENT_ENTER;
    switch (cmark.cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
            if (const char* s = cmark.cmark_node_get_literal(node))
                appendClean(in.text, s, std::string_view(&kStrikeCandidate, 1));
            break;
        case CMARK_NODE_CODE:
            in.text += cleanLiteral(cmark.cmark_node_get_literal(node));
            break;
        case CMARK_NODE_SOFTBREAK:
            in.text += ' ';
            break;
        case CMARK_NODE_EMPH:
            in.change(1, enter);
            break;
        case CMARK_NODE_STRONG:
            in.change(0, enter);
            break;
        case CMARK_NODE_HTML_INLINE: {
            bool closing = false;
            const std::string tag = cleanLiteral(cmark.cmark_node_get_literal(node));
            if (const int attr = htmlTagAttribute(tag, closing); attr >= 0)
                in.change(attr, !closing);
            break;
        }
        case CMARK_NODE_LINK:
            if (enter) {
                in.linkStarts.push_back(in.text.size());
            } else if (!in.linkStarts.empty()) {
                const std::string shown = in.text.substr(in.linkStarts.back());
                in.linkStarts.pop_back();
                const std::string url = cleanLiteral(cmark.cmark_node_get_url(node));
                if (!url.empty() && shown != url && "mailto:" + shown != url)
                    in.text += " (" + url + ")";
            }
            break;
        case CMARK_NODE_IMAGE:
            in.text += enter ? "[image: " : "]";
            break;
        default:
            break;
    }
}

// --- Lines ----------------------------------------------------------------------------------

namespace {

// A block quote or list item around the text: what its lines start with.
struct Container {
    std::string marker;  // the first line of a list item: "- ", "3. "; "" for a quote
    std::string indent;  // every other line
    bool markerDue = false;
};

// A table being read: its columns' alignment ('l', 'c', 'r' or 0) and its cells.
struct Table {
    std::vector<unsigned char> align;
    std::vector<std::vector<std::string>> rows;  // the header first
};

struct LineWriter {
    ImportedText out;
    bool lastEmpty = false;  // the last line added is empty
    std::vector<Container> containers;
    std::vector<bool> tightLists;  // per open list
    std::vector<int> itemNumbers;  // next number per open list
    bool blankDue = false;
    Footnotes notes;
    NotesUsed notesUsed;
    size_t notesWritten = 0;             // how many of them have their ".fn" line

    std::string prefix() {
        std::string p;
        for (Container& c : containers) {
            p += c.markerDue ? c.marker : c.indent;
            c.markerDue = false;
        }
        return p;
    }

    i64 prefixWidth() const {
        i64 w = 0;
        for (const Container& c : containers) w += static_cast<i64>(c.indent.size());
        return w;
    }

    static std::string margin() {
        return std::string(static_cast<size_t>(std::clamp<i64>(gLeftMargin, 0, kMaxMargin)), ' ');
    }

    void startBlock() {
        if (blankDue && !out.hard.empty() && !lastEmpty) add("", 1);
        blankDue = false;
    }

    void endBlock() { blankDue = tightLists.empty() || !tightLists.back(); }

    void add(std::string_view line, unsigned char flag) {
        if (!out.hard.empty()) out.text += '\n';
        out.text += line;
        out.hard.push_back(flag);
        lastEmpty = line.empty();
    }

    // A text line as it stands (code, HTML), behind the prefix; a line that would start with "."
    // gets a space first.
    void literalLine(std::string_view text, unsigned char flag) {
        std::string line = margin();
        line += prefix();
        line += text;
        if (line.starts_with('.')) line.insert(0, 1, ' ');
        add(line, flag);
    }

    void wrapped(const std::string& text);
    void paragraph(std::string text);
    void footnoteLines(const std::string& label);
    void flushNotes() {
        for (; notesWritten < notesUsed.order.size(); ++notesWritten)
            footnoteLines(notesUsed.order[notesWritten]);
    }
    void table(Table& t);
};

}  // namespace

void trackToggles(std::string_view line, std::string& open) {
    for (const char c : line) {
        if (!isPrintControlByte(static_cast<unsigned char>(c))) continue;
        const size_t at = open.find(c);
        if (at == std::string::npos)
            open += c;
        else
            open.erase(at, 1);
    }
}

void LineWriter::wrapped(const std::string& text) {
    const i64 margin = std::clamp<i64>(gLeftMargin, 0, kMaxMargin);
    const i64 width = std::clamp<i64>(gRightMargin, 1, kMaxMargin) - margin - prefixWidth();
    std::vector<std::string> lines = wrapWords(text, std::max<i64>(width, 10));
    std::string open;  // toggles carried over from the line before
    for (size_t k = 0; k < lines.size(); ++k) {
        std::string line = std::move(lines[k]);
        const std::string carried = open;
        trackToggles(line, open);
        const size_t at = std::min<size_t>(static_cast<size_t>(margin), line.size());
        line.insert(at, prefix() + carried);
        for (auto it = open.rbegin(); it != open.rend(); ++it) line += *it;
        add(line, k + 1 == lines.size() ? 1 : 0);
    }
}

static constexpr size_t kLongestLabel = 200;

// Footnote references the text holds for defined notes: taken out, their notes kept in order.
static std::string takeReferences(const std::string& text, const Footnotes& notes,
                                  NotesUsed& used) {
    if (notes.text.empty()) return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "[^") == 0) {
            // Labels are short; looking no further keeps a line of "[^" from costing its square.
            const size_t len = std::string_view(text).substr(i + 2, kLongestLabel).find(']');
            if (len != std::string_view::npos) {
                const size_t close = i + 2 + len;
                const std::string label = text.substr(i + 2, len);
                if (notes.text.count(label) != 0) {
                    used.add(label);
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

void LineWriter::footnoteLines(const std::string& label) {
    std::string note = markdownParagraphText(notes.text.at(label));
    std::erase_if(note, [](char c) { return isPrintControlByte(static_cast<unsigned char>(c)); });
    add(".fn " + note, 1);
}

void LineWriter::paragraph(std::string text) {
    text = takeReferences(resolveStrikes(text), notes, notesUsed);
    startBlock();
    wrapped(text);
    flushNotes();
    endBlock();
}

// `cell` padded to `width` cells as `align` places it; the extra space of an odd gap goes right.
static void appendCell(std::string& line, const std::string& cell, i64 width, unsigned char align) {
    const i64 gap = std::max<i64>(width - dispWidth(cell), 0);
    const i64 before = align == 'r' ? gap : align == 'c' ? gap / 2 : 0;
    line.append(static_cast<size_t>(before), ' ');
    line += cell;
    line.append(static_cast<size_t>(gap - before), ' ');
}

// The rows as text columns two spaces apart, each as wide as its widest cell, and a rule of
// dashes under the header as wide as the columns. Every line is a kept table row.
void LineWriter::table(Table& t) {
    size_t columns = t.align.size();
    for (const auto& row : t.rows) columns = std::max(columns, row.size());
    std::vector<i64> widths(columns, 1);
    for (const auto& row : t.rows)
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], dispWidth(row[c]));
    std::vector<std::string> lines;
    const auto rowLine = [&](const std::vector<std::string>& cells, bool rule) {
        std::string line;
        for (size_t c = 0; c < columns; ++c) {
            if (c > 0) line += "  ";
            if (rule)
                line.append(static_cast<size_t>(widths[c]), '-');
            else
                appendCell(line, c < cells.size() ? cells[c] : std::string(), widths[c],
                           c < t.align.size() ? t.align[c] : 0);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(std::move(line));
    };
    for (size_t r = 0; r < t.rows.size(); ++r) {
        rowLine(t.rows[r], false);
        if (r == 0) rowLine({}, true);
    }
    // A row that would start with "." moves the whole table one column right, so that no line
    // is a dot command and the columns stay aligned.
    const std::string lead = margin();
    const bool shift = lead.empty() && containers.empty() &&
                       std::any_of(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.starts_with('.'); });
    startBlock();
    for (const std::string& line : lines)
        add(lead + prefix() + (shift ? " " : "") + line, kHardTableRow);
    flushNotes();
    endBlock();
    t = Table{};
}

static std::string listMarker(cmark_node* list, int number) {
    if (cmark.cmark_node_get_list_type(list) != CMARK_ORDERED_LIST) return "- ";
    const char delim = cmark.cmark_node_get_list_delim(list) == CMARK_PAREN_DELIM ? ')' : '.';
    return std::to_string(number) + delim + ' ';
}

static void literalBlock(LineWriter& w, const char* literal, unsigned char flag) {
    std::string text = cleanLiteral(literal);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    w.startBlock();
    size_t start = 0;
    for (;;) {
        const size_t nl = text.find('\n', start);
        w.literalLine(std::string_view(text).substr(start, nl - start), flag);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    w.endBlock();
}

// What a block around or between paragraphs does on entering or leaving it.
static void blockEvent(LineWriter& w, cmark_node* node, bool enter) {
    switch (cmark.cmark_node_get_type(node)) {
        case CMARK_NODE_BLOCK_QUOTE:
            if (enter)
                w.containers.push_back({"", "    ", false});
            else
                w.containers.pop_back();
            break;
        case CMARK_NODE_LIST:
            if (enter) {
                w.tightLists.push_back(cmark.cmark_node_get_list_tight(node) != 0);
                w.itemNumbers.push_back(cmark.cmark_node_get_list_start(node));
            } else {
                w.tightLists.pop_back();
                w.itemNumbers.pop_back();
                w.endBlock();
            }
            break;
        case CMARK_NODE_ITEM:
            if (enter) {
                const std::string marker =
                    listMarker(cmark.cmark_node_parent(node), w.itemNumbers.back()++);
                w.containers.push_back({marker, std::string(marker.size(), ' '), true});
            } else {
                w.containers.pop_back();
            }
            break;
        case CMARK_NODE_CODE_BLOCK:
            literalBlock(w, cmark.cmark_node_get_literal(node), kHardCodeLine);
            break;
        case CMARK_NODE_HTML_BLOCK:
            literalBlock(w, cmark.cmark_node_get_literal(node), 1);
            break;
        case CMARK_NODE_THEMATIC_BREAK:
            w.startBlock();
            w.add(".pa", 1);
            w.blankDue = true;
            break;
        default:
            break;
    }
}

static bool isLineBreak(cmark_node* node) {
    const cmark_node_type type = cmark.cmark_node_get_type(node);
    return type == CMARK_NODE_LINEBREAK ||
           (type == CMARK_NODE_HTML_INLINE &&
            isLineBreakTag(cleanLiteral(cmark.cmark_node_get_literal(node))));
}

// The text so far ends with a hard return; the paragraph goes on below it with the same
// attributes on.
static void breakLine(LineWriter& w, InlineText& in) {
    w.startBlock();
    w.wrapped(takeReferences(resolveStrikes(in.text), w.notes, w.notesUsed));
    in.text.clear();
    for (const Attribute& a : in.attrs)
        if (a.depth > 0) in.text += a.control;
}

namespace {
enum class TablePart { None, Table, Row, Cell };
}  // namespace

// The table extension's nodes have types given out at run time; their names are fixed.
static TablePart tablePart(cmark_node* node) {
    const char* name = cmark.cmark_node_get_type_string(node);
    if (name == nullptr || std::strncmp(name, "table", 5) != 0) return TablePart::None;
    if (std::strcmp(name, "table") == 0) return TablePart::Table;
    if (std::strcmp(name, "table_row") == 0 || std::strcmp(name, "table_header") == 0)
        return TablePart::Row;
    if (std::strcmp(name, "table_cell") == 0) return TablePart::Cell;
    return TablePart::None;
}

// Walks the tree of one slice into the writer.
static void walkSlice(LineWriter& w, cmark_node* doc) {
    InlineText in;
    Table table;
    bool inParagraph = false;  // or in a heading or a table cell: inline nodes gather text
    bool inCell = false;
    cmark_iter* it = cmark.cmark_iter_new(doc);
    struct IterFree {
        cmark_iter* it;
        ~IterFree() { cmark.cmark_iter_free(it); }
    } freeIter{it};
    for (cmark_event_type ev; (ev = cmark.cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark.cmark_iter_get_node(it);
        const bool enter = ev == CMARK_EVENT_ENTER;
        const cmark_node_type type = cmark.cmark_node_get_type(node);
        if (type == CMARK_NODE_PARAGRAPH || type == CMARK_NODE_HEADING) {
            const bool heading = type == CMARK_NODE_HEADING;
            inParagraph = enter;
            if (enter) {
                in = InlineText{};
                if (heading) in.change(0, true);
            } else {
                if (heading) in.change(0, false);
                w.paragraph(std::move(in.text));
            }
        } else if (inCell && tablePart(node) != TablePart::Cell) {
            if (isLineBreak(node))
                in.text += ' ';
            else
                inlineEvent(in, node, ev);
        } else if (inParagraph && isLineBreak(node)) {
            breakLine(w, in);
        } else if (inParagraph) {
            inlineEvent(in, node, ev);
        } else if (const TablePart part = tablePart(node); part != TablePart::None) {
            if (part == TablePart::Table && enter) {
                const uint16_t columns = cmark.cmark_gfm_extensions_get_table_columns(node);
                const uint8_t* align = cmark.cmark_gfm_extensions_get_table_alignments(node);
                table.align.assign(columns, 0);
                for (uint16_t c = 0; align != nullptr && c < columns; ++c) table.align[c] = align[c];
            } else if (part == TablePart::Table) {
                w.table(table);
            } else if (part == TablePart::Row && enter) {
                table.rows.emplace_back();
            } else if (part == TablePart::Cell && enter) {
                in = InlineText{};
                inCell = true;
            } else if (part == TablePart::Cell) {
                inCell = false;
                for (int attr = 0; attr < 6; ++attr)
                    while (in.attrs[attr].depth > 0) in.change(attr, false);
                std::string cell = takeReferences(resolveStrikes(in.text), w.notes, w.notesUsed);
                if (!table.rows.empty()) table.rows.back().push_back(std::move(cell));
            }
        } else {
            blockEvent(w, node, enter);
        }
    }
}

// --- Slices ---------------------------------------------------------------------------------

static cmark_parser* newParser() {
    static const bool registered = [] {
        cmark.cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    (void)registered;
    cmark_parser* parser = cmark.cmark_parser_new(CMARK_OPT_VALIDATE_UTF8);
    if (parser == nullptr) throw std::bad_alloc();
    if (cmark_syntax_extension* table = cmark.cmark_find_syntax_extension("table"))
        cmark.cmark_parser_attach_syntax_extension(parser, table);
    return parser;
}

namespace {
// A parsed tree, freed with its parser when it goes.
struct Tree {
    cmark_parser* parser = nullptr;
    cmark_node* doc = nullptr;
    Tree(std::string_view first, std::string_view second = {}) : parser(newParser()) {
        cmark.cmark_parser_feed(parser, first.data(), first.size());
        if (!second.empty()) cmark.cmark_parser_feed(parser, second.data(), second.size());
        doc = cmark.cmark_parser_finish(parser);
        if (doc == nullptr) {
            cmark.cmark_parser_free(parser);
            throw std::bad_alloc();
        }
    }
    ~Tree() {
        cmark.cmark_node_free(doc);
        cmark.cmark_parser_free(parser);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
};
}  // namespace

static bool blankLine(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// An opening or closing code fence: up to three spaces, then three or more backticks or tildes.
// The fence's character and length.
static bool fenceRun(std::string_view line, char& c, size_t& run) {
    size_t i = 0;
    while (i < 3 && i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || (line[i] != '`' && line[i] != '~')) return false;
    c = line[i];
    run = 0;
    while (i + run < line.size() && line[i + run] == c) ++run;
    if (run < 3) return false;
    // A backtick fence's info string holds no backtick.
    return c == '~' || line.find('`', i + run) == std::string_view::npos;
}

// An HTML block that may hold blank lines, started by `line`: what ends it ("" for none).
static std::string_view htmlBlockEnd(std::string_view line) {
    size_t i = 0;
    while (i < 3 && i < line.size() && line[i] == ' ') ++i;
    const std::string_view rest = line.substr(i);
    if (rest.starts_with("<!--")) return "-->";
    if (rest.starts_with("<?")) return "?>";
    if (rest.starts_with("<![CDATA[")) return "]]>";
    if (rest.size() > 2 && rest.starts_with("<!") && std::isalpha(static_cast<unsigned char>(rest[2])))
        return ">";
    static constexpr std::pair<std::string_view, std::string_view> kTags[] = {
        {"<script", "</script>"}, {"<pre", "</pre>"}, {"<style", "</style>"},
        {"<textarea", "</textarea>"}};
    const std::string lower = utf8Lower(rest.substr(0, 10));
    for (const auto& [open, close] : kTags) {
        if (!lower.starts_with(open)) continue;
        const size_t after = open.size();
        if (after == lower.size() || lower[after] == ' ' || lower[after] == '>' ||
            lower[after] == '\t' || lower[after] == '\r')
            return close;
    }
    return "";
}

static bool containsNoCase(std::string_view line, std::string_view what) {
    if (what.find('<') == std::string_view::npos) return line.find(what) != std::string_view::npos;
    return utf8Lower(line).find(what) != std::string::npos;
}

// A line that starts a list item: "-", "+" or "*", or up to nine digits and "." or ")", then a
// space or the line's end.
static bool startsListItem(std::string_view line) {
    size_t i = 0;
    if (!line.empty() && (line[0] == '-' || line[0] == '+' || line[0] == '*')) {
        i = 1;
    } else {
        while (i < line.size() && i < 9 && line[i] >= '0' && line[i] <= '9') ++i;
        if (i == 0 || i >= line.size() || (line[i] != '.' && line[i] != ')')) return false;
        ++i;
    }
    return i == line.size() || line[i] == ' ' || line[i] == '\t' || line[i] == '\r';
}

// The end of the slice that starts at `from`: the first place at or after `from + target` where a
// blank line is followed by a line that starts a block of its own, or the end of `src`.
static size_t sliceEnd(std::string_view src, size_t from, size_t target) {
    char fence = 0;
    size_t fenceLen = 0;
    std::string_view htmlEnd;
    bool afterBlank = false;
    for (size_t start = from; start < src.size();) {
        size_t end = src.find('\n', start);
        if (end == std::string_view::npos) end = src.size();
        const std::string_view line = src.substr(start, end - start);
        if (fence == 0 && htmlEnd.empty() && afterBlank && start >= from + target &&
            !blankLine(line) && line[0] != ' ' && line[0] != '\t' && !startsListItem(line))
            return start;
        char c = 0;
        size_t run = 0;
        if (fence != 0) {
            if (fenceRun(line, c, run) && c == fence && run >= fenceLen &&
                blankLine(line.substr(line.find(c) + run)))
                fence = 0;
        } else if (!htmlEnd.empty()) {
            if (containsNoCase(line, htmlEnd)) htmlEnd = {};
        } else if (fenceRun(line, c, run)) {
            fence = c;
            fenceLen = run;
        } else if (const std::string_view close = htmlBlockEnd(line); !close.empty()) {
            if (!containsNoCase(line.substr(1), close)) htmlEnd = close;
        }
        afterBlank = blankLine(line);
        start = end + 1;
    }
    return src.size();
}

namespace {
// The link reference definitions of the whole file: the paragraphs that hold them, in the order
// of the file, and which of them define each label (a hash may name more than one: all of them
// are read, and the parser takes the first for each label).
struct Definitions {
    std::vector<std::string_view> blocks;  // in the file's text
    std::unordered_multimap<uint64_t, size_t> byLabel;  // by the hash of normalLabel
};
}  // namespace

// A label as CommonMark matches it: case-folded, its runs of white space one space, trimmed.
static std::string normalLabel(std::string_view label) {
    std::string out;
    bool space = false;
    for (const char c : label) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return utf8CaseFold(out);
}

static uint64_t labelHash(std::string_view label) {
    return std::hash<std::string>{}(normalLabel(label));
}

static constexpr size_t kLongestLinkLabel = 1000;

// The label of "[label]:" at the start of a line, up to three spaces in; empty when the line
// starts no definition. A footnote's "[^1]:" the import took out before is a blank line by now;
// one it left (inside what it took for a fence) is a definition to the parser like any other.
static std::string_view definitionStart(std::string_view line) {
    size_t i = 0;
    while (i < 3 && i < line.size() && line[i] == ' ') ++i;
    if (line.substr(i, 1) != "[") return {};
    const size_t close = line.find("]:", i + 1);
    if (close == std::string_view::npos || close == i + 1 || close - i > kLongestLinkLabel)
        return {};
    return line.substr(i + 1, close - i - 1);
}

// The definitions of `slice` (as the parser reads it) that stand at the start of a paragraph,
// each kept with the lines after it up to a blank line when those parse to nothing else, or
// else alone. Kept as the same lines of `raw`, the slice as the file has it: preparing a slice
// changes no line's place, and nothing in a definition that the parser reads differently.
static void gatherDefinitions(std::string_view slice, std::string_view raw, Definitions& defs) {
    bool paragraphStart = true;
    char fence = 0;
    size_t fenceLen = 0;
    const auto lineEnd = [](std::string_view text, size_t from) {
        return std::min(text.find('\n', from), text.size());
    };
    for (size_t start = 0, rawStart = 0; start < slice.size();) {
        const size_t end = lineEnd(slice, start);
        const std::string_view line = slice.substr(start, end - start);
        char c = 0;
        size_t run = 0;
        const bool definition = fence == 0 && !definitionStart(line).empty();
        if (fence != 0) {
            if (fenceRun(line, c, run) && c == fence && run >= fenceLen) fence = 0;
        } else if (fenceRun(line, c, run)) {
            fence = c;
            fenceLen = run;
        } else if (paragraphStart && definition) {
            size_t stop = end, rawStop = lineEnd(raw, rawStart);
            const size_t rawLineStop = rawStop;
            while (stop < slice.size()) {
                const size_t next = lineEnd(slice, stop + 1);
                if (blankLine(slice.substr(stop + 1, next - stop - 1))) break;
                stop = next;
                rawStop = lineEnd(raw, std::min(rawStop + 1, raw.size()));
            }
            const std::pair<std::string_view, std::string_view> candidates[] = {
                {slice.substr(start, stop - start), raw.substr(rawStart, rawStop - rawStart)},
                {line, raw.substr(rawStart, rawLineStop - rawStart)}};
            for (const auto& [candidate, asInFile] : candidates) {
                const Tree tree(candidate);
                if (cmark.cmark_node_first_child(tree.doc) != nullptr) continue;
                for (size_t at = 0; at < candidate.size();) {
                    const size_t nl = lineEnd(candidate, at);
                    const std::string_view label = definitionStart(candidate.substr(at, nl - at));
                    if (!label.empty())
                        defs.byLabel.emplace(labelHash(label), defs.blocks.size());
                    at = nl + 1;
                }
                defs.blocks.push_back(asInFile);
                break;
            }
        }
        paragraphStart = fence == 0 && (blankLine(line) || (paragraphStart && definition));
        start = end + 1;
        rawStart = std::min(lineEnd(raw, rawStart) + 1, raw.size());
    }
}

// The definitions of the labels `slice` holds in brackets, in the order of the file, as text
// for the parser to read ahead of the slice.
static std::string definitionsFor(std::string_view slice, const Definitions& defs) {
    if (defs.blocks.empty()) return "";
    std::vector<size_t> used;
    for (size_t open = slice.find('['); open != std::string_view::npos;
         open = slice.find('[', open + 1)) {
        const size_t close = slice.substr(open + 1, kLongestLinkLabel).find(']');
        if (close == std::string_view::npos) continue;
        const auto [first, last] = defs.byLabel.equal_range(labelHash(slice.substr(open + 1, close)));
        for (auto it = first; it != last; ++it) used.push_back(it->second);
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    std::string text;
    for (const size_t k : used) {
        text += defs.blocks[k];
        text += "\n\n";
    }
    return text;
}

// The text of one slice as the parser reads it: footnote definitions taken out (into `notes`),
// "~~" marked.
static std::string prepared(std::string_view slice, Footnotes& notes) {
    return markTildePairs(takeFootnotes(replaceAll(slice, kTildePair, ""), notes));
}

// Slices of about this many bytes keep the parse tree small.
static constexpr size_t kSliceBytes = 256 * 1024;

ImportedText markdownToText(std::string_view markdown) {
    LineWriter w;
    if (!loadLibCmark().empty()) {
        w.add("", 0);
        return std::move(w.out);
    }
    // First the notes and the definitions, which any slice may use.
    Definitions defs;
    for (size_t from = 0; from < markdown.size();) {
        const size_t end = sliceEnd(markdown, from, kSliceBytes);
        const std::string_view raw = markdown.substr(from, end - from);
        gatherDefinitions(prepared(raw, w.notes), raw, defs);
        from = end;
    }
    w.out.text.reserve(markdown.size() + markdown.size() / 8 + 64);
    for (size_t from = 0; from < markdown.size();) {
        const size_t end = sliceEnd(markdown, from, kSliceBytes);
        Footnotes seen;
        const std::string text = prepared(markdown.substr(from, end - from), seen);
        const Tree tree(definitionsFor(text, defs), text);
        walkSlice(w, tree.doc);
        from = end;
    }
    // Notes defined but never referred to are kept, after everything else.
    for (const std::string& label : w.notes.order) {
        if (w.notesUsed.seen.count(label) != 0) continue;
        w.footnoteLines(label);
    }
    if (w.out.hard.empty()) w.add("", 0);
    return std::move(w.out);
}

ImportedLines markdownToLines(std::string_view markdown) {
    ImportedText text = markdownToText(markdown);
    ImportedLines lines;
    for (size_t start = 0;;) {
        const size_t nl = text.text.find('\n', start);
        lines.lines.push_back(text.text.substr(start, nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    lines.hard = std::move(text.hard);
    return lines;
}

std::string markdownParagraphText(std::string_view markdown) {
    if (!loadLibCmark().empty()) return "";
    const std::string src = markTildePairs(replaceAll(markdown, kTildePair, ""));
    const Tree tree(src);
    InlineText in;
    bool inParagraph = false;
    cmark_iter* it = cmark.cmark_iter_new(tree.doc);
    for (cmark_event_type ev; (ev = cmark.cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark.cmark_iter_get_node(it);
        const cmark_node_type type = cmark.cmark_node_get_type(node);
        if (type == CMARK_NODE_PARAGRAPH) {
            if (ev == CMARK_EVENT_EXIT) break;
            inParagraph = true;
        } else if (inParagraph) {
            if (type == CMARK_NODE_LINEBREAK)
                in.text += ' ';
            else
                inlineEvent(in, node, ev);
        }
    }
    cmark.cmark_iter_free(it);
    return resolveStrikes(in.text);
}

// --- The command ----------------------------------------------------------------------------

std::string importedDocumentName(const std::string& path) {
    const size_t nameStart = path.rfind('/') + 1;
    std::string base = path;
    for (const std::string_view ext : {".md", ".markdown"}) {
        if (base.size() > nameStart + ext.size() &&
            utf8Lower(std::string_view(base).substr(base.size() - ext.size())) == ext) {
            base.resize(base.size() - ext.size());
            break;
        }
    }
    return base + ".WSu";
}

bool adoptImportedLines(const std::string& path, ImportedLines&& imported,
                        const std::string& name) {
    ImportedText text;
    try {
        size_t size = imported.lines.size();
        for (const std::string& line : imported.lines) size += line.size();
        text.text.reserve(size);
        for (size_t i = 0; i < imported.lines.size(); ++i) {
            if (i > 0) text.text += '\n';
            text.text += imported.lines[i];
            std::string().swap(imported.lines[i]);
        }
    } catch (const std::bad_alloc&) {
        gMessage = "Cannot import " + path + ": not enough memory";
        return false;
    }
    std::vector<std::string>().swap(imported.lines);
    text.hard = std::move(imported.hard);
    return adoptImportedText(path, std::move(text), name);
}

bool adoptImportedText(const std::string& path, ImportedText&& imported, const std::string& name) {
    TextBytes bytes;  // the document's text: lines cut at LF, as a load reads them
    try {
        char* room = bytes.room(imported.text.size());
        if (!imported.text.empty()) std::memcpy(room, imported.text.data(), imported.text.size());
        bytes.setSize(imported.text.size());
    } catch (const std::bad_alloc&) {
        gMessage = "Cannot import " + path + ": not enough memory";
        return false;
    }
    std::string().swap(imported.text);
    const size_t count = imported.hard.size();
    setDocText(std::move(bytes));
    gHard.assign(std::move(imported.hard));
    gFileName = name;
    setNewFileFormat(detectUnicode(gFileName));
    gFileId = {};
    gRow = gCol = 0;
    gTop = gLeft = gTopVis = 0;
    clearUndoHistory();
    gModified = true;
    gMessage = "Imported " + path + " as " + gFileName + " (" + std::to_string(count) + " lines)";
    return true;
}

bool importMarkdownFile(const std::string& path) {
    if (const std::string missing = loadLibCmark(); !missing.empty()) {
        gMessage = "Cannot import " + path + ": " + missing;
        return false;
    }
    std::string data;
    if (const SysStatus read = readWholeFile(path, data); !read) {
        gMessage = "Cannot import " + path + ": " + read.reason;
        return false;
    }
    ImportedText imported;
    try {
        imported = markdownToText(data);
    } catch (const std::bad_alloc&) {
        gMessage = "Cannot import " + path + ": not enough memory";
        return false;
    }
    std::string().swap(data);
    return adoptImportedText(path, std::move(imported), importedDocumentName(path));
}
