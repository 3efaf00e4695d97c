// Markdown import. cmark builds the tree; this walks it with cmark's iterator (no recursion, so
// deeply nested input cannot exhaust the stack) and writes document lines.
//
// Two things CommonMark leaves to its extensions are read here by hand. Strike-out "~~": cmark
// keeps tildes as text and merges escaped ones with the rest, so before parsing every run of
// exactly two unescaped tildes is replaced by a noncharacter that survives as text; code and
// addresses get their tildes back. Footnotes "[^1]": their definitions are taken out of the text
// before parsing, and references to them found in the paragraphs afterwards.
#include "files/markdown_import.h"

#include <cmark.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <new>

#include "document/buffer.h"
#include "document/undo.h"
#include "files/document_files.h"
#include "platform/files.h"
#include "platform/text.h"
#include "wrap/hard_wrap.h"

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

// A fence line of a code block: three or more backticks or tildes after up to three spaces.
static bool isFence(std::string_view line, char& fenceChar) {
    size_t i = 0;
    while (i < 3 && i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || (line[i] != '`' && line[i] != '~')) return false;
    const char c = line[i];
    size_t run = 0;
    while (i + run < line.size() && line[i + run] == c) ++run;
    if (run < 3) return false;
    fenceChar = c;
    return true;
}

