// Office and web import. Every format feeds one LineBuilder with paragraphs, runs of formatted
// text, breaks, notes and table cells; the builder alone decides how they become lines, so the
// three formats lay out alike.
//
// The XML parts of DOCX and ODT are read with libxml2's streaming reader: a 100k-paragraph
// document never becomes a tree, and memory stays near the size of the part itself. The parser
// runs in its safe mode (no network, no DTD loading, no entity substitution) and a part that
// declares a DTD at all is refused: the office formats never have one. HTML goes through
// libxml2's HTML parser, which copes with pages no XML parser would take.
#include "files/office_import.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "document/buffer.h"
#include "document/undo.h"
#include "files/document_files.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/xml_library.h"
#include "platform/zip.h"
#include "wrap/hard_wrap.h"

// A part larger than this is refused before it is inflated: far beyond any real document, and
// small enough that a zip bomb cannot take the machine's memory.
static constexpr std::uint64_t kPartCap = 256ull << 20;
static constexpr size_t kHtmlCap = 256u << 20;

// The parser's functions: valid once librariesMissing() said "", which every import asks first.
static const LibXml2& libxml = libXml2();

// "" once the libraries of an import are loaded (libzip for a zipped package, libxml2 for all),
// else the message that names the one that cannot be.
static std::string librariesMissing(bool zipped) {
    // Only the zipped formats (DOCX, ODT) need libzip. HTML passes false and is asked about
    // libxml2 alone.
    if (zipped) {
        // libzip is asked about first, so when both libraries are missing the message names
        // libzip.
        if (std::string missing = loadLibzip(); !missing.empty()) return missing;
    }
    return loadLibXml2();
}

// --- Text -----------------------------------------------------------------------------------

static constexpr unsigned kBold = 1, kItalic = 2, kUnderline = 4, kStrike = 8, kSuper = 16,
                          kSub = 32;
// The print-control byte of each attribute, indexed by bit position: kBold is bit 0 and takes
// index 0, up to kSub at bit 5 and index 5. switchTo and wrapSegment rely on this order.
static constexpr char kControlOf[6] = {'\x02', '\x19', '\x13', '\x18', '\x14', '\x16'};

// Stands for a no-break space while paragraphs are wrapped, which would otherwise break there.
static constexpr std::string_view kNbspHold = "\xEF\xB7\x91";  // U+FDD1
// The UTF-8 no-break space that restoreNbsp puts back for each kNbspHold once wrapping is done.
static constexpr std::string_view kNbsp = "\xC2\xA0";

// Appends text from a file with nothing the document must not receive: control characters
// (they would be print controls or worse) become nothing or a space, bytes that are no UTF-8
// become U+FFFD, and no-break spaces their stand-in.
static void appendClean(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // ASCII: a tab is kept, LF and CR become a space, and the other C0 controls and DEL are
        // dropped.
        if (b < 0x80) {
            if (b == '\t' || b == '\n' || b == '\r')
                out += b == '\t' ? '\t' : ' ';
            else if (b >= 0x20 && b != 0x7F)
                out += static_cast<char>(b);
            ++i;
            continue;
        }
        // The length is clamped to the bytes left, so a sequence cut short at the end of the input
        // is never read past its end. decodeUtf8Char then sees the short sequence.
        const size_t len = std::min<size_t>(static_cast<size_t>(utf8SeqLen(b)), text.size() - i);
        const std::string_view ch = text.substr(i, len);
        const int32_t cp = decodeUtf8Char(ch);
        // Only one byte is consumed here, so the byte after a bad lead byte is looked at again as
        // a possible start of its own.
        if (cp < 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        i += len;
        // Code points U+0080 to U+009F are dropped altogether, like C0 controls other than tab and
        // line ends.
        if (cp < 0xA0) continue;  // C1 controls
        // U+00A0 and U+202F both become the hold. A U+FDD1 that the file itself holds is dropped,
        // so that restoreNbsp turns only the builder's own holds into no-break spaces.
        if (cp == 0xA0 || cp == 0x202F)
            out += kNbspHold;
        else if (cp != 0xFDD1)
            out += ch;
    }
}

// After each replacement the search goes on past the two inserted bytes. The three-byte hold is
// gone by then, so no text is looked at twice.
static std::string restoreNbsp(std::string s) {
    for (size_t at = 0; (at = s.find(kNbspHold, at)) != std::string::npos; at += kNbsp.size())
        s.replace(at, kNbspHold.size(), kNbsp);
    return s;
}

// True for "" and for text of nothing but spaces, tabs and print-control bytes. A piece that only
// switches formatting on and off therefore counts as blank.
static bool isBlankText(std::string_view s) {
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b != ' ' && b != '\t' && !isPrintControlByte(b)) return false;
    }
    return true;
}

// Runs of white space as one space, none at the ends: cell and note text.
static std::string collapseSpaces(std::string_view s) {
    // `space` is set only once `out` has text, so leading white space is dropped. A trailing run
    // sets it with nothing after it, so no space ends the result: "  a \t b \n" gives "a b".
    std::string out;
    bool space = false;
    for (const char c : s) {
        if (c == ' ' || c == '\t' || c == '\n') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Notes, headers and footers go out as plain dot-command text, so every print-control byte is
// taken out of them.
static std::string withoutControls(std::string s) {
    std::erase_if(s, [](char c) { return isPrintControlByte(static_cast<unsigned char>(c)); });
    return s;
}

// --- Lines ----------------------------------------------------------------------------------

namespace {

// How a paragraph's wrapped lines are placed between the margins. Centre and Right turn
// justification off while the paragraph is wrapped.
enum class Align { Left, Centre, Right };

// heading adds kBold to every run of the paragraph, through base_.
struct ParaStyle {
    Align align = Align::Left;
    bool heading = false;
};

// Counts and style names that describeLeftOut turns into the tail of the import message.
struct LeftOut {
    i64 images = 0, comments = 0, changes = 0;
    std::set<std::string> styles;  // formatting the document cannot show, by a reader's name
};

// Turns the structure the readers find into document lines.
class LineBuilder {
   public:
    // lines and hard grow together: every line added pushes exactly one flag.
    ImportedLines out;
    LeftOut leftOut;
    // Read only by finish(), which turns them into ".he" and ".fo" lines at the top.
    std::string header, footer;  // "#" for the page number; "" for none
    // Set by the walkers around lists and quotations. It is read when a paragraph or table is laid
    // out, not when it starts, so its value at endParagraph or endTable is what counts.
    i64 indent = 0;              // of lists and quotations around the text

    // --- Paragraphs
    void startParagraph(const ParaStyle& style) {
        // Inside a note there are no paragraphs. Each new one only adds a space, so the note text
        // runs on as one line.
        if (noteDepth_ > 0) {
            if (!noteText_.empty()) noteText_ += ' ';
            return;
        }
        // Paragraphs in a table cell join the cell's text with a space. Only the heading's bold is
        // kept; alignment plays no part in a cell.
        if (inCell()) {
            if (!cell_.empty()) cell_ += ' ';
            inPara_ = true;
            base_ = style.heading ? kBold : 0;
            return;
        }
        // Starting a paragraph closes the open one first, so a walker may skip endParagraph
        // between two paragraphs.
        if (inPara_) endParagraph();
        style_ = style;
        base_ = style.heading ? kBold : 0;
        inPara_ = true;
    }

    // True inside a note as well, so a walker that adds text only inside paragraphs still delivers
    // a note's text.
    bool inParagraph() const { return inPara_ || noteDepth_ > 0; }

    // Runs of text with their attribute bits. In a note the bits are ignored and the text is added
    // plain.
    void text(std::string_view s, unsigned attrs) {
        if (noteDepth_ > 0) {
            appendClean(noteText_, s);
            return;
        }
        // Text outside any paragraph opens a default one: left aligned, not a heading.
        if (!inPara_) startParagraph(ParaStyle{});
        // base_ holds kBold for a heading, so every run of a heading prints bold whatever its own
        // bits are.
        attrs |= base_;
        // Controls are written into seg_ only where the attributes change, just before the text
        // that needs them.
        if (attrs != on_) switchTo(attrs);
        appendClean(seg_, s);
    }

    void lineBreak() {
        // In notes and cells a line break is only a space, written with the attributes already on.
        if (noteDepth_ > 0 || inCell()) {
            text(" ", on_);
            return;
        }
        if (!inPara_) startParagraph(ParaStyle{});
        // Everything is switched off at the break, so each piece of the paragraph starts with
        // nothing open. The next text() switches back on what it needs.
        switchTo(0);
        segments_.push_back(std::move(seg_));
        seg_.clear();
    }

    // Closes the paragraph: into the open cell when there is a table, otherwise into lines through
    // layOutParagraph.
    void endParagraph() {
        // A note's paragraphs never close here; the note's text is closed in endNote.
        if (noteDepth_ > 0 || !inPara_) return;
        inPara_ = false;
        // The closing controls must reach seg_ before seg_ is moved on, or the paragraph would end
        // with formatting still on.
        switchTo(0);
        if (inCell()) {
            cell_ += seg_;
            seg_.clear();
            return;
        }
        // The closing controls are already in seg_ and on_ is 0, so layOutParagraph only has to
        // collect and wrap the pieces.
        layOutParagraph();
    }

    // A page break before whatever comes next; one inside a paragraph ends it there.
    void pageBreak() {
        // Page breaks inside notes and tables are ignored.
        if (noteDepth_ > 0 || tableDepth_ > 0) return;
        // Only a paragraph that already holds text is cut. Its text so far is laid out, and a
        // paragraph of the same style takes what follows. A paragraph still blank just stays open.
        if (inPara_ && (!segments_.empty() || !isBlankText(seg_))) {
            const ParaStyle style = style_;
            endParagraph();
            startParagraph(style);
        }
        // With no line yet the break is not recorded, so a document never starts with ".pa". Once
        // recorded, it waits for the next startBlock.
        breakDue_ = !out.lines.empty() || breakDue_;
    }

    // --- Lists: the marker goes before the next paragraph's text
    void listMarker(std::string marker) { marker_ = std::move(marker); }

    // --- Notes: text in between goes to the note, plain
    void beginNote() { ++noteDepth_; }
    // Only the close of the outermost note returns its text; inner closes and a close with no note
    // open return "". The text comes out with white space collapsed, no-break spaces restored and
    // print controls removed.
    std::string endNote() {
        if (noteDepth_ == 0) return "";
        if (--noteDepth_ > 0) return "";
        std::string note = withoutControls(restoreNbsp(collapseSpaces(noteText_)));
        noteText_.clear();
        return note;
    }
    // Queued, not written: the queued notes become ".fn" lines after the paragraph or table that
    // is laid out next.
    void note(std::string text) {
        if (noteDepth_ > 0) return;  // a note inside a note: its text is already in the outer
        notes_.push_back(std::move(text));
    }

    // --- Tables: rows of cells; a table inside a cell runs into the cell's text
    void startTable() {
        // Inside a note a table adds nothing of its own; its text still reaches the note through
        // text().
        if (noteDepth_ > 0) return;
        // A table inside a table only deepens tableDepth_. Its cells and rows run into the outer
        // cell's text.
        if (tableDepth_++ > 0) {
            if (!cell_.empty()) cell_ += ' ';
            return;
        }
        if (inPara_) endParagraph();
        // Rows left from an earlier table are dropped.
        rows_.clear();
    }
    void startRow() {
        // Only the outermost table adds rows, so a nested table's rows stay inside one outer cell.
        if (tableDepth_ == 1 && noteDepth_ == 0) rows_.emplace_back();
    }
    void startCell() {
        // A nested cell's text is set off from what the outer cell holds by one space. Only an
        // outermost cell clears cell_ and is marked open.
        if (noteDepth_ > 0) return;
        if (tableDepth_ > 1 && !cell_.empty()) cell_ += ' ';
        if (tableDepth_ == 1) {
            cell_.clear();
            cellOpen_ = true;
        }
    }
    void endCell() {
        // Only an open cell of the outermost table is finished; an end with no open cell does
        // nothing.
        if (noteDepth_ > 0 || tableDepth_ != 1 || !cellOpen_) return;
        if (inPara_) endParagraph();
        // The cell ends with every attribute off, because layOutTable sets the cells side by side
        // on one line.
        switchTo(0);
        cell_ += seg_;
        seg_.clear();
        // A cell that comes before any row gets a row of its own.
        if (rows_.empty()) rows_.emplace_back();
        // Cell text is collapsed to single spaces, so a cell of several paragraphs or line breaks
        // stands on one line.
        rows_.back().push_back(restoreNbsp(collapseSpaces(cell_)));
        cell_.clear();
        cellOpen_ = false;
    }
    void endTable() {
        if (noteDepth_ > 0 || tableDepth_ == 0) return;
        // The end of a nested table only lowers the depth; the outermost end closes a cell left
        // open and lays the table out.
        if (--tableDepth_ > 0) return;
        if (cellOpen_) endCell();
        layOutTable();
    }

    // Text lines of a block kept as they stand (preformatted text).
    void literalLines(std::string_view text) {
        // In a note or a cell the block is ordinary text; appendClean turns its line ends into
        // spaces.
        if (noteDepth_ > 0 || inCell()) {
            this->text(text, 0);
            return;
        }
        if (inPara_) endParagraph();
        // Gives the blank line or page break that is due before the block.
        startBlock(false);
        size_t start = 0;
        for (;;) {
            const size_t nl = text.find('\n', start);
            // No wrapping happens here. Each line starts at margin plus indent and keeps its own
            // spacing, tabs included, with control characters removed.
            std::string line(static_cast<size_t>(margin() + indent), ' ');
            std::string piece;
            appendClean(piece, text.substr(start, nl == std::string_view::npos ? nl : nl - start));
            line += restoreNbsp(piece);
            // Every line carries a hard return. addText still sets a line starting with "." one
            // space in, which can only happen when margin plus indent is 0.
            addText(std::move(line), true);
            if (nl == std::string_view::npos) break;
            start = nl + 1;
        }
        // A blank line is owed before whatever block comes next.
        blankDue_ = true;
    }

    // Closes whatever is still open and adds the header and footer lines. It moves `out` away, so
    // it gives the lines only once.
    ImportedLines finish();

   private:
    // Style of the paragraph now open; pageBreak restarts the paragraph with it.
    ParaStyle style_;
    // Attribute bits every run of the open paragraph gets: kBold for a heading, else 0.
    unsigned base_ = 0;
    // Whether a paragraph is open. Inside a table this means a paragraph that is running into the
    // cell text.
    bool inPara_ = false;
    unsigned on_ = 0;  // formatting switched on at the end of seg_
    std::string seg_;
    std::vector<std::string> segments_;  // earlier pieces of the paragraph, before line breaks
    // Notes waiting for the next paragraph or table to be laid out.
    std::vector<std::string> notes_;
    // The list marker for the next paragraph that is laid out. It is kept while paragraphs stay
    // empty.
    std::string marker_;
    // blankDue_ owes a blank line before the next block; breakDue_ owes a ".pa" line instead.
    bool blankDue_ = false, breakDue_ = false;
    // Whether the last block was a list item, so that two items in a row stand without a blank
    // line between them.
    bool lastWasItem_ = false;
    // How deep notes are nested; any depth above 0 sends all text to noteText_.
    int noteDepth_ = 0;
    std::string noteText_;
    int tableDepth_ = 0;
    // Whether a cell of the outermost table is open, so that endCell and endTable finish it
    // exactly once.
    bool cellOpen_ = false;
    std::string cell_;
    std::vector<std::vector<std::string>> rows_;

    // Any table depth counts, so text inside a table goes into the cell text even between cells.
    bool inCell() const { return tableDepth_ > 0; }

    // The left margin is held to 0 through kMaxMargin and the right to 1 through kMaxMargin, so
    // negative or huge settings cannot give negative widths.
    static i64 margin() { return std::clamp<i64>(gLeftMargin, 0, kMaxMargin); }
    static i64 rightMargin() { return std::clamp<i64>(gRightMargin, 1, kMaxMargin); }

    // Bits that go off are closed from the highest bit down; then bits that come on are opened
    // from the lowest up. From bold|italic (3) to italic|underline (6): flip is 5, bold is closed,
    // underline is opened, and italic is left alone.
    void switchTo(unsigned attrs) {
        const unsigned flip = attrs ^ on_;
        for (int bit = 5; bit >= 0; --bit)
            if ((flip & on_ & (1u << bit)) != 0) seg_ += kControlOf[bit];
        for (int bit = 0; bit < 6; ++bit)
            if ((flip & attrs & (1u << bit)) != 0) seg_ += kControlOf[bit];
        on_ = attrs;
    }

    // A line that would start with "." gets one space in front, so imported text never reads as a
    // dot command.
    void addText(std::string line, bool hard) {
        if (!line.empty() && line[0] == '.') {
            std::string spaced(1, ' ');
            spaced += line;
            line.swap(spaced);
        }
        out.lines.push_back(std::move(line));
        out.hard.push_back(hard ? 1 : 0);
    }
    // Dot commands are written as they stand and always carry a hard return.
    void addDot(std::string line) {
        out.lines.push_back(std::move(line));
        out.hard.push_back(1);
    }

    // An owed page break wins over an owed blank line and clears both. A blank line is left out
    // between two list items and before the first line of the document.
    void startBlock(bool item) {
        if (breakDue_) {
            addDot(".pa");
            breakDue_ = blankDue_ = false;
        } else if (blankDue_ && !(item && lastWasItem_) && !out.lines.empty()) {
            addText("", true);
        }
        blankDue_ = false;
        lastWasItem_ = item;
    }

    // Each queued note becomes one ".fn" line, in the order the references came.
    void flushNotes() {
        for (std::string& n : notes_) addDot(".fn " + n);
        notes_.clear();
    }

    void wrapSegment(const std::string& text, const std::string& marker);
    void layOutParagraph();
    void layOutTable();
};

}  // namespace

// Leading spaces so that `text` stands centred or flush right between the margins.
static std::string aligned(std::string_view line, Align align) {
    // Leading spaces (margin, indent, marker lead) are stripped first, then new ones are computed
    // from the margins.
    const size_t first = line.find_first_not_of(' ');
    const std::string_view text = first == std::string_view::npos ? "" : line.substr(first);
    const i64 width = dispWidth(text);
    const i64 left = std::clamp<i64>(gLeftMargin, 0, kMaxMargin);
    const i64 right = std::clamp<i64>(gRightMargin, 1, kMaxMargin);
    // Centre: half the room left between the margins, plus the left margin. With margins 0 and 65
    // and text 21 wide that is 22 spaces. Right gives 65 − 21 = 44. A line wider than the room
    // gets no spaces at all.
    const i64 pad = align == Align::Centre ? (right - left - width) / 2 + left : right - width;
    return std::string(static_cast<size_t>(std::max<i64>(pad, 0)), ' ') + std::string(text);
}

// Wraps one piece of a paragraph and adds its lines. Any print control left open at a line's end
// is closed there and opened again at the start of the next line.
void LineBuilder::wrapSegment(const std::string& text, const std::string& marker) {
    const i64 left = margin();
    // The room for text once margin, indent and marker are taken off. With right margin 65, left
    // 0, indent 4 and marker "1. " it is 58; wrapWords is never given less than 10.
    const i64 width = rightMargin() - left - indent - static_cast<i64>(dispWidth(marker));
    // Justification spreads words to both margins, which a centred line must not have.
    const bool justify = gJustify;
    // The global setting is changed only for this call and put back right after it, so the user's
    // justification stays as it was.
    if (style_.align != Align::Left) gJustify = false;
    std::vector<std::string> lines = wrapWords(text, std::max<i64>(width, 10));
    gJustify = justify;
    // The toggles still open at the end of the line before, carried from line to line.
    std::string open;
    const std::string hang(static_cast<size_t>(indent), ' ');
    for (size_t k = 0; k < lines.size(); ++k) {
        std::string line = restoreNbsp(std::move(lines[k]));
        // The toggles open as this line starts. They are opened again right after the lead so that
        // the line prints as it shows.
        const std::string carried = open;
        // trackToggles adds this line's own openings and closings to `open`. What is still open is
        // closed at the end of the line, the last opened first.
        trackToggles(line, open);
        // The lead goes in at the left-margin column, or at the end of a line shorter than that.
        const size_t at = std::min<size_t>(static_cast<size_t>(left), line.size());
        // The first line gets the marker. Later lines get as many spaces as the marker is wide, so
        // they hang under the item's text.
        const std::string lead =
            hang + (k == 0 ? marker : std::string(static_cast<size_t>(dispWidth(marker)), ' '));
        line.insert(at, lead + carried);
        for (auto it = open.rbegin(); it != open.rend(); ++it) line += *it;
        // An aligned line loses the indent and marker spacing, because aligned() strips all
        // leading spaces.
        if (style_.align != Align::Left) line = aligned(line, style_.align);
        // Only the last line of a piece carries a hard return, so a later reformat may rewrap the
        // lines before it.
        addText(std::move(line), k + 1 == lines.size());
    }
}

void LineBuilder::layOutParagraph() {
    // The last piece joins the ones cut off by line breaks; the next paragraph starts with nothing
    // switched on.
    segments_.push_back(std::move(seg_));
    seg_.clear();
    on_ = 0;
    while (!segments_.empty() && isBlankText(segments_.back())) segments_.pop_back();
    // Trailing blank pieces, as a final line break leaves them, are dropped, so no paragraph ends
    // in empty lines. An empty paragraph with queued notes still writes those notes.
    const bool empty = segments_.empty();
    if (empty && notes_.empty()) {
        // An empty paragraph holds no text, only room, which the blank line after every
        // paragraph gives already. A list marker waits for the item's first text.
        return;
    }
    // A marker makes the block an item, so it follows an item before it without a blank line.
    const bool item = !marker_.empty();
    startBlock(item);
    // Each piece is wrapped on its own, so a line break in the file always starts a new line. Only
    // the first piece gets the marker.
    for (size_t k = 0; k < segments_.size(); ++k)
        wrapSegment(segments_[k], k == 0 ? marker_ : std::string());
    segments_.clear();
    marker_.clear();
    flushNotes();
    // The blank line after the paragraph is owed, not written, so it never appears at the end of
    // the document.
    blankDue_ = true;
}

// Every column is as wide as its widest cell over all rows; rows may have different numbers of
// cells.
void LineBuilder::layOutTable() {
    std::vector<i64> widths;
    for (const auto& row : rows_) {
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max<i64>(widths[c], dispWidth(row[c]));
    }
    bool any = false;
    for (const auto& row : rows_) {
        // Each row starts at margin plus indent, with cells two spaces apart, each but the last
        // padded to its column. With widths 5 and 3, the cells "ab" and "c" give "ab", five
        // spaces, then "c".
        std::string line(static_cast<size_t>(margin() + indent), ' ');
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0) line += "  ";
            line += row[c];
            if (c + 1 < row.size())
                line.append(static_cast<size_t>(widths[c] - dispWidth(row[c])), ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // A row of empty cells trims down to nothing and is left out.
        if (line.empty()) continue;
        // The block opens at the first row that holds text, so an empty table adds no blank line
        // and no page break.
        if (!any) startBlock(false);
        any = true;
        // Rows carry hard returns, so no rewrap can join them.
        addText(std::move(line), true);
    }
    rows_.clear();
    // Notes and the blank line after a table come only when the table wrote at least one row.
    if (any) {
        flushNotes();
        blankDue_ = true;
    }
}

ImportedLines LineBuilder::finish() {
    while (noteDepth_ > 0) endNote();
    while (tableDepth_ > 0) endTable();
    // Notes and tables left open by a broken file are closed first, so their text is not lost,
    // then any open paragraph.
    if (inPara_) endParagraph();
    // Notes referred to after the last laid-out block come out at the end.
    flushNotes();
    std::vector<std::string> top;
    // A header goes out as ".he", and a footer as ".fo" unless it is only "#". Both are on one
    // line without controls, with an empty line after them when the body has lines.
    const std::string he = collapseSpaces(header), fo = collapseSpaces(footer);
    if (!he.empty()) top.push_back(".he " + withoutControls(he));
    // A footer of the page number alone is what printing puts there without one.
    if (!fo.empty() && fo != "#") top.push_back(".fo " + withoutControls(fo));
    if (!top.empty()) {
        if (!out.lines.empty()) top.emplace_back();
        out.lines.insert(out.lines.begin(), top.begin(), top.end());
        // Dot-command lines and the empty line after them carry hard returns, one flag each, so
        // lines and flags stay in step.
        out.hard.insert(out.hard.begin(), top.size(), 1);
    }
    // An import with no text still gives one empty line with a soft return.
    if (out.lines.empty()) {
        out.lines.emplace_back();
        out.hard.push_back(0);
    }
    return std::move(out);
}

// What the message adds about what did not come across.
static std::string describeLeftOut(const LeftOut& l) {
    // "2 images, 1 comment and 3 tracked changes were left out; colour and shading could not be
    // kept". Counts of 0 are left out.
    std::vector<std::string> parts;
    const auto count = [&](i64 n, const char* one, const char* many) {
        if (n > 0) parts.push_back(std::to_string(n) + " " + (n == 1 ? one : many));
    };
    count(l.images, "image", "images");
    count(l.comments, "comment", "comments");
    count(l.changes, "tracked change", "tracked changes");
    const auto listed = [](const std::vector<std::string>& items) {
        std::string s;
        for (size_t k = 0; k < items.size(); ++k) {
            // One item stands alone, two are joined by "and", more take commas and "and" before
            // the last.
            if (k > 0) s += k + 1 == items.size() ? " and " : ", ";
            s += items[k];
        }
        return s;
    };
    std::string msg;
    // "was" only for one count that is exactly 1, as in "1 image was left out"; "1 image and 1
    // comment were left out".
    if (!parts.empty())
        msg = listed(parts) + (parts.size() == 1 && parts[0].starts_with("1 ") ? " was" : " were") +
              " left out";
    // Style names come in the std::set's sorted order, whatever order the file used them in.
    if (!l.styles.empty()) {
        if (!msg.empty()) msg += "; ";
        msg += listed(std::vector<std::string>(l.styles.begin(), l.styles.end())) +
               " could not be kept";
    }
    return msg;
}

// --- Streaming XML --------------------------------------------------------------------------

namespace {

// Whether the prolog before the root element holds a document type declaration.
static bool declaresDtd(std::string_view xml) {
    // Processing instructions and comments before the root are passed over. The first other markup
    // decides, compared without regard to case.
    for (size_t pos = 0;;) {
        pos = xml.find('<', pos);
        if (pos == std::string_view::npos) return false;
        const std::string_view rest = xml.substr(pos);
        if (rest.starts_with("<?") || rest.starts_with("<!--")) {
            // The search for the end starts after "<?" or "<!". An instruction or comment that
            // never ends stops the scan with false, and the parser then meets it.
            const size_t end = xml.find(rest[1] == '?' ? "?>" : "-->", pos + 2);
            if (end == std::string_view::npos) return false;
            pos = end;
            continue;
        }
        // "<!doctype" is 9 bytes; a shorter rest cannot be a declaration.
        return rest.size() >= 9 && utf8Lower(rest.substr(0, 9)) == "<!doctype";
    }
}

// One XML part, event by event. An empty element gives its end event as well. A part that
// declares a DTD is refused before the parser sees it, so that no declaration it makes can cost
// anything; the office formats never have one.
class XmlStream {
   public:
    // Done ends a part that was read to its end; Failed leaves the message in failure().
    enum Event { Start, End, Text, Done, Failed };

    // A refused part leaves reader_ null with failure_ already set, so the first next() returns
    // Failed with that message.
    XmlStream(std::string_view bytes, const std::string& part) : part_(part) {
        if (declaresDtd(bytes)) {
            fail("it declares a DTD, which this format never has");
            return;
        }
        // NONET keeps the parser off the network and NOCDATA gives CDATA as text. NOERROR and
        // NOWARNING stop the library printing; errors still reach onError.
        reader_ = libxml.xmlReaderForMemory(
            bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
        // The handler keeps the first error, which next() reports when a read fails.
        if (reader_ != nullptr)
            libxml.xmlTextReaderSetStructuredErrorHandler(reader_, onError, this);
    }
    // The stream owns the reader and frees it.
    ~XmlStream() {
        if (reader_ != nullptr) libxml.xmlFreeTextReader(reader_);
    }
    // Not copyable, since a copy would free the same reader twice.
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    Event next() {
        // An empty element gives Start and then, on the next call, its End, so walkers always see
        // balanced pairs.
        if (pendingEnd_) {
            pendingEnd_ = false;
            return End;
        }
        // fail keeps the first message, so a part refused in the constructor still reports the DTD
        // and not memory.
        if (reader_ == nullptr) return fail("not enough memory");  // or refused above
        for (;;) {
            const int ret = libxml.xmlTextReaderRead(reader_);
            // 0 is the end of the part; a negative value is a parse error.
            if (ret == 0) return Done;
            if (ret < 0) return fail(error_.empty() ? "it is not well-formed XML" : error_);
            switch (libxml.xmlTextReaderNodeType(reader_)) {
                case XML_READER_TYPE_ELEMENT:
                    pendingEnd_ = libxml.xmlTextReaderIsEmptyElement(reader_) == 1;
                    return Start;
                case XML_READER_TYPE_END_ELEMENT:
                    return End;
                case XML_READER_TYPE_TEXT:
                case XML_READER_TYPE_CDATA:
                case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
                case XML_READER_TYPE_WHITESPACE:
                    return Text;
                // A declaration that the prolog scan let through still fails the part here.
                case XML_READER_TYPE_DOCUMENT_TYPE:
                    return fail("it declares a DTD, which this format never has");
                default:
                    break;  // comments, processing instructions, unexpanded entity references
            }
        }
    }

    // Views of the strings the reader holds for the current node; "" where it holds none.
    std::string_view name() const { return view(libxml.xmlTextReaderConstLocalName(reader_)); }
    std::string_view ns() const { return view(libxml.xmlTextReaderConstNamespaceUri(reader_)); }
    std::string_view value() const { return view(libxml.xmlTextReaderConstValue(reader_)); }
    // With no namespace the attribute is looked up by name alone. The library's copy is freed
    // here, and an absent attribute reads as "", the same as an empty one.
    std::string attr(const char* local, const char* nsUri) const {
        xmlChar* v = nsUri == nullptr ? libxml.xmlTextReaderGetAttribute(reader_, BAD_CAST local)
                                      : libxml.xmlTextReaderGetAttributeNs(reader_, BAD_CAST local,
                                                                           BAD_CAST nsUri);
        if (v == nullptr) return "";
        std::string s(reinterpret_cast<const char*>(v));
        libxml.xmlFree(v);
        return s;
    }
    const std::string& failure() const { return failure_; }

   private:
    xmlTextReaderPtr reader_ = nullptr;
    std::string part_;
    bool pendingEnd_ = false;
    std::string error_, failure_;

    static std::string_view view(const xmlChar* s) {
        return s == nullptr ? std::string_view() : reinterpret_cast<const char*>(s);
    }
    static void onError(void* self, xmlErrorPtr err) {
        auto* me = static_cast<XmlStream*>(self);
        // Only the first error is kept; later ones are usually caused by it.
        if (err == nullptr || !me->error_.empty()) return;
        std::string msg = err->message != nullptr ? err->message : "not well-formed XML";
        // The message line holds one line; the parser's continuation lines are byte dumps.
        msg.resize(std::min(msg.find('\n'), msg.size()));
        while (!msg.empty() && msg.back() == ' ') msg.pop_back();
        me->error_ = "line " + std::to_string(err->line) + ": " + msg;
    }
    Event fail(const std::string& why) {
        if (failure_.empty()) failure_ = part_ + ": " + why;
        return Failed;
    }
};

// Skips the content of elements: set when one starts, it lasts until that element ends.
struct Skipper {
    // Normal: not skipped. SkipRoot: the element that started the skip. Inside: an element within
    // a skipped one.
    enum EndKind { Normal, SkipRoot, Inside };
    // depth counts open elements. until is the depth of the element that started the skip, -1 when
    // none did.
    int depth = 0;
    int until = -1;
    bool active() const { return until >= 0; }
    // Called after onStart returned false for the element, so until takes that element's own
    // depth.
    void skipCurrent() { until = depth; }
    // Called for every start: true while the element lies inside a skipped one.
    bool onStart() {
        // Depth rises before the check, so the element that starts a skip is counted like any
        // other.
        ++depth;
        return active();
    }
    // Called for every end: whether the element was skipped, and whether it began the skip.
    EndKind onEnd() {
        // After skipCurrent at depth 3, a child at depth 4 starts with onStart true and ends as
        // Inside. The element's own end, at depth 3, is SkipRoot and ends the skip.
        EndKind kind = Normal;
        if (until == depth)
            kind = SkipRoot, until = -1;
        else if (active())
            kind = Inside;
        --depth;
        return kind;
    }
};

}  // namespace

// "1", "true", "on" or no value: the switch of a WordprocessingML toggle property.
static bool switchedOn(const std::string& val) {
    // Any other value turns the property off: "0", "false", "off", and also "none".
    return val.empty() || val == "1" || val == "true" || val == "on";
}

static std::string romanNumber(i64 n, bool upper) {
    // Roman numerals cover 1 to 3999; other numbers stay decimal.
    if (n <= 0 || n >= 4000) return std::to_string(n);
    static const std::pair<int, const char*> kDigits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    // Greedy from the largest value down: 1994 gives m, cm, xc, iv, "mcmxciv".
    std::string s;
    for (const auto& [value, digits] : kDigits)
        for (; n >= value; n -= value) s += digits;
    if (upper) s = utf8Upper(s);
    return s;
}

static std::string letterNumber(i64 n, bool upper) {
    if (n <= 0) return std::to_string(n);
    // The letter repeats once per round of 26: 1 is "a", 26 "z", 27 "aa", 53 "aaa". It repeats at
    // most 50 times.
    const char first = upper ? 'A' : 'a';
    // a..z, then aa..zz, as word processors count on.
    return std::string(static_cast<size_t>(std::min<i64>((n - 1) / 26 + 1, 50)),
                       static_cast<char>(first + (n - 1) % 26));
}

// A number as a list shows it: "decimal", "lowerLetter", "upperRoman"..., or ODF's "1", "a",
// "A", "i", "I".
static std::string formatNumber(i64 n, const std::string& format) {
    // DOCX's format names and ODF's one-letter forms give the same result.
    if (format == "lowerLetter" || format == "a") return letterNumber(n, false);
    if (format == "upperLetter" || format == "A") return letterNumber(n, true);
    if (format == "lowerRoman" || format == "i") return romanNumber(n, false);
    if (format == "upperRoman" || format == "I") return romanNumber(n, true);
    // "none" and an empty format give no number at all, so the marker keeps only its other text.
    if (format == "none" || format.empty()) return "";
    // "decimalZero" pads to two digits below 10: 7 gives "07". Every format not named here counts
    // in decimal.
    if (format == "decimalZero" && n < 10) return "0" + std::to_string(n);
    return std::to_string(n);
}

// A bullet as the file gives it, unless it is a symbol-font character no other font has.
static std::string bulletMarker(const std::string& given) {
    std::string clean;
    appendClean(clean, given);
    clean = collapseSpaces(clean);
    const int32_t cp = decodeUtf8Char(clean);
    // An empty bullet, one in the private use range where symbol-font bullets lie, or one longer
    // than 8 bytes becomes "• ". Any other bullet keeps its own character.
    if (clean.empty() || (cp >= 0xE000 && cp <= 0xF8FF) || clean.size() > 8) return "\u2022 ";
    return clean + " ";
}

// --- DOCX -----------------------------------------------------------------------------------

static constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// The Strict namespace, taken alongside the transitional kW wherever W elements are checked.
static constexpr const char* kWStrict = "http://purl.oclc.org/ooxml/wordprocessingml/main";
// Its Fallback elements are skipped; the choice before them is read.
static constexpr const char* kMc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
// The namespace of the r:id attribute that header and footer references carry.
static constexpr const char* kRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The namespace of the Relationship elements in the .rels part.
static constexpr const char* kPkgRel =
    "http://schemas.openxmlformats.org/package/2006/relationships";

namespace {

// What a style sets: bits in `on` switch formatting on and bits in `off` switch it off. Anything
// it leaves open comes from the style named in basedOn.
struct DocxStyle {
    std::string basedOn;
    bool heading = false;
    int align = -1;  // an Align, -1 when the style leaves it to the one it is based on
    // The two masks never share a bit: readDocxStyles clears a bit in one whenever it sets it in
    // the other.
    unsigned on = 0, off = 0;
    bool breakBefore = false;
};

// The defaults, used when numbering.xml has no definition for a level: counting from 1, decimal,
// "%1.".
struct DocxLevel {
    i64 start = 1;
    std::string format = "decimal";
    std::string text = "%1.";
};

// numId → abstractNumId → level definitions. A num may override the start of single levels.
struct DocxNumbering {
    std::map<std::string, std::map<int, DocxLevel>> abstracts;
    std::map<std::string, std::string> numToAbstract;
    std::map<std::string, std::map<int, i64>> startOverrides;
    std::map<std::string, std::vector<i64>> counters;  // per numId, one per level
};

// One complex field, from its begin fldChar to its end fldChar. instr collects its instrText;
// separated is set once its result starts; page marks a PAGE field, shown as "#".
struct DocxField {
    std::string instr;
    bool separated = false;
    bool page = false;
};

// Reads one part of the main document's vocabulary. The same walker reads the body, the
// footnotes and the header and footer parts; `mode` says which.
class DocxWalker {
   public:
    enum Mode { Body, Notes, PagePart };

    // Styles and notes are only read here. The numbering is changed, because its counters run on
    // through the body.
    DocxWalker(LineBuilder& b, const std::map<std::string, DocxStyle>& styles,
               DocxNumbering& numbering, const std::map<std::string, std::string>& notes, Mode mode)
        : b_(b), styles_(styles), numbering_(numbering), notes_(notes), mode_(mode) {}

    std::map<std::string, std::string> readNotes;  // Notes mode: id → text
    std::string headerId, footerId;                // Body mode: relationship ids
    std::string pageText;                          // PagePart mode

    // "" when the part was read to its end, else the stream's failure message.
    std::string walk(XmlStream& x);

   private:
    LineBuilder& b_;
    const std::map<std::string, DocxStyle>& styles_;
    DocxNumbering& numbering_;
    const std::map<std::string, std::string>& notes_;
    Mode mode_;
    Skipper skip_;
    // Non-W elements stand as "other" and a skipped mc:Fallback as "mc", so path_ holds one entry
    // per element open outside a skip.
    std::vector<std::string> path_;  // local names of the open W elements
    // Alignment and heading of the w:p being read, from its style and jc.
    ParaStyle para_;
    // The paragraph's list, from numPr; "" and level 0 when it is in no list.
    std::string numId_;
    int ilvl_ = 0;
    // The builder's paragraph is opened at the first content or at the end of w:p, once pPr, which
    // comes first, has set the style. breakBefore_ asks for a page break at that moment.
    bool paraOpen_ = false, breakBefore_ = false;
    // runOn_ and runOff_ hold the run's own formatting; paraOn_ and paraOff_ hold what the Normal
    // and paragraph styles set.
    unsigned runOn_ = 0, runOff_ = 0;
    unsigned paraOn_ = 0, paraOff_ = 0;
    // Only text inside w:t is document text; other text nodes are ignored.
    bool inText_ = false;
    // Complex fields can nest, so the open ones are kept as a stack.
    std::vector<DocxField> fields_;
    // Key of the note being read in Notes mode, with an "e" in front for an endnote.
    std::string noteId_;

    // The element just opened is last in path_, so its parent is the entry before it.
    bool parentIs(std::string_view name) const {
        return path_.size() >= 2 && path_[path_.size() - 2] == name;
    }
    // The paragraph's bits, less those the run switches off, plus those it switches on. Paragraph
    // bold with a run that turns bold off and italic on gives italic alone.
    unsigned runAttrs() const { return (paraOn_ & ~runOff_) | runOn_; }
    // While any open field is still in its instruction, or is a PAGE field whose shown number "#"
    // replaces, text and tabs are held back.
    bool fieldHidesText() const {
        for (const DocxField& f : fields_)
            if (!f.separated || f.page) return true;
        return false;
    }

    void applyStyle(const std::string& id, unsigned& on, unsigned& off, bool paragraph);
    void openParagraph();
    void start(XmlStream& x, std::string_view name);
    void end(std::string_view name);
    void runProperty(XmlStream& x, std::string_view name);
    void paragraphProperty(XmlStream& x, std::string_view name);
    std::string listMarker();
};

}  // namespace

// Follows basedOn up to 16 styles, which also stops a loop. Then applies them from the most basic
// to the named one, so nearer styles win. An unknown id ends the chain.
void DocxWalker::applyStyle(const std::string& id, unsigned& on, unsigned& off, bool paragraph) {
    std::vector<const DocxStyle*> chain;
    std::string next = id;
    for (int guard = 0; guard < 16 && !next.empty(); ++guard) {
        const auto it = styles_.find(next);
        if (it == styles_.end()) break;
        chain.push_back(&it->second);
        next = it->second.basedOn;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const DocxStyle& s = **it;
        // Each style's own bits override what came before, and the two masks stay disjoint.
        on = (on & ~s.off) | s.on;
        off = (off & ~s.on) | s.off;
        // Only paragraph styles set heading, alignment and the break before. Run styles and
        // Normal, applied with `paragraph` false, change bits alone.
        if (!paragraph) continue;
        if (s.heading) para_.heading = true;
        if (s.align >= 0) para_.align = static_cast<Align>(s.align);
        if (s.breakBefore) breakBefore_ = true;
    }
}

// Opens the builder's paragraph once per w:p.
void DocxWalker::openParagraph() {
    if (paraOpen_) return;
    paraOpen_ = true;
    // The page break the style or pPr asked for comes before the paragraph's first text.
    if (breakBefore_) b_.pageBreak();
    // Only the body has lists; each body paragraph starts at indent 0, and listMarker sets the
    // indent of list items.
    if (mode_ == Body) {
        b_.indent = 0;
        // A numId of "0" counts as no list.
        b_.listMarker(!numId_.empty() && numId_ != "0" ? listMarker() : std::string());
    }
    b_.startParagraph(para_);
}

std::string DocxWalker::listMarker() {
    const auto abs = numbering_.numToAbstract.find(numId_);
    const std::map<int, DocxLevel>* levels = nullptr;
    if (abs != numbering_.numToAbstract.end()) {
        const auto it = numbering_.abstracts.find(abs->second);
        if (it != numbering_.abstracts.end()) levels = &it->second;
    }
    // A level's definition from the abstract numbering, or the defaults, with this num's start
    // override applied.
    const auto levelOf = [&](int l) {
        DocxLevel lv;
        if (levels != nullptr) {
            const auto it = levels->find(l);
            if (it != levels->end()) lv = it->second;
        }
        const auto ov = numbering_.startOverrides[numId_].find(l);
        if (ov != numbering_.startOverrides[numId_].end()) lv.start = ov->second;
        return lv;
    };
    // DOCX has levels 0 to 8; anything outside is held to that range.
    const int level = std::clamp(ilvl_, 0, 8);
    std::vector<i64>& counters = numbering_.counters[numId_];
    if (counters.size() < 9) counters.assign(9, 0);
    // 0 means a level has not started. Levels up to this one that are still 0 become −1, so that
    // they show their start value.
    for (int l = 0; l <= level; ++l)
        if (counters[static_cast<size_t>(l)] == 0) counters[static_cast<size_t>(l)] = -1;
    i64& mine = counters[static_cast<size_t>(level)];
    // A fresh level begins at its start; a level already running counts on by one.
    mine = mine < 0 ? levelOf(level).start : mine + 1;
    // Deeper levels go back to 0, so a sublist starts again under each new higher item. Items at
    // levels 0, 1, 1, 0, 1 count 1, 1, 2, 2, 1.
    for (size_t l = static_cast<size_t>(level) + 1; l < counters.size(); ++l) counters[l] = 0;
    // Four columns of indent per level.
    b_.indent = 4 * level;
    const DocxLevel lv = levelOf(level);
    // A bullet level's lvlText is its bullet character.
    if (lv.format == "bullet") return bulletMarker(lv.text);
    std::string marker;
    // Each "%1" to "%9" becomes that level's count in that level's format. With counts 2 and 3 in
    // decimal, "%1.%2." gives "2.3.". A level with no count yet shows its start.
    for (size_t i = 0; i < lv.text.size(); ++i) {
        if (lv.text[i] == '%' && i + 1 < lv.text.size() && lv.text[i + 1] >= '1' &&
            lv.text[i + 1] <= '9') {
            const int l = lv.text[i + 1] - '1';
            const i64 n = counters[static_cast<size_t>(l)] <= 0 ? levelOf(l).start
                                                                : counters[static_cast<size_t>(l)];
            marker += formatNumber(n, levelOf(l).format);
            ++i;
        } else {
            marker += lv.text[i];
        }
    }
    std::string clean;
    appendClean(clean, marker);
    clean = collapseSpaces(clean);
    // The marker ends in one space; a marker that cleans down to nothing gives no marker.
    return clean.empty() ? "" : clean + " ";
}

// Called for every W element inside pPr.
void DocxWalker::paragraphProperty(XmlStream& x, std::string_view name) {
    if (name == "pStyle") {
        // The paragraph style's bits go to paraOn_ and paraOff_; its alignment, heading and break
        // go to this paragraph.
        applyStyle(x.attr("val", kW), paraOn_, paraOff_, true);
    } else if (name == "jc") {
        const std::string v = x.attr("val", kW);
        // "center" centres and "right" or "end" go right; anything else, "both" among them, is
        // left. Coming after pStyle, this overrides the style's alignment.
        para_.align = v == "center"                  ? Align::Centre
                      : (v == "right" || v == "end") ? Align::Right
                                                     : Align::Left;
    } else if (name == "pageBreakBefore") {
        // Set or cleared outright, overriding what the style said.
        breakBefore_ = switchedOn(x.attr("val", kW));
    } else if (name == "ilvl" && parentIs("numPr")) {
        // ilvl and numId count only as children of numPr.
        ilvl_ = std::atoi(x.attr("val", kW).c_str());
    } else if (name == "numId" && parentIs("numPr")) {
        numId_ = x.attr("val", kW);
    }
}

void DocxWalker::runProperty(XmlStream& x, std::string_view name) {
    static const std::pair<const char*, unsigned> kToggles[] = {
        {"b", kBold}, {"i", kItalic}, {"strike", kStrike}, {"dstrike", kStrike}};
    // b, i, strike and dstrike are toggles: on clears the bit in runOff_, off clears it in runOn_.
    for (const auto& [tag, attr] : kToggles) {
        if (name != tag) continue;
        if (switchedOn(x.attr("val", kW)))
            runOn_ |= attr, runOff_ &= ~attr;
        else
            runOff_ |= attr, runOn_ &= ~attr;
        return;
    }
    // Any underline value other than "none" or "0" underlines, "" included.
    if (name == "u") {
        const std::string v = x.attr("val", kW);
        if (v == "none" || v == "0")
            runOff_ |= kUnderline, runOn_ &= ~kUnderline;
        else
            runOn_ |= kUnderline, runOff_ &= ~kUnderline;
    } else if (name == "vertAlign") {
        const std::string v = x.attr("val", kW);
        // Both positions are switched off first, so "baseline" cancels a style's super- or
        // subscript.
        runOn_ &= ~(kSuper | kSub);
        runOff_ |= kSuper | kSub;
        if (v == "superscript") runOn_ |= kSuper, runOff_ &= ~kSuper;
        if (v == "subscript") runOn_ |= kSub, runOff_ &= ~kSub;
    } else if (name == "rStyle") {
        // A character style changes the run's bits only, never the paragraph.
        applyStyle(x.attr("val", kW), runOn_, runOff_, false);
    } else if (mode_ == Body) {
        // Formatting the document cannot show, named for the message. It counts only in the body,
        // and only for values that change the look.
        static const std::pair<const char*, const char*> kLost[] = {
            {"color", "colour"},  {"highlight", "highlighting"},
            {"shd", "shading"},   {"smallCaps", "small capitals"},
            {"caps", "capitals"}, {"sz", "font sizes"}};
        for (const auto& [tag, what] : kLost) {
            if (name != tag) continue;
            const std::string v = x.attr("val", kW);
            if (v != "auto" && v != "none" && v != "0" && v != "false" && v != "000000")
                b_.leftOut.styles.insert(what);
        }
    }
}

void DocxWalker::start(XmlStream& x, std::string_view name) {
    // Records of earlier formatting, deleted text and the property blocks of structured tags and
    // tables: nothing here is document text.
    static const std::set<std::string_view> kSkipped = {
        "rPrChange",  "pPrChange",       "sectPrChange", "tblPrChange", "trPrChange",
        "tcPrChange", "numberingChange", "delText",      "sdtPr",       "sdtEndPr",
        "tblPr",      "tblGrid",         "trPr",         "tcPr"};
    if (kSkipped.count(name) != 0) {
        // The *Change records count as tracked changes.
        if (name.ends_with("Change")) ++b_.leftOut.changes;
        skip_.skipCurrent();
        return;
    }
    // Each w:p starts with cleared paragraph state. The Normal style's bits are the base under the
    // paragraph style.
    if (name == "p") {
        para_ = ParaStyle{};
        numId_.clear();
        ilvl_ = 0;
        paraOn_ = paraOff_ = 0;
        breakBefore_ = false;
        paraOpen_ = false;
        applyStyle("Normal", paraOn_, paraOff_, false);
    } else if (name == "rPr" && parentIs("pPr")) {
        // The paragraph mark's rPr is not the text's formatting, so it must not reach runProperty.
        skip_.skipCurrent();  // the paragraph mark's own formatting
    } else if (name == "sectPr") {
        // Section properties also name the header and footer.
    } else if ((name == "headerReference" || name == "footerReference") && parentIs("sectPr")) {
        // Only the first default or untyped reference is kept; first-page and even-page headers
        // are passed over.
        const std::string type = x.attr("type", kW);
        std::string& id = name == "headerReference" ? headerId : footerId;
        if ((type.empty() || type == "default") && id.empty()) id = x.attr("id", kRel);
    } else if (path_.size() >= 2 && std::find(path_.begin(), path_.end(), "pPr") != path_.end()) {
        // Everything inside pPr is a paragraph property. This is checked before the run branches,
        // because pPr can also hold an rPr.
        paragraphProperty(x, name);
    } else if (name == "r") {
        // Each run starts with no formatting of its own.
        runOn_ = runOff_ = 0;
    } else if (std::find(path_.begin(), path_.end(), "rPr") != path_.end()) {
        // Everything inside a run's rPr is a run property.
        runProperty(x, name);
    } else if (name == "t") {
        // The Text events inside w:t are the run's text.
        inText_ = true;
    } else if (name == "tab" || name == "ptab") {
        // A tab inside a field's instruction, or inside a PAGE field's shown number, is dropped.
        if (!fieldHidesText()) {
            openParagraph();
            b_.text("\t", runAttrs());
        }
    } else if (name == "br" || name == "cr") {
        openParagraph();
        const std::string type = x.attr("type", kW);
        // A page break splits the paragraph and breaks the page. A column break does nothing; any
        // other type or none is a line break.
        if (type == "page")
            b_.pageBreak();
        else if (type != "column")
            b_.lineBreak();
    } else if (name == "noBreakHyphen") {
        // A non-breaking hyphen arrives as a plain hyphen.
        openParagraph();
        b_.text("-", runAttrs());
    } else if (name == "footnoteReference" || name == "endnoteReference") {
        openParagraph();
        // Endnote keys carry an "e" so that their ids cannot meet footnote ids. A reference to a
        // note that was not read adds nothing.
        const auto it = notes_.find((name == "endnoteReference" ? "e" : "") + x.attr("id", kW));
        if (it != notes_.end()) b_.note(it->second);
    } else if (name == "drawing" || name == "pict" || name == "object") {
        // Drawings, pictures and embedded objects are counted and their content skipped, including
        // any text boxes in them.
        ++b_.leftOut.images;
        skip_.skipCurrent();
    } else if (name == "commentReference") {
        // Only counted: the comment text itself is never read.
        ++b_.leftOut.comments;
    } else if (name == "del" || name == "moveFrom") {
        // Deleted and moved-away text is skipped; inserted and moved-in text is kept. Both count
        // as tracked changes.
        ++b_.leftOut.changes;
        skip_.skipCurrent();
    } else if (name == "ins" || name == "moveTo") {
        ++b_.leftOut.changes;
    } else if (name == "fldSimple") {
        const std::string instr = x.attr("instr", kW);
        const size_t first = instr.find_first_not_of(' ');
        // " PAGE \* MERGEFORMAT" matches, "PAGEREF" does not. The page field's shown number is
        // skipped and "#" stands in its place. Other simple fields pass their shown text through.
        if (first != std::string::npos && instr.compare(first, 4, "PAGE") == 0 &&
            (instr.size() == first + 4 || instr[first + 4] == ' ')) {
            openParagraph();
            b_.text("#", runAttrs());
            skip_.skipCurrent();
        }
    } else if (name == "fldChar") {
        const std::string type = x.attr("fldCharType", kW);
        // begin opens a field, separate starts its result, end closes the innermost one.
        if (type == "begin") {
            fields_.push_back({});
        } else if (type == "separate" && !fields_.empty()) {
            DocxField& f = fields_.back();
            f.separated = true;
            // The instruction is collapsed first: " PAGE  \* Arabic " becomes "PAGE \* Arabic" and
            // counts as a PAGE field.
            const std::string instr = collapseSpaces(f.instr);
            f.page = instr == "PAGE" || instr.starts_with("PAGE ");
            if (f.page) {
                openParagraph();
                b_.text("#", runAttrs());
            }
        } else if (type == "end" && !fields_.empty()) {
            fields_.pop_back();
        }
    } else if (name == "tbl") {
        // A table closes the open paragraph before its cells start.
        if (paraOpen_) b_.endParagraph();
        b_.startTable();
    } else if (name == "tr") {
        b_.startRow();
    } else if (name == "tc") {
        b_.startCell();
    } else if (name == "footnote" || name == "endnote") {
        const std::string type = x.attr("type", kW);
        // Notes are read only in Notes mode, and only normal ones; separator and continuation
        // notes are skipped.
        if (mode_ != Notes || (!type.empty() && type != "normal")) {
            skip_.skipCurrent();
            return;
        }
        noteId_ = (name == "endnote" ? "e" : "") + x.attr("id", kW);
        // The note's text goes to the builder's note text until its end.
        b_.beginNote();
    }
}

void DocxWalker::end(std::string_view name) {
    if (name == "p") {
        // An empty w:p still opens and closes a paragraph, so its page break and list count still
        // happen. The builder then drops the empty paragraph.
        openParagraph();
        b_.endParagraph();
        paraOpen_ = false;
    } else if (name == "t") {
        inText_ = false;
    } else if (name == "tbl") {
        b_.endTable();
    } else if (name == "tc") {
        b_.endCell();
    } else if ((name == "footnote" || name == "endnote") && mode_ == Notes) {
        // The note's text is stored under its key for the body's references.
        readNotes[noteId_] = b_.endNote();
    }
}

std::string DocxWalker::walk(XmlStream& x) {
    // A header or footer is gathered like a note, so it comes out as one plain line.
    if (mode_ == PagePart) b_.beginNote();
    for (;;) {
        const XmlStream::Event ev = x.next();
        if (ev == XmlStream::Done) break;
        if (ev == XmlStream::Failed) return x.failure();
        if (ev == XmlStream::Start) {
            // Elements inside a skip get no path_ entry, and their ends are passed over as Inside.
            if (skip_.onStart()) continue;
            const std::string_view ns = x.ns();
            if (ns == kMc && x.name() == "Fallback") {
                skip_.skipCurrent();  // the stand-in for readers that lack the choice before it
                // "mc" keeps path_ balanced when the Fallback ends as SkipRoot.
                path_.emplace_back("mc");
                continue;
            }
            const bool w = ns == kW || ns == kWStrict;
            // Every element outside a skip gets one path_ entry, W or not; only W elements are
            // handled.
            path_.emplace_back(w ? x.name() : std::string_view("other"));
            if (w) start(x, x.name());
        } else if (ev == XmlStream::End) {
            const Skipper::EndKind kind = skip_.onEnd();
            if (kind == Skipper::Inside) continue;
            // The element's name comes from path_. A skipped element's own end pops its entry but
            // gets no end() handling.
            const std::string name = path_.empty() ? std::string() : path_.back();
            if (!path_.empty()) path_.pop_back();
            if (kind == Skipper::Normal && (x.ns() == kW || x.ns() == kWStrict)) end(name);
        } else if (inText_ && !skip_.active() && !fieldHidesText()) {
            if (fields_.empty() || fields_.back().separated) {
                openParagraph();
                b_.text(x.value(), runAttrs());
            }
        } else if (!skip_.active() && !path_.empty() && path_.back() == "instrText" &&
                   !fields_.empty()) {
            // Instruction text gathers into the innermost open field.
            fields_.back().instr += x.value();
        }
    }
    // The collected text of a header or footer part.
    if (mode_ == PagePart) pageText = b_.endNote();
    return "";
}

// styles.xml: what each style does that the document can show.
static std::string readDocxStyles(std::string_view xml, std::map<std::string, DocxStyle>& out) {
    // One pass over styles.xml. `id` is the style being read, "" between styles.
    XmlStream x(xml, "word/styles.xml");
    std::string id;
    bool inRPr = false, inPPr = false;
    for (;;) {
        const XmlStream::Event ev = x.next();
        if (ev == XmlStream::Done) return "";
        if (ev == XmlStream::Failed) return x.failure();
        // Only W events count; text nodes and other vocabularies are passed over.
        if (x.ns() != kW && x.ns() != kWStrict) continue;
        const std::string_view name = x.name();
        if (ev == XmlStream::End) {
            // The end of rPr or pPr ends that group; the end of a style ends the style.
            if (name == "style") id.clear();
            if (name == "rPr") inRPr = false;
            if (name == "pPr") inPPr = false;
            continue;
        }
        if (ev != XmlStream::Start) continue;
        if (name == "style") {
            id = x.attr("styleId", kW);
            // A style is entered even when it sets nothing, so basedOn chains can pass through it.
            out[id];
            continue;
        }
        // Properties outside any w:style, such as the document defaults, are ignored.
        if (id.empty()) continue;
        DocxStyle& s = out[id];
        const std::string val = x.attr("val", kW);
        if (name == "rPr") inRPr = true;
        if (name == "pPr") inPPr = true;
        if (name == "name") {
            const std::string lower = utf8Lower(val);
            // A style named "heading …" in any case, or "Title", makes headings.
            if (lower.starts_with("heading") || lower == "title") s.heading = true;
        } else if (name == "basedOn") {
            s.basedOn = val;
        } else if (name == "outlineLvl" && inPPr) {
            // Outline levels 0 to 8 make a heading; 9 is body text.
            s.heading = std::atoi(val.c_str()) < 9;
        } else if (name == "jc" && inPPr) {
            s.align = static_cast<int>(val == "center"                    ? Align::Centre
                                       : (val == "right" || val == "end") ? Align::Right
                                                                          : Align::Left);
        } else if (name == "pageBreakBefore" && inPPr) {
            s.breakBefore = switchedOn(val);
        } else if (inRPr) {
            // Only b, i, strike, u and vertAlign count; other run properties are ignored.
            unsigned attr = 0;
            bool on = switchedOn(val);
            if (name == "b") attr = kBold;
            if (name == "i") attr = kItalic;
            if (name == "strike") attr = kStrike;
            if (name == "u") attr = kUnderline, on = val != "none";
            if (name == "vertAlign") {
                // "baseline" and other positions give no bit and change nothing.
                attr = val == "superscript" ? kSuper : val == "subscript" ? kSub : 0;
                on = true;
            }
            if (attr == 0) continue;
            if (on)
                s.on |= attr, s.off &= ~attr;
            else
                s.off |= attr, s.on &= ~attr;
        }
    }
}

// abstractNum and num are siblings; each clears the other's id, so the elements after it attach to
// the right one.
static std::string readDocxNumbering(std::string_view xml, DocxNumbering& out) {
    XmlStream x(xml, "word/numbering.xml");
    std::string abstractId, numId;
    int level = -1, overrideLevel = -1;
    for (;;) {
        const XmlStream::Event ev = x.next();
        if (ev == XmlStream::Done) return "";
        if (ev == XmlStream::Failed) return x.failure();
        if (ev != XmlStream::Start || (x.ns() != kW && x.ns() != kWStrict)) continue;
        const std::string_view name = x.name();
        const std::string val = x.attr("val", kW);
        if (name == "abstractNum") {
            abstractId = x.attr("abstractNumId", kW);
            numId.clear();
        } else if (name == "num") {
            numId = x.attr("numId", kW);
            abstractId.clear();
        } else if (name == "lvl" && !abstractId.empty()) {
            // A level is entered with the defaults; start, numFmt and lvlText after it overwrite
            // them.
            level = std::atoi(x.attr("ilvl", kW).c_str());
            out.abstracts[abstractId][level];
        } else if (name == "lvlOverride" && !numId.empty()) {
            // Names the level that the startOverride after it belongs to.
            overrideLevel = std::atoi(x.attr("ilvl", kW).c_str());
        } else if (name == "startOverride" && !numId.empty()) {
            out.startOverrides[numId][overrideLevel] = std::atoll(val.c_str());
        } else if (name == "abstractNumId" && !numId.empty()) {
            // The num's link to its abstract numbering.
            out.numToAbstract[numId] = val;
        } else if (!abstractId.empty() && level >= 0) {
            // start, numFmt and lvlText of the level last opened.
            DocxLevel& lv = out.abstracts[abstractId][level];
            if (name == "start") lv.start = std::atoll(val.c_str());
            if (name == "numFmt") lv.format = val;
            if (name == "lvlText") lv.text = val;
        }
    }
}

// The relationship targets of the main document, by id, as names inside the archive.
static std::map<std::string, std::string> readDocxRelations(std::string_view xml) {
    // Targets in the .rels part are relative to word/ unless they start with "/", which names a
    // path from the archive's root. "header1.xml" becomes "word/header1.xml" and
    // "/word/footer2.xml" becomes "word/footer2.xml".
    std::map<std::string, std::string> out;
    XmlStream x(xml, "word/_rels/document.xml.rels");
    // Stops at the end or at a failure and gives back what it read, so a broken .rels part only
    // costs the header and footer.
    for (XmlStream::Event ev; (ev = x.next()) != XmlStream::Done && ev != XmlStream::Failed;) {
        if (ev != XmlStream::Start || x.ns() != kPkgRel || x.name() != "Relationship") continue;
        std::string target = x.attr("Target", nullptr);
        if (target.starts_with('/'))
            target.erase(0, 1);
        else
            target = "word/" + target;
        // A later relationship with the same Id replaces an earlier one.
        out[x.attr("Id", nullptr)] = target;
    }
    return out;
}

// An absent part gives "" and leaves `out` as it was; a part that cannot be read gives the reason.
static std::string readOptional(const ZipReader& zip, const std::string& name, std::string& out) {
    if (!zip.has(name)) return "";
    const SysStatus st = zip.read(name, kPartCap, out);
    return st ? "" : st.reason;
}

// Styles, numbering and notes are read before the body, which needs them. The header and footer
// come last, because the body's section properties name them.
OfficeImport docxToLines(std::string_view bytes) {
    OfficeImport result;
    result.error = librariesMissing(true);
    if (!result.error.empty()) return result;
    ZipReader zip;
    if (const SysStatus st = zip.open(bytes); !st) {
        result.error = "not a DOCX file: " + st.reason;
        return result;
    }
    if (!zip.has("word/document.xml")) {
        result.error = "not a DOCX file: word/document.xml is missing";
        return result;
    }
    // Sets the error and returns the result, with the lines left empty.
    const auto fail = [&](const std::string& why) {
        result.error = "cannot read the DOCX file: " + why;
        return result;
    };
    LineBuilder b;
    std::map<std::string, DocxStyle> styles;
    DocxNumbering numbering;
    std::map<std::string, std::string> notes;
    std::string part;
    // An absent styles.xml leaves `part` empty, and the document keeps the default look.
    if (std::string e = readOptional(zip, "word/styles.xml", part); !e.empty()) return fail(e);
    if (!part.empty())
        if (std::string e = readDocxStyles(part, styles); !e.empty()) return fail(e);
    part.clear();
    if (std::string e = readOptional(zip, "word/numbering.xml", part); !e.empty()) return fail(e);
    if (!part.empty())
        if (std::string e = readDocxNumbering(part, numbering); !e.empty()) return fail(e);
    for (const char* name : {"word/footnotes.xml", "word/endnotes.xml"}) {
        part.clear();
        if (std::string e = readOptional(zip, name, part); !e.empty()) return fail(e);
        if (part.empty()) continue;
        XmlStream x(part, name);
        // Notes mode puts each note's text into readNotes and writes no lines.
        DocxWalker w(b, styles, numbering, notes, DocxWalker::Notes);
        if (std::string e = w.walk(x); !e.empty()) return fail(e);
        // Footnote and endnote keys cannot meet because of the "e"; where a key did repeat, the
        // one read first would stay.
        notes.merge(w.readNotes);
    }
    part.clear();
    if (const SysStatus st = zip.read("word/document.xml", kPartCap, part); !st)
        return fail(st.reason);
    // body is kept past its walk, because its headerId and footerId are needed below.
    DocxWalker body(b, styles, numbering, notes, DocxWalker::Body);
    {
        XmlStream x(part, "word/document.xml");
        if (std::string e = body.walk(x); !e.empty()) return fail(e);
    }
    // Swapping with an empty string frees the body's bytes before the page parts are read.
    std::string().swap(part);
    std::string rels;
    if (std::string e = readOptional(zip, "word/_rels/document.xml.rels", rels); !e.empty())
        return fail(e);
    const std::map<std::string, std::string> targets = readDocxRelations(rels);
    // The ids the body found, each paired with the builder string that receives its text.
    const std::pair<std::string, std::string*> pageParts[] = {{body.headerId, &b.header},
                                                              {body.footerId, &b.footer}};
    for (const auto& [id, text] : pageParts) {
        const auto it = targets.find(id);
        // A reference without a relationship adds no header or footer.
        if (id.empty() || it == targets.end()) continue;
        part.clear();
        if (std::string e = readOptional(zip, it->second, part); !e.empty()) return fail(e);
        if (part.empty()) continue;
        XmlStream x(part, it->second);
        // Page-part mode gathers the part's text into pageText.
        DocxWalker w(b, styles, numbering, notes, DocxWalker::PagePart);
        if (std::string e = w.walk(x); !e.empty()) return fail(e);
        *text = w.pageText;
    }
    // The counts cover everything read, notes included.
    result.leftOut = describeLeftOut(b.leftOut);
    result.lines = b.finish();
    return result;
}

// --- ODT ------------------------------------------------------------------------------------

static constexpr const char* kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
// The ODF vocabularies below are told apart by their namespace URI, never by prefix.
static constexpr const char* kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
static constexpr const char* kFo = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";
static constexpr const char* kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
static constexpr const char* kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
static constexpr const char* kDraw = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";

namespace {

// A named ODF style. The breaks are its own, never inherited. `lost` names the formatting it holds
// that the document cannot show.
struct OdtStyle {
    std::string parent;
    std::string listStyle;
    unsigned on = 0, off = 0;
    int align = -1;
    bool breakBefore = false, breakAfter = false;
    std::set<std::string> lost;
};

// The defaults for a list level that has no style: a "•" bullet, or numbers from 1 with "." after
// them.
struct OdtListLevel {
    bool bullet = true;
    std::string bulletChar = "\u2022";
    std::string format = "1", prefix, suffix = ".";
    i64 start = 1;
};

// An open text:list; a counter of 0 means no item has been numbered yet.
struct OdtList {
    std::string style;
    i64 counter = 0;
};

class OdtWalker {
   public:
    // Styles by name, from both styles.xml and content.xml; content's automatic styles join them.
    std::map<std::string, OdtStyle> styles;
    // List style name → level (from 1) → how that level is marked.
    std::map<std::string, std::map<int, OdtListLevel>> listStyles;
    bool keepAutomatic = true;  // styles.xml's own automatic styles serve its master pages only

    explicit OdtWalker(LineBuilder& b) : b_(b) {}
    std::string walk(XmlStream& x);

   private:
    LineBuilder& b_;
    Skipper skip_;
    // Attribute bits of the open paragraphs and spans. The bottom 0 is never popped.
    std::vector<unsigned> attrs_ = {0};
    // Whether each open paragraph asked for a page break after it.
    std::vector<bool> paraBreakAfter_;
    std::vector<OdtList> lists_;
    // Set by a list item, so that its first paragraph takes the marker.
    bool itemMarkerDue_ = false;
    // The style whose properties are being read, "" outside one or when it is ignored.
    std::string styleName_, listStyleName_;
    // Only the first master page is read; masterDone_ is set when it ends.
    bool inAutomatic_ = false, inMaster_ = false, masterDone_ = false;
    // The header or footer string that the note text goes to, null outside them.
    std::string* pageText_ = nullptr;

    void resolve(const std::string& name, ParaStyle* para, unsigned& attrs, bool& before,
                 bool& after, bool countLost);
    void styleElement(XmlStream& x, std::string_view name);
    void start(XmlStream& x, std::string_view ns, std::string_view name);
    void end(std::string_view ns, std::string_view name);
    std::string itemMarker();
};

}  // namespace

// Only attributes that are present change a bit. A weight of "bold" or 600 to 900 is bold,
// "normal" or "400" is not. A position of "super" or a positive number is superscript, "sub" or a
// negative number subscript; "0%" switches both off.
static unsigned odtTextAttrs(XmlStream& x, unsigned& off, std::set<std::string>& lost) {
    unsigned on = 0;
    const auto set = [&](unsigned attr, bool value) {
        if (value)
            on |= attr, off &= ~attr;
        else
            off |= attr, on &= ~attr;
    };
    if (const std::string w = x.attr("font-weight", kFo); !w.empty())
        set(kBold, w == "bold" || (w[0] >= '6' && w[0] <= '9' && w.size() == 3));
    if (const std::string s = x.attr("font-style", kFo); !s.empty())
        set(kItalic, s == "italic" || s == "oblique");
    if (const std::string u = x.attr("text-underline-style", kStyle); !u.empty())
        set(kUnderline, u != "none");
    if (const std::string t = x.attr("text-line-through-style", kStyle); !t.empty())
        set(kStrike, t != "none");
    if (const std::string p = x.attr("text-position", kStyle); !p.empty()) {
        const bool super = p.starts_with("super") || (p[0] >= '1' && p[0] <= '9');
        const bool sub = p.starts_with("sub") || p[0] == '-';
        set(kSuper, super);
        set(kSub, sub);
    }
    // Any colour but black, any background but transparent, small capitals and capitals are named
    // as lost. They count only where a span uses the style.
    if (const std::string c = x.attr("color", kFo); !c.empty() && c != "#000000")
        lost.insert("colour");
    if (const std::string c = x.attr("background-color", kFo); !c.empty() && c != "transparent")
        lost.insert("highlighting");
    if (x.attr("font-variant", kFo) == "small-caps") lost.insert("small capitals");
    if (x.attr("text-transform", kFo) == "uppercase") lost.insert("capitals");
    return on;
}

void OdtWalker::styleElement(XmlStream& x, std::string_view name) {
    if (name == "style") {
        // With keepAutomatic false, the automatic styles get no name, so their properties are
        // ignored.
        styleName_ = inAutomatic_ && !keepAutomatic ? std::string() : x.attr("name", kStyle);
        if (styleName_.empty()) return;
        OdtStyle& s = styles[styleName_];
        s.parent = x.attr("parent-style-name", kStyle);
        s.listStyle = x.attr("list-style-name", kStyle);
        return;
    }
    if (name == "text-properties" && !styleName_.empty()) {
        OdtStyle& s = styles[styleName_];
        // Text properties replace what `on` held, and `off` takes their offs.
        s.on = odtTextAttrs(x, s.off, s.lost);
    } else if (name == "paragraph-properties" && !styleName_.empty()) {
        OdtStyle& s = styles[styleName_];
        const std::string a = x.attr("text-align", kFo);
        if (a == "center") s.align = static_cast<int>(Align::Centre);
        if (a == "end" || a == "right") s.align = static_cast<int>(Align::Right);
        // Justified text is laid out as left.
        if (a == "start" || a == "left" || a == "justify") s.align = static_cast<int>(Align::Left);
        // Absent break attributes clear both breaks.
        s.breakBefore = x.attr("break-before", kFo) == "page";
        s.breakAfter = x.attr("break-after", kFo) == "page";
    }
}

// Follows parent styles up to 16 deep, a loop stopping there too, and applies them from the most
// basic on. Alignment is set only for paragraphs, when `para` is given.
void OdtWalker::resolve(const std::string& name, ParaStyle* para, unsigned& attrs, bool& before,
                        bool& after, bool countLost) {
    std::vector<const OdtStyle*> chain;
    std::string next = name;
    for (int guard = 0; guard < 16 && !next.empty(); ++guard) {
        const auto it = styles.find(next);
        if (it == styles.end()) break;
        chain.push_back(&it->second);
        next = it->second.parent;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const OdtStyle& s = **it;
        attrs = (attrs & ~s.off) | s.on;
        if (para != nullptr && s.align >= 0) para->align = static_cast<Align>(s.align);
        // Lost formatting counts only when asked, which spans do and paragraphs do not.
        if (countLost) b_.leftOut.styles.insert(s.lost.begin(), s.lost.end());
    }
    // The breaks come only from the named style itself, not from its parents.
    if (!chain.empty()) {
        before = chain.front()->breakBefore;
        after = chain.front()->breakAfter;
    }
}

std::string OdtWalker::itemMarker() {
    if (lists_.empty()) return "";
    OdtList& list = lists_.back();
    // The nesting depth, counted from 1 like text:level, picks the level's definition.
    const int level = static_cast<int>(lists_.size());
    OdtListLevel lv;
    const auto ls = listStyles.find(list.style);
    if (ls != listStyles.end()) {
        const auto it = ls->second.find(level);
        if (it != ls->second.end()) lv = it->second;
    }
    // The first item shows the level's start; each later item counts on by one.
    list.counter = list.counter == 0 ? lv.start : list.counter + 1;
    if (lv.bullet) return bulletMarker(lv.bulletChar);
    std::string marker;
    // Prefix, number and suffix are cleaned and given one trailing space; a marker left empty
    // gives none.
    appendClean(marker, lv.prefix + formatNumber(list.counter, lv.format) + lv.suffix);
    marker = collapseSpaces(marker);
    return marker.empty() ? "" : marker + " ";
}

void OdtWalker::start(XmlStream& x, std::string_view ns, std::string_view name) {
    if (ns == kOffice) {
        // Automatic styles in styles.xml serve only its master pages; keepAutomatic decides
        // whether they are kept.
        if (name == "automatic-styles") inAutomatic_ = true;
        // Comments are counted and their text skipped.
        if (name == "annotation") {
            ++b_.leftOut.comments;
            skip_.skipCurrent();
        }
        return;
    }
    if (ns == kStyle) {
        if (name == "master-page") {
            // Any master page after the first is skipped whole.
            inMaster_ = !masterDone_;
            if (!inMaster_) skip_.skipCurrent();
        } else if (inMaster_ && (name == "header" || name == "footer")) {
            // A header or footer of the first master page is gathered like a note, into b_.header
            // or b_.footer.
            pageText_ = name == "header" ? &b_.header : &b_.footer;
            b_.beginNote();
        } else if (inMaster_) {
            skip_.skipCurrent();  // left and first-page headers, page layouts
        } else {
            // Styles and their property elements, from either part.
            styleElement(x, name);
        }
        return;
    }
    if (ns == kDraw) {
        // Frames, shapes and groups are counted as images, and any text inside them is skipped.
        if (name == "frame" || name == "custom-shape" || name == "g") {
            ++b_.leftOut.images;
            skip_.skipCurrent();
        }
        return;
    }
    if (ns == kTable) {
        // A covered cell still adds a cell, so the columns stay in line across rows.
        if (name == "table") b_.startTable();
        if (name == "table-row") b_.startRow();
        if (name == "table-cell" || name == "covered-table-cell") b_.startCell();
        // Column definitions hold no text.
        if (name == "table-columns" || name == "table-column") skip_.skipCurrent();
        return;
    }
    if (ns != kText) return;
    // list-style names the list style whose level definitions follow.
    if (name == "list-style") {
        listStyleName_ = x.attr("name", kStyle);
    } else if (name == "list-level-style-bullet" || name == "list-level-style-number") {
        // The level comes from text:level. Attributes that are absent read as "", so a numbered
        // level without num-suffix has no suffix.
        OdtListLevel& lv = listStyles[listStyleName_][std::atoi(x.attr("level", kText).c_str())];
        lv.bullet = name == "list-level-style-bullet";
        if (lv.bullet) {
            lv.bulletChar = x.attr("bullet-char", kText);
        } else {
            lv.format = x.attr("num-format", kStyle);
            lv.prefix = x.attr("num-prefix", kStyle);
            lv.suffix = x.attr("num-suffix", kStyle);
            const std::string s = x.attr("start-value", kText);
            if (!s.empty()) lv.start = std::atoll(s.c_str());
        }
    } else if (name == "p" || name == "h") {
        // A text:h is a heading; a text:p is not.
        ParaStyle para;
        para.heading = name == "h";
        unsigned attrs = 0;
        bool before = false, after = false;
        // Lost formatting of paragraph styles is not counted.
        resolve(x.attr("style-name", kText), &para, attrs, before, after, false);
        // A break before is given before the paragraph opens; a break after is remembered and
        // given at its end.
        if (before) b_.pageBreak();
        paraBreakAfter_.push_back(after);
        // Only the first paragraph of an item takes the marker.
        if (itemMarkerDue_) {
            b_.listMarker(itemMarker());
            itemMarkerDue_ = false;
        }
        b_.startParagraph(para);
        attrs_.push_back(attrs);
    } else if (name == "span" || name == "a") {
        // A span adds its style to what surrounds it; a link inherits it unchanged.
        unsigned attrs = attrs_.back();
        bool before = false, after = false;
        if (name == "span")
            resolve(x.attr("style-name", kText), nullptr, attrs, before, after, true);
        attrs_.push_back(attrs);
    } else if (name == "s") {
        // text:s is c spaces, held to 1 through 1000; a missing c gives one.
        const i64 n = std::clamp<i64>(std::atoll(x.attr("c", kText).c_str()), 1, 1000);
        b_.text(std::string(static_cast<size_t>(n), ' '), attrs_.back());
    } else if (name == "tab") {
        b_.text("\t", attrs_.back());
    } else if (name == "line-break") {
        b_.lineBreak();
    } else if (name == "page-number" && pageText_ != nullptr) {
        // In a header or footer the page number becomes "#", and the number the file shows is
        // skipped. Outside them its text passes through.
        b_.text("#", 0);
        skip_.skipCurrent();
    } else if (name == "note") {
        // The note's body is gathered until the note ends, then queued for the paragraph around
        // it.
        b_.beginNote();
    } else if (name == "note-citation") {
        // The note's number as the file shows it is not imported.
        skip_.skipCurrent();
    } else if (name == "list") {
        std::string style = x.attr("style-name", kText);
        // A nested list without a style of its own takes the enclosing list's.
        if (style.empty() && !lists_.empty()) style = lists_.back().style;
        lists_.push_back({style, 0});
        // Each level of nesting below the first adds four columns of indent.
        b_.indent = 4 * static_cast<i64>(lists_.size() - 1);
    } else if (name == "list-item" || name == "list-header") {
        // A list header gets no marker.
        itemMarkerDue_ = name == "list-item";
        if (!lists_.empty() && name == "list-item") {
            const std::string s = x.attr("start-value", kText);
            // The counter is set one below start-value, so the next item shows it: 5 gives a
            // counter of 4 and the marker "5".
            if (!s.empty()) lists_.back().counter = std::atoll(s.c_str()) - 1;
        }
    } else if (name == "tracked-changes") {
        // The deleted text lives here; the text as it reads now is in the body.
        skip_.skipCurrent();
    }
}

void OdtWalker::end(std::string_view ns, std::string_view name) {
    if (ns == kOffice && name == "automatic-styles") inAutomatic_ = false;
    if (ns == kStyle) {
        if (name == "style") styleName_.clear();
        // The end of the first master page stops any later one from being read.
        if (name == "master-page" && inMaster_) {
            inMaster_ = false;
            masterDone_ = true;
        }
        // The gathered text becomes the header or footer.
        if ((name == "header" || name == "footer") && pageText_ != nullptr) {
            *pageText_ = b_.endNote();
            pageText_ = nullptr;
        }
        return;
    }
    if (ns == kTable) {
        if (name == "table") b_.endTable();
        if (name == "table-cell" || name == "covered-table-cell") b_.endCell();
        return;
    }
    if (ns != kText) return;
    if (name == "p" || name == "h") {
        b_.endParagraph();
        // The bottom entry stays, so a stray end cannot empty the stack.
        if (attrs_.size() > 1) attrs_.pop_back();
        const bool after = !paraBreakAfter_.empty() && paraBreakAfter_.back();
        if (!paraBreakAfter_.empty()) paraBreakAfter_.pop_back();
        // The break after comes once the paragraph is laid out.
        if (after) b_.pageBreak();
    } else if (name == "span" || name == "a") {
        if (attrs_.size() > 1) attrs_.pop_back();
    } else if (name == "note") {
        // endNote gives the text at the outermost end only; it is queued for the paragraph now
        // open.
        b_.note(b_.endNote());
    } else if (name == "list") {
        if (!lists_.empty()) lists_.pop_back();
        // Back to the indent of the enclosing list, or 0.
        b_.indent = 4 * std::max<i64>(static_cast<i64>(lists_.size()) - 1, 0);
    } else if (name == "list-item" || name == "list-header") {
        itemMarkerDue_ = false;
        // A marker left unused by an item with no text must not pass to what follows.
        b_.listMarker("");  // an item with no text of its own
    } else if (name == "list-style") {
        listStyleName_.clear();
    }
}

// The same walker reads styles.xml and then content.xml. Styles, list styles and the master-page
// state carry over from the one to the other.
std::string OdtWalker::walk(XmlStream& x) {
    for (;;) {
        const XmlStream::Event ev = x.next();
        if (ev == XmlStream::Done) return "";
        if (ev == XmlStream::Failed) return x.failure();
        if (ev == XmlStream::Start) {
            // Changed regions lie inside tracked-changes, which is skipped, so they are counted
            // before onStart.
            if (skip_.active() && x.ns() == kText && x.name() == "changed-region")
                ++b_.leftOut.changes;
            if (skip_.onStart()) continue;
            start(x, x.ns(), x.name());
        } else if (ev == XmlStream::End) {
            // Only unskipped ends are handled; the end of the element that started a skip is not.
            if (skip_.onEnd() == Skipper::Normal) end(x.ns(), x.name());
        } else if (!skip_.active() && b_.inParagraph()) {
            b_.text(x.value(), attrs_.back());
        }
    }
}

// styles.xml comes first, so that content's paragraphs find their named styles and the header and
// footer come from its master pages.
OfficeImport odtToLines(std::string_view bytes) {
    OfficeImport result;
    result.error = librariesMissing(true);
    if (!result.error.empty()) return result;
    ZipReader zip;
    if (const SysStatus st = zip.open(bytes); !st) {
        result.error = "not an ODT file: " + st.reason;
        return result;
    }
    if (!zip.has("content.xml")) {
        result.error = "not an ODT file: content.xml is missing";
        return result;
    }
    const auto fail = [&](const std::string& why) {
        result.error = "cannot read the ODT file: " + why;
        return result;
    };
    LineBuilder b;
    OdtWalker w(b);
    std::string part;
    if (std::string e = readOptional(zip, "styles.xml", part); !e.empty()) return fail(e);
    if (!part.empty()) {
        XmlStream x(part, "styles.xml");
        // Only styles.xml's own automatic styles are ignored; content.xml's are kept.
        w.keepAutomatic = false;
        if (std::string e = w.walk(x); !e.empty()) return fail(e);
        w.keepAutomatic = true;
    }
    part.clear();
    // content.xml is required; it is read with the same size cap as every part.
    if (const SysStatus st = zip.read("content.xml", kPartCap, part); !st) return fail(st.reason);
    {
        XmlStream x(part, "content.xml");
        if (std::string e = w.walk(x); !e.empty()) return fail(e);
    }
    result.leftOut = describeLeftOut(b.leftOut);
    result.lines = b.finish();
    return result;
}

// --- HTML -----------------------------------------------------------------------------------

namespace {

// CSS declarations that matter here, from a style attribute or a class rule.
struct CssEffect {
    // Bits switched on and off, in the same way as the style structs above.
    unsigned on = 0, off = 0;
    // An Align, or −1 when text-align was not given.
    int align = -1;
    bool breakBefore = false, breakAfter = false;
    // Names of formatting that cannot be kept, for the message.
    std::set<std::string> lost;
};

}  // namespace

static std::string trimmed(std::string_view s) {
    const size_t a = s.find_first_not_of(" \t\r\n\f");
    if (a == std::string_view::npos) return "";
    const size_t e = s.find_last_not_of(" \t\r\n\f");
    return std::string(s.substr(a, e - a + 1));
}

// Declarations are split at ";" and at the first ":", then trimmed and lowercased.
// "font-weight:700; text-decoration: underline line-through" gives bold, underline and strike-out.
static void applyDeclarations(std::string_view decls, CssEffect& fx) {
    size_t start = 0;
    while (start < decls.size()) {
        size_t end = decls.find(';', start);
        if (end == std::string_view::npos) end = decls.size();
        const std::string_view decl = decls.substr(start, end - start);
        start = end + 1;
        const size_t colon = decl.find(':');
        // A piece without a colon is passed over.
        if (colon == std::string_view::npos) continue;
        const std::string prop = utf8Lower(trimmed(decl.substr(0, colon)));
        const std::string val = utf8Lower(trimmed(decl.substr(colon + 1)));
        const auto set = [&](unsigned attr, bool on) {
            if (on)
                fx.on |= attr, fx.off &= ~attr;
            else
                fx.off |= attr, fx.on &= ~attr;
        };
        // "bold", "bolder" and three-digit weights from 600 up are bold; any other weight turns
        // bold off.
        if (prop == "font-weight")
            set(kBold, val == "bold" || val == "bolder" || (val.size() == 3 && val[0] >= '6'));
        else if (prop == "font-style")
            set(kItalic, val == "italic" || val == "oblique");
        else if (prop == "text-decoration" || prop == "text-decoration-line") {
            set(kUnderline, val.find("underline") != std::string::npos);
            set(kStrike, val.find("line-through") != std::string::npos);
        } else if (prop == "vertical-align") {
            set(kSuper, val == "super");
            set(kSub, val == "sub");
        } else if (prop == "text-align") {
            // "center", and "right" or "end"; every other value is left.
            fx.align = static_cast<int>(val == "center"                    ? Align::Centre
                                        : (val == "right" || val == "end") ? Align::Right
                                                                           : Align::Left);
        } else if (prop == "page-break-before" || prop == "break-before") {
            // "always" or "page" asks for a break; any other value clears it.
            fx.breakBefore = val == "always" || val == "page";
        } else if (prop == "page-break-after" || prop == "break-after") {
            fx.breakAfter = val == "always" || val == "page";
        } else if (prop == "color") {
            // Any colour or background counts as lost, whatever its value.
            fx.lost.insert("colour");
        } else if (prop == "background-color" || prop == "background") {
            fx.lost.insert("highlighting");
        }
    }
}

// Rules of a style element whose selectors end in a class (".note", "p.note"): class → effect.
static void readClassRules(std::string_view css, std::map<std::string, CssEffect>& out) {
    // Reads "selectors { declarations }" pairs in order; text that is not a complete rule ends the
    // reading.
    size_t pos = 0;
    while (pos < css.size()) {
        const size_t open = css.find('{', pos);
        if (open == std::string_view::npos) break;
        const size_t close = css.find('}', open);
        if (close == std::string_view::npos) break;
        const std::string_view selectors = css.substr(pos, open - pos);
        const std::string_view body = css.substr(open + 1, close - open - 1);
        pos = close + 1;
        // A block holding another "{" is an at-rule like @media; it is passed over.
        if (body.find('{') != std::string_view::npos) continue;  // @media and the like
        size_t s = 0;
        // Only a selector that is a class, alone or after a tag name, counts. "p.note" gives
        // "note", "div .note" and "a:hover" count for nothing, and ".a.b" counts for "b".
        while (s <= selectors.size()) {
            size_t comma = selectors.find(',', s);
            if (comma == std::string_view::npos) comma = selectors.size();
            const std::string sel = trimmed(selectors.substr(s, comma - s));
            s = comma + 1;
            const size_t dot = sel.rfind('.');
            if (dot == std::string::npos) continue;
            const std::string cls = sel.substr(dot + 1);
            if (cls.empty() || cls.find_first_of(" >+~:[#") != std::string::npos) continue;
            if (sel.find_first_of(" >+~:[#") != std::string::npos) continue;
            // Rules for the same class add up in the order they stand.
            applyDeclarations(body, out[cls]);
        }
    }
}

// "" for a node without a name.
static std::string_view nodeName(xmlNodePtr n) {
    return n->name == nullptr ? std::string_view() : reinterpret_cast<const char*>(n->name);
}

// The attribute as a string; "" when it is missing.
static std::string nodeAttr(xmlNodePtr n, const char* name) {
    xmlChar* v = libxml.xmlGetProp(n, BAD_CAST name);
    if (v == nullptr) return "";
    std::string s(reinterpret_cast<const char*>(v));
    libxml.xmlFree(v);
    return s;
}

// Whether `word` is one of the space-separated words of `list`.
static bool hasWord(const std::string& list, std::string_view word) {
    size_t s = 0;
    while (s < list.size()) {
        size_t e = list.find(' ', s);
        if (e == std::string::npos) e = list.size();
        if (std::string_view(list).substr(s, e - s) == word) return true;
        s = e + 1;
    }
    return false;
}

namespace {

// An open ul or ol: whether it is numbered, the next number, and its type attribute.
struct HtmlList {
    bool ordered;
    i64 counter;
    std::string type;
};

class HtmlWalker {
   public:
    explicit HtmlWalker(LineBuilder& b) : b_(b) {}
    void prepare(xmlNodePtr root);
    void walk(xmlNodePtr node, int depth);

   private:
    LineBuilder& b_;
    // Class rules from every style element of the page.
    std::map<std::string, CssEffect> classes_;
    // Elements by id; the first element with an id keeps it.
    std::unordered_map<std::string, xmlNodePtr> ids_;
    // Notes already taken in through a reference, which the walk passes over.
    std::unordered_set<xmlNodePtr> consumed_;
    // Attributes and alignment of the open elements; the bottom entries are never popped.
    std::vector<unsigned> attrs_ = {0};
    std::vector<int> align_ = {static_cast<int>(Align::Left)};
    std::vector<HtmlList> lists_;
    // Only the first short header and the first short footer become page furniture.
    bool haveHeader_ = false, haveFooter_ = false;
    // Set at the first note reference; footnote sections met after it are passed over.
    bool sawNotes_ = false;

    void collect(xmlNodePtr node, int depth);
    xmlNodePtr noteTarget(xmlNodePtr a) const;
    std::string plainText(xmlNodePtr node, int depth) const;
    CssEffect effectOf(xmlNodePtr node) const;
    ParaStyle paraStyle(bool heading) const;
    // Every child node, one level deeper.
    void children(xmlNodePtr node, int depth) {
        for (xmlNodePtr c = node->children; c != nullptr; c = c->next) walk(c, depth + 1);
    }
    void block(xmlNodePtr node, int depth, bool paragraph, bool heading);
    void element(xmlNodePtr node, int depth);
};

}  // namespace

// Runs over the whole tree before the walk, so that class rules and ids are known wherever they
// stand. Recursion stops 400 levels deep.
void HtmlWalker::collect(xmlNodePtr node, int depth) {
    for (xmlNodePtr c = node; c != nullptr && depth < 400; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (nodeName(c) == "style")
            for (xmlNodePtr t = c->children; t != nullptr; t = t->next)
                if (t->content != nullptr)
                    readClassRules(reinterpret_cast<const char*>(t->content), classes_);
        if (const std::string id = nodeAttr(c, "id"); !id.empty()) ids_.emplace(id, c);
        collect(c->children, depth + 1);
    }
}

void HtmlWalker::prepare(xmlNodePtr root) {
    // Must run before walk, which looks up classes and note targets.
    collect(root, 0);
}

// The note an anchor refers to, when the anchor is a footnote reference.
xmlNodePtr HtmlWalker::noteTarget(xmlNodePtr a) const {
    const std::string href = nodeAttr(a, "href");
    // Only links within the page ("#id") to an element that exists can be notes.
    if (!href.starts_with('#') || href.size() < 2) return nullptr;
    const auto it = ids_.find(href.substr(1));
    if (it == ids_.end()) return nullptr;
    const std::string cls = nodeAttr(a, "class"), role = nodeAttr(a, "role");
    const bool inSup = a->parent != nullptr && nodeName(a->parent) == "sup";
    const bool marked = role == "doc-noteref" || hasWord(cls, "footnote-ref") ||
                        hasWord(cls, "noteref") || hasWord(cls, "note");
    // The link must sit in a sup, or carry a note role or class: <sup><a href="#fn1">1</a></sup>
    // counts.
    if (!inSup && !marked) return nullptr;
    // A target that holds the anchor itself would be the text around it, not a note.
    for (xmlNodePtr p = a; p != nullptr; p = p->parent)
        if (p == it->second) return nullptr;
    // The target element, which the caller marks consumed.
    return it->second;
}

// Text of a note, without the links back to where it is referred to.
std::string HtmlWalker::plainText(xmlNodePtr node, int depth) const {
    std::string out;
    // Nested elements are set off by a space. Recursion stops 200 levels deep.
    for (xmlNodePtr c = node->children; c != nullptr && depth < 200; c = c->next) {
        if (c->type == XML_TEXT_NODE && c->content != nullptr) {
            out += reinterpret_cast<const char*>(c->content);
        } else if (c->type == XML_ELEMENT_NODE) {
            // Links within the page, such as the way back to the reference, are left out with
            // their text.
            if (nodeName(c) == "a" && nodeAttr(c, "href").starts_with('#')) continue;
            out += ' ';
            out += plainText(c, depth + 1);
        }
    }
    return out;
}

// Class rules are applied first, in the order the class attribute lists them, then the style
// attribute, then the align attribute. Breaks and lost styles add up. A class that sets bold under
// style="font-weight: normal" gives no bold.
CssEffect HtmlWalker::effectOf(xmlNodePtr node) const {
    CssEffect fx;
    const std::string cls = nodeAttr(node, "class");
    for (size_t start = 0; start < cls.size();) {
        size_t end = cls.find_first_of(" \t\n", start);
        if (end == std::string::npos) end = cls.size();
        const auto it = classes_.find(cls.substr(start, end - start));
        start = end + 1;
        if (it == classes_.end()) continue;
        const CssEffect& rule = it->second;
        fx.on = (fx.on & ~rule.off) | rule.on;
        fx.off = (fx.off & ~rule.on) | rule.off;
        if (rule.align >= 0) fx.align = rule.align;
        fx.breakBefore |= rule.breakBefore;
        fx.breakAfter |= rule.breakAfter;
        fx.lost.insert(rule.lost.begin(), rule.lost.end());
    }
    CssEffect inline_;
    applyDeclarations(nodeAttr(node, "style"), inline_);
    fx.on = (fx.on & ~inline_.off) | inline_.on;
    fx.off = (fx.off & ~inline_.on) | inline_.off;
    if (inline_.align >= 0) fx.align = inline_.align;
    fx.breakBefore |= inline_.breakBefore;
    fx.breakAfter |= inline_.breakAfter;
    fx.lost.insert(inline_.lost.begin(), inline_.lost.end());
    const std::string align = utf8Lower(nodeAttr(node, "align"));
    if (align == "center") fx.align = static_cast<int>(Align::Centre);
    if (align == "right") fx.align = static_cast<int>(Align::Right);
    return fx;
}

// Alignment comes from the innermost block that set one.
ParaStyle HtmlWalker::paraStyle(bool heading) const {
    ParaStyle p;
    p.heading = heading;
    p.align = static_cast<Align>(align_.back());
    return p;
}

// Whatever paragraph is open is closed before and after, so the block's text never runs into its
// neighbours. With `paragraph` false, the children open their own paragraphs as text comes.
void HtmlWalker::block(xmlNodePtr node, int depth, bool paragraph, bool heading) {
    b_.endParagraph();
    if (paragraph) b_.startParagraph(paraStyle(heading));
    children(node, depth);
    b_.endParagraph();
}

// Unordered lists always show "• ". Ordered ones show the counter and then advance it: <ol
// start="3" type="i"> begins with "iii. ".
static std::string htmlListMarker(HtmlList& list) {
    if (!list.ordered) return "\u2022 ";
    const i64 n = list.counter++;
    const std::string format =
        list.type == "a" || list.type == "A" || list.type == "i" || list.type == "I" ? list.type
                                                                                     : "1";
    return formatNumber(n, format) + ". ";
}

void HtmlWalker::element(xmlNodePtr node, int depth) {
    const std::string name = utf8Lower(nodeName(node));
    static const std::set<std::string_view> kSkipped = {
        "head",   "script", "style",    "template", "title",  "select", "input", "textarea",
        "button", "map",    "datalist", "param",    "source", "track",  "meta",  "link"};
    static const std::set<std::string_view> kPictures = {
        "img", "svg", "picture", "video", "audio", "canvas", "object", "embed", "iframe"};
    // Skipped elements lose their content whole; picture elements are counted.
    if (kSkipped.count(name) != 0) return;
    if (kPictures.count(name) != 0) {
        ++b_.leftOut.images;
        return;
    }
    // A note already taken in through its reference is not imported a second time.
    if (consumed_.count(node) != 0) return;
    const std::string cls = nodeAttr(node, "class"), role = nodeAttr(node, "role");
    // Footnote sections are dropped only after a reference was seen; a page without references
    // keeps them as text.
    if (sawNotes_ && (hasWord(cls, "footnotes") || role == "doc-endnotes")) return;

    const CssEffect fx = effectOf(node);
    b_.leftOut.styles.insert(fx.lost.begin(), fx.lost.end());
    if (name == "mark") b_.leftOut.styles.insert("highlighting");
    // The element's attributes: what surrounds it, then its CSS, then what its tag means.
    unsigned attrs = (attrs_.back() & ~fx.off) | fx.on;
    static const std::pair<const char*, unsigned> kInline[] = {
        {"b", kBold},        {"strong", kBold}, {"i", kItalic},      {"em", kItalic},
        {"cite", kItalic},   {"var", kItalic},  {"dfn", kItalic},    {"u", kUnderline},
        {"ins", kUnderline}, {"s", kStrike},    {"strike", kStrike}, {"del", kStrike},
        {"sup", kSuper},     {"sub", kSub}};
    for (const auto& [tag, attr] : kInline)
        if (name == tag) attrs |= attr;

    // A note reference drops its own text, the number, and queues the note's plain text.
    if (name == "a") {
        if (const xmlNodePtr target = noteTarget(node); target != nullptr) {
            consumed_.insert(target);
            sawNotes_ = true;
            b_.note(withoutControls(restoreNbsp([&] {
                std::string clean;
                appendClean(clean, plainText(target, 0));
                return collapseSpaces(clean);
            }())));
            return;
        }
    }
    // A br outside a paragraph opens one, so the break is not lost.
    if (name == "br") {
        if (!b_.inParagraph()) b_.startParagraph(paraStyle(false));
        b_.lineBreak();
        return;
    }
    // A pre block keeps its lines. The first line end after the tag and the trailing line ends go,
    // as a browser drops them.
    if (name == "pre") {
        b_.endParagraph();
        std::string text = plainText(node, 0);
        if (text.starts_with('\n')) text.erase(0, 1);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        b_.literalLines(text);
        return;
    }
    // h1 to h6.
    const bool heading = name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
    const bool isBlock =
        name == "p" || name == "div" || heading || name == "li" || name == "blockquote" ||
        name == "address" || name == "article" || name == "section" || name == "main" ||
        name == "nav" || name == "aside" || name == "header" || name == "footer" ||
        name == "figure" || name == "figcaption" || name == "dl" || name == "dt" || name == "dd" ||
        name == "center" || name == "form" || name == "fieldset" || name == "caption" ||
        name == "ul" || name == "ol" || name == "table" || name == "hr" || name == "body" ||
        name == "html" || name == "details" || name == "summary" || name == "legend";
    // Inline elements only push their attributes for the text inside them.
    if (!isBlock) {
        attrs_.push_back(attrs);
        children(node, depth);
        attrs_.pop_back();
        return;
    }
    // The break comes before the block, once any open paragraph is closed.
    if (fx.breakBefore) {
        b_.endParagraph();
        b_.pageBreak();
    }
    // Alignment is inherited unless the element sets its own; center always centres.
    int align = fx.align >= 0 ? fx.align : align_.back();
    if (name == "center") align = static_cast<int>(Align::Centre);
    align_.push_back(align);
    attrs_.push_back(attrs);
    // Near the top of the tree, such as html, body, header, a short first header or footer becomes
    // the page's. A longer one, or a later one, is imported as content.
    if ((name == "header" || name == "footer") && depth <= 3) {
        // A short header or footer of the page is the page's furniture; a long one is content.
        bool& have = name == "header" ? haveHeader_ : haveFooter_;
        std::string text;
        appendClean(text, plainText(node, 0));
        text = collapseSpaces(text);
        // The size is counted in bytes.
        if (!have && !text.empty() && text.size() <= 120) {
            have = true;
            (name == "header" ? b_.header : b_.footer) = restoreNbsp(text);
        } else {
            block(node, depth, false, false);
        }
    } else if (name == "ul" || name == "ol") {
        b_.endParagraph();
        // start, when given, is the first number; the type picks letters or Roman numerals.
        const std::string start = nodeAttr(node, "start");
        lists_.push_back(
            {name == "ol", start.empty() ? 1 : std::atoll(start.c_str()), nodeAttr(node, "type")});
        const i64 saved = b_.indent;
        // Nested lists indent four columns per level; the indent before the list comes back after
        // it.
        b_.indent = 4 * static_cast<i64>(lists_.size() - 1);
        children(node, depth);
        b_.endParagraph();
        b_.indent = saved;
        lists_.pop_back();
    } else if (name == "li") {
        b_.endParagraph();
        if (!lists_.empty()) {
            // A value attribute sets this item's number, and the items after it count on from
            // there.
            if (const std::string v = nodeAttr(node, "value"); !v.empty())
                lists_.back().counter = std::atoll(v.c_str());
            // An li outside any list is a plain block without a marker.
            b_.listMarker(htmlListMarker(lists_.back()));
        }
        children(node, depth);
        b_.endParagraph();
        b_.listMarker("");  // an item with no text of its own
    } else if (name == "blockquote") {
        // A quotation indents its content four columns more than what surrounds it.
        const i64 saved = b_.indent;
        b_.indent += 4;
        block(node, depth, false, false);
        b_.indent = saved;
    } else if (name == "table") {
        b_.endParagraph();
        b_.startTable();
        // Rows are taken directly from the table or from thead, tbody and tfoot; only td and th
        // cells count, and th cells are bold. Recursion stops 50 levels deep.
        const std::function<void(xmlNodePtr, int)> rows = [&](xmlNodePtr n, int d) {
            for (xmlNodePtr c = n->children; c != nullptr && d < 50; c = c->next) {
                if (c->type != XML_ELEMENT_NODE) continue;
                const std::string cn = utf8Lower(nodeName(c));
                if (cn == "tr") {
                    b_.startRow();
                    for (xmlNodePtr cell = c->children; cell != nullptr; cell = cell->next) {
                        if (cell->type != XML_ELEMENT_NODE) continue;
                        const std::string celln = utf8Lower(nodeName(cell));
                        if (celln != "td" && celln != "th") continue;
                        b_.startCell();
                        attrs_.push_back(celln == "th" ? attrs_.back() | kBold : attrs_.back());
                        // The depth passed on keeps the walk's own limit on nesting.
                        children(cell, depth + d + 2);
                        attrs_.pop_back();
                        b_.endCell();
                    }
                } else if (cn == "thead" || cn == "tbody" || cn == "tfoot") {
                    rows(c, d + 1);
                }
            }
        };
        rows(node, 0);
        b_.endTable();
    } else if (name == "hr") {
        // A rule ends the paragraph and adds no line of its own.
        b_.endParagraph();
    } else {
        // These blocks open a paragraph themselves; the others (div, section and the like) leave
        // that to their text.
        const bool paragraph = name == "p" || heading || name == "dt" || name == "dd" ||
                               name == "figcaption" || name == "caption" || name == "summary";
        block(node, depth, paragraph, heading);
    }
    attrs_.pop_back();
    align_.pop_back();
    // A break after comes once the block has closed.
    if (fx.breakAfter) {
        b_.endParagraph();
        b_.pageBreak();
    }
}

void HtmlWalker::walk(xmlNodePtr node, int depth) {
    // The parser already bounds how deep elements nest; this keeps the walk within it anyway.
    if (depth > 512) return;
    // CDATA counts as text.
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        if (node->content == nullptr) return;
        const std::string_view text = reinterpret_cast<const char*>(node->content);
        // Text outside a paragraph that is only white space, as between blocks, is dropped. Any
        // other text opens a paragraph.
        if (!b_.inParagraph()) {
            if (isBlankText(collapseSpaces(text))) return;
            b_.startParagraph(paraStyle(false));
        }
        b_.text(text, attrs_.back());
    } else if (node->type == XML_ELEMENT_NODE) {
        element(node, depth);
    } else if (node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE) {
        children(node, depth);
    }
}

OfficeImport htmlToLines(std::string_view bytes) {
    OfficeImport result;
    result.error = librariesMissing(false);
    if (!result.error.empty()) return result;
    // A UTF-16 byte-order mark allows zero bytes; otherwise a zero byte in the first 4096 bytes
    // marks the file as binary.
    const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    if (!utf16 && bytes.substr(0, 4096).find('\0') != std::string_view::npos) {
        result.error = "not an HTML file: it holds binary data";
        return result;
    }
    // The size is checked before parsing, because the whole page becomes a tree.
    if (bytes.size() > kHtmlCap) {
        result.error = "the HTML file is too large to import";
        return result;
    }
    // Without a declared character set the page is taken as UTF-8, as pages are today.
    const std::string head = utf8Lower(bytes.substr(0, 2048));
    // With "charset" anywhere in the first 2048 bytes, or a UTF-16 mark, the parser picks the
    // encoding itself.
    const char* encoding = head.find("charset") == std::string::npos && !utf16 ? "UTF-8" : nullptr;
    // RECOVER carries the parser through broken markup; NONET keeps it off the network.
    htmlDocPtr doc = libxml.htmlReadMemory(
        bytes.data(), static_cast<int>(bytes.size()), nullptr, encoding,
        HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    if (doc == nullptr) {
        result.error = "not an HTML file: nothing in it could be read";
        return result;
    }
    LineBuilder b;
    // The tree is freed even when the walk throws, for instance out of memory; the exception goes
    // on to importDocumentFile.
    try {
        HtmlWalker w(b);
        w.prepare(libxml.xmlDocGetRootElement(doc));
        w.walk(reinterpret_cast<xmlNodePtr>(doc), 0);
    } catch (...) {
        libxml.xmlFreeDoc(doc);
        throw;
    }
    libxml.xmlFreeDoc(doc);
    result.leftOut = describeLeftOut(b.leftOut);
    result.lines = b.finish();
    return result;
}

// --- The command ----------------------------------------------------------------------------

static std::string lowerExtension(const std::string& path) {
    // With no slash at all, rfind gives npos and the +1 makes it 0. A dot must come after the
    // first character of the name, so ".hidden" has no extension.
    const size_t nameStart = path.rfind('/') + 1;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= nameStart) return "";
    return utf8Lower(std::string_view(path).substr(dot));
}

ImportFormat importFormatOf(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == ".odt") return ImportFormat::Odt;
    if (ext == ".docx") return ImportFormat::Docx;
    if (ext == ".html" || ext == ".htm" || ext == ".xhtml") return ImportFormat::Html;
    // Any other extension, or none, is read as Markdown.
    return ImportFormat::Markdown;
}

bool opensThroughImport(const std::string& path) {
    return importFormatOf(path) != ImportFormat::Markdown;
}

// "report.docx" becomes "report.WSu". The other formats always have an extension, so the rfind
// finds a dot.
std::string importedName(const std::string& path) {
    if (importFormatOf(path) == ImportFormat::Markdown) return importedDocumentName(path);
    return path.substr(0, path.rfind('.')) + ".WSu";
}

bool importDocumentFile(const std::string& path) {
    const ImportFormat format = importFormatOf(path);
    // Markdown has its own path, which reads the file and sets the message itself.
    if (format == ImportFormat::Markdown) return importMarkdownFile(path);
    std::string data;
    if (const SysStatus read = readWholeFile(path, data); !read) {
        gMessage = "Cannot import " + path + ": " + read.reason;
        return false;
    }
    OfficeImport imported;
    // Running out of memory anywhere in the conversion gives a message and leaves the document as
    // it was.
    try {
        imported = format == ImportFormat::Docx  ? docxToLines(data)
                   : format == ImportFormat::Odt ? odtToLines(data)
                                                 : htmlToLines(data);
    } catch (const std::bad_alloc&) {
        gMessage = "Cannot import " + path + ": not enough memory";
        return false;
    }
    // The file's bytes are freed before the lines become the document.
    std::string().swap(data);
    if (!imported.error.empty()) {
        gMessage = "Cannot import " + path + ": " + imported.error;
        return false;
    }
    // adoptImportedLines leaves its own message, either the failure or the one that says what was
    // imported.
    if (!adoptImportedLines(path, std::move(imported.lines), importedName(path))) return false;
    // What was left out is added to that message after "; ".
    if (!imported.leftOut.empty()) gMessage += "; " + imported.leftOut;
    return true;
}