// Takes the footnote definitions out of the source (their lines become empty) and returns the
// rest. A definition runs on over the indented lines that follow it.
static std::string takeFootnotes(std::string_view src, Footnotes& notes) {
    std::string out;
    out.reserve(src.size());
    char openFence = 0;
    std::string* continuing = nullptr;
    for (size_t start = 0; start <= src.size();) {
        size_t end = src.find('\n', start);
        if (end == std::string_view::npos) end = src.size();
        const std::string_view line = src.substr(start, end - start);
        const bool last = end >= src.size();
        start = end + 1;
        char fence = 0;
        size_t textStart = 0;
        std::string label;
        if (isFence(line, fence) && (openFence == 0 || openFence == fence)) {
            openFence = openFence == 0 ? fence : 0;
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
    switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
            if (const char* s = cmark_node_get_literal(node))
                appendClean(in.text, s, std::string_view(&kStrikeCandidate, 1));
            break;
        case CMARK_NODE_CODE:
            in.text += cleanLiteral(cmark_node_get_literal(node));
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
            const std::string tag = cleanLiteral(cmark_node_get_literal(node));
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
                const std::string url = cleanLiteral(cmark_node_get_url(node));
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

struct LineWriter {
    ImportedLines out;
    std::vector<Container> containers;
    std::vector<bool> tightLists;  // per open list
    std::vector<int> itemNumbers;  // next number per open list
    bool blankDue = false;
    Footnotes notes;
    std::vector<std::string> notesUsed;  // labels referred to so far, in order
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

    void startBlock() {
        if (blankDue && !out.lines.empty() && !out.lines.back().empty()) add("", true);
        blankDue = false;
    }

    void endBlock() { blankDue = tightLists.empty() || !tightLists.back(); }

    void add(std::string line, bool hard) {
        out.lines.push_back(std::move(line));
        out.hard.push_back(hard ? 1 : 0);
    }

    // A text line as it stands (code, HTML), behind the prefix; a line that would start with "."
    // gets a space first.
    void literalLine(std::string_view text) {
        std::string line(static_cast<size_t>(std::clamp<i64>(gLeftMargin, 0, kMaxMargin)), ' ');
        line += prefix();
        line += text;
        if (line.starts_with('.')) line.insert(0, 1, ' ');
        add(std::move(line), true);
    }

    void wrapped(const std::string& text);
    void paragraph(std::string text);
    void footnoteLines(const std::string& label);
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
        add(std::move(line), k + 1 == lines.size());
    }
}

static constexpr size_t kLongestLabel = 200;

// Footnote references the text holds for defined notes: taken out, their notes kept in order.
static std::string takeReferences(const std::string& text, const Footnotes& notes,
                                  std::vector<std::string>& used) {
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
                    if (std::find(used.begin(), used.end(), label) == used.end())
                        used.push_back(label);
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
    add(".fn " + note, true);
}

void LineWriter::paragraph(std::string text) {
    text = takeReferences(resolveStrikes(text), notes, notesUsed);
    startBlock();
    wrapped(text);
    for (; notesWritten < notesUsed.size(); ++notesWritten) footnoteLines(notesUsed[notesWritten]);
    endBlock();
}

static std::string listMarker(cmark_node* list, int number) {
    if (cmark_node_get_list_type(list) != CMARK_ORDERED_LIST) return "- ";
    const char delim = cmark_node_get_list_delim(list) == CMARK_PAREN_DELIM ? ')' : '.';
    return std::to_string(number) + delim + ' ';
}

static void literalBlock(LineWriter& w, const char* literal) {
    std::string text = cleanLiteral(literal);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    w.startBlock();
    size_t start = 0;
    for (;;) {
        const size_t nl = text.find('\n', start);
        w.literalLine(std::string_view(text).substr(start, nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    w.endBlock();
}

// What a block around or between paragraphs does on entering or leaving it.
static void blockEvent(LineWriter& w, cmark_node* node, bool enter) {
    switch (cmark_node_get_type(node)) {
        case CMARK_NODE_BLOCK_QUOTE:
            if (enter)
                w.containers.push_back({"", "    ", false});
            else
                w.containers.pop_back();
            break;
        case CMARK_NODE_LIST:
            if (enter) {
                w.tightLists.push_back(cmark_node_get_list_tight(node) != 0);
                w.itemNumbers.push_back(cmark_node_get_list_start(node));
            } else {
                w.tightLists.pop_back();
                w.itemNumbers.pop_back();
                w.endBlock();
            }
            break;
        case CMARK_NODE_ITEM:
            if (enter) {
                const std::string marker =
                    listMarker(cmark_node_parent(node), w.itemNumbers.back()++);
                w.containers.push_back({marker, std::string(marker.size(), ' '), true});
            } else {
                w.containers.pop_back();
            }
            break;
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_HTML_BLOCK:
            literalBlock(w, cmark_node_get_literal(node));
            break;
        case CMARK_NODE_THEMATIC_BREAK:
            w.startBlock();
            w.add(".pa", true);
            w.blankDue = true;
            break;
        default:
            break;
    }
}

static bool isLineBreak(cmark_node* node) {
    const cmark_node_type type = cmark_node_get_type(node);
    return type == CMARK_NODE_LINEBREAK ||
           (type == CMARK_NODE_HTML_INLINE &&
            isLineBreakTag(cleanLiteral(cmark_node_get_literal(node))));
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

static ImportedLines walkDocument(cmark_node* doc, Footnotes notes) {
    LineWriter w;
    w.notes = std::move(notes);
    InlineText in;
    bool inParagraph = false;  // or in a heading: inline nodes gather text
    cmark_iter* it = cmark_iter_new(doc);
    for (cmark_event_type ev; (ev = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(it);
        const bool enter = ev == CMARK_EVENT_ENTER;
        const cmark_node_type type = cmark_node_get_type(node);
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
        } else if (inParagraph && isLineBreak(node)) {
            breakLine(w, in);
        } else if (inParagraph) {
            inlineEvent(in, node, ev);
        } else {
            blockEvent(w, node, enter);
        }
    }
    cmark_iter_free(it);
    // Notes defined but never referred to are kept, after everything else.
    for (const std::string& label : w.notes.order) {
        if (std::find(w.notesUsed.begin(), w.notesUsed.end(), label) != w.notesUsed.end()) continue;
        w.footnoteLines(label);
    }
    if (w.out.lines.empty()) w.add("", false);
    return std::move(w.out);
}

static cmark_node* parseMarkdown(const std::string& src) {
    return cmark_parse_document(src.data(), src.size(), CMARK_OPT_VALIDATE_UTF8);
}

ImportedLines markdownToLines(std::string_view markdown) {
    Footnotes notes;
    const std::string src =
        markTildePairs(takeFootnotes(replaceAll(markdown, kTildePair, ""), notes));
    cmark_node* doc = parseMarkdown(src);
    if (doc == nullptr) throw std::bad_alloc();
    ImportedLines lines;
    try {
        lines = walkDocument(doc, std::move(notes));
    } catch (...) {
        cmark_node_free(doc);
        throw;
    }
    cmark_node_free(doc);
    return lines;
}

std::string markdownParagraphText(std::string_view markdown) {
    const std::string src = markTildePairs(replaceAll(markdown, kTildePair, ""));
    cmark_node* doc = parseMarkdown(src);
    if (doc == nullptr) return "";
    InlineText in;
    bool inParagraph = false;
    cmark_iter* it = cmark_iter_new(doc);
    for (cmark_event_type ev; (ev = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(it);
        const cmark_node_type type = cmark_node_get_type(node);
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
    cmark_iter_free(it);
    cmark_node_free(doc);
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
    std::string joined;  // the document's text: lines cut at LF, as a load reads them
    try {
        size_t size = imported.lines.size();
        for (const std::string& line : imported.lines) size += line.size();
        joined.reserve(size);
        for (size_t i = 0; i < imported.lines.size(); ++i) {
            if (i > 0) joined += '\n';
            joined += imported.lines[i];
        }
    } catch (const std::bad_alloc&) {
        gMessage = "Cannot import " + path + ": not enough memory";
        return false;
    }
    const size_t count = imported.lines.size();
    std::vector<std::string>().swap(imported.lines);
    setDocText(TextBytes(joined));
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
    std::string data;
    if (const SysStatus read = readWholeFile(path, data); !read) {
        gMessage = "Cannot import " + path + ": " + read.reason;
        return false;
    }
    ImportedLines imported;
    try {
        imported = markdownToLines(data);
    } catch (const std::bad_alloc&) {
        gMessage = "Cannot import " + path + ": not enough memory";
        return false;
    }
    std::string().swap(data);
    return adoptImportedLines(path, std::move(imported), importedDocumentName(path));
}
