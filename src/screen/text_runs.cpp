// Text rows: turns a document line, or one soft-wrapped segment of it, into exactly `count`
// cells. Print controls become attributes on the text after them, or tag letters when tags are
// shown; the cursor and block cells take their own styles. The cursor covers the whole grapheme
// cluster it stands in, so a base character and its marks are drawn as one. Pure over the
// globals it reads.
#include "screen/text_runs.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "document/blocks.h"
#include "document/buffer.h"
#include "document/column_cache.h"
#include "document/vis_rows.h"

// Screen row of the first text row in the editor screen.
static constexpr i64 kFirstTextRow = 3;

enum CellClass { kPending = -1, kPlain = 0, kCursor = 1, kBlock = 2 };

static const Style& dotLineStyle() {
    static const Style st = [] {
        Style s;
        s.fg = parseHexColour("#6b7bb5");
        s.bg = parseHexColour("#0f2350");
        s.italic = true;
        return s;
    }();
    return st;
}

static const Style& tagStyle() {
    static const Style st = makeStyle("#10204a", "#e0af68", true);
    return st;
}

// Toggles the attribute a control byte stands for; superscript and subscript have none on screen.
static void toggleAttr(LineAttrs& a, unsigned char b) {
    switch (b) {
        case 0x02:
        case 0x04:
            a.bold = !a.bold;
            break;
        case 0x19:
            a.ital = !a.ital;
            break;
        case 0x13:
            a.undl = !a.undl;
            break;
        case 0x18:
            a.strk = !a.strk;
            break;
        default:
            break;
    }
}

static std::string_view lineAt(i64 rowIdx) {
    if (rowIdx < 0 || rowIdx > lastRow()) return {};
    return gLines[static_cast<size_t>(rowIdx)];
}

// Whether any attribute-toggling byte stands in the first n bytes; most lines have none, and
// a long line is then settled by a few fast scans instead of a walk over its characters.
static bool hasToggleByte(std::string_view line, size_t n) {
    const std::string_view head = line.substr(0, n);
    for (char c : {'\x02', '\x04', '\x13', '\x18', '\x19'}) {
        if (head.find(c) != std::string_view::npos) return true;
    }
    return false;
}

LineAttrs attrsAt(std::string_view line, ByteOffset pos) {
    LineAttrs a;
    i64 len = static_cast<i64>(line.size());
    if (!hasToggleByte(line, static_cast<size_t>(std::clamp<i64>(pos, 0, len)))) return a;
    for (i64 p = 0; p < pos && p < len; p += runeLenAt(line, p)) {
        toggleAttr(a, static_cast<unsigned char>(line[static_cast<size_t>(p)]));
    }
    return a;
}

// The letter of a print control, or 0.
static char markerChar(unsigned char ch) {
    switch (ch) {
        case 0x02:
            return 'B';
        case 0x04:
            return 'D';
        case 0x13:
            return 'S';
        case 0x14:
            return 'T';
        case 0x16:
            return 'V';
        case 0x18:
            return 'X';
        case 0x19:
            return 'Y';
        default:
            return 0;
    }
}

std::string markerLetter(int ch) {
    const char letter = ch >= 0 && ch < 0x20 ? markerChar(static_cast<unsigned char>(ch)) : 0;
    return letter ? std::string(1, letter) : std::string();
}

static Style runStyle(int cls, const LineAttrs& a, const Style& baseSt, const Style& cur,
                      const Style& blk) {
    if (cls == kCursor) return cur;
    if (cls == kBlock) return blk;
    Style s = baseSt;
    if (a.bold) s.bold = true;
    if (a.ital) s.italic = true;
    if (a.undl) s.underline = true;
    if (a.strk) s.strike = true;
    return s;
}

StyledRow renderRun(const std::string& buf, int cls, bool b, bool it, bool u, bool st,
                    const Style& baseSt, const Style& cur, const Style& blk) {
    StyledRow row;
    row.add(buf, runStyle(cls, LineAttrs{b, it, u, st}, baseSt, cur, blk));
    return row;
}

namespace {

// Where the cells of one row come from: the line, the first byte shown, the byte where the
// line's text stops for this row, and whether the row is a soft-wrap segment (whose cursor
// rule differs at its end).
struct RowSource {
    i64 rowIdx;
    std::string_view line;
    i64 pos;
    i64 textEnd;
    bool segment;
    i64 segEnd;
};

// The marked block as it meets one row: a byte range of a stream block, or a range of
// character columns of a column block.
struct RowBlock {
    bool any = false;
    bool columns = false;
    i64 lo = 0, hi = 0;
    bool contains(i64 pos, i64 charCol) const {
        if (!any) return false;
        const i64 at = columns ? charCol : pos;
        return at >= lo && at < hi;
    }
};

// Writes runs into a row, reusing the strings the row held before: a frame rebuilds its rows
// without allocating.
class RunWriter {
   public:
    explicit RunWriter(StyledRow& row) : row_(row) {}
    void append(std::string_view text, const Style& st) {
        if (text.empty()) return;
        if (!current_ || !(current_->style == st)) {
            if (used_ < row_.runs.size()) {
                current_ = &row_.runs[used_];
                current_->text.clear();
                current_->style = st;
                current_->column = -1;
            } else {
                row_.runs.push_back(Run{{}, st, -1});
                current_ = &row_.runs.back();
            }
            ++used_;
        }
        current_->text.append(text);
    }
    void appendSpaces(i64 n, const Style& st) {
        if (n <= 0) return;
        append(" ", st);
        current_->text.append(static_cast<size_t>(n - 1), ' ');
    }
    void finish() { row_.runs.resize(used_); }

   private:
    StyledRow& row_;
    size_t used_ = 0;
    Run* current_ = nullptr;
};

}  // namespace

static RowBlock rowBlock(i64 rowIdx) {
    RowBlock b;
    if (!gBlockShow || !blockMarked()) return b;
    constexpr i64 kNone = std::numeric_limits<i64>::max();
    if (gColumnMode) {
        const ColumnRect rect = columnBounds();
        if (rowIdx < rect.top || rowIdx > rect.bottom) return b;
        return {true, true, rect.left, rect.right};
    }
    const BlockBounds bounds = blockBounds();
    if (rowIdx < bounds.startRow || rowIdx > bounds.endRow) return b;
    return {true, false, rowIdx == bounds.startRow ? bounds.startCol : -kNone,
            rowIdx == bounds.endRow ? bounds.endCol : kNone};
}

static bool cursorAt(const RowSource& src, i64 pos) {
    if (src.rowIdx != gRow || pos != gCol) return false;
    if (!src.segment) return true;
    // A cursor at a segment's end belongs to the next segment's row, unless this is the last.
    return pos < src.segEnd ||
           (pos == src.segEnd && src.segEnd == static_cast<i64>(src.line.size()));
}

// Characters in [from, to) of the line, stepped as the cursor steps.
static i64 charsIn(std::string_view line, i64 from, i64 to) {
    i64 n = 0;
    for (i64 p = from; p < to; p += runeLenAt(line, p)) ++n;
    return n;
}

// The byte after `chars` characters from `from`, at most `to`.
static i64 afterChars(std::string_view line, i64 from, i64 to, i64 chars) {
    i64 p = from;
    for (i64 k = 0; k < chars && p < to; ++k) p = std::min(p + runeLenAt(line, p), to);
    return p;
}

static bool isPlainAscii(char c) {
    return c >= 0x20 && c < 0x7F;
}
// Whether the eight bytes at `p` are all printable ASCII (0x20 to 0x7E).
static bool allPlainAscii(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    constexpr uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
    const uint64_t below = (v - 0x20 * kOnes) & ~v;  // high bit where a byte is under 0x20
    const uint64_t above = v + kOnes;                // high bit where a byte is 0x7F or more
    return ((below | above | v) & kHigh) == 0;
}

// Whether the row draws a long document line (rowIdx itself, not a stand-in), so the kept places
// of long lines can answer for it; a short line is counted on the spot.
static bool isLongDocumentLine(const RowSource& src) {
    return src.line.size() >= 4096 && src.rowIdx >= 0 && src.rowIdx <= lastRow() &&
           docLine(src.rowIdx).data() == src.line.data() &&
           docLine(src.rowIdx).size() == src.line.size();
}

static LineAttrs attrsFromToggles(unsigned t) {
    LineAttrs a;
    a.bold = (((t & kToggleBold) != 0) != ((t & kToggleDouble) != 0));
    a.ital = (t & kToggleItalic) != 0;
    a.undl = (t & kToggleUnderline) != 0;
    a.strk = (t & kToggleStrike) != 0;
    return a;
}

// The attributes in force at the row's first character.
static LineAttrs rowStartAttrs(const RowSource& src) {
    if (isLongDocumentLine(src)) return attrsFromToggles(toggleParityAt(src.rowIdx, src.pos));
    return attrsAt(src.line, src.pos);
}

// The character column of the row's first character.
static i64 rowStartCharCol(const RowSource& src) {
    if (isLongDocumentLine(src)) return charColumnAt(src.rowIdx, src.pos);
    return runeIndexOf(src.line, std::min<i64>(src.pos, byteLen(src.line)));
}

static bool isAscii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

static void renderCells(StyledRow& out, const RowSource& src, i64 count, const Style& baseSt,
                        const Style& cur, const Style& blk) {
    const std::string_view line = src.line;
    const bool isDot = !line.empty() && line[0] == '.';
    const Style& useBase = isDot ? dotLineStyle() : baseSt;
    LineAttrs attrs = isDot ? LineAttrs{} : rowStartAttrs(src);
    const RowBlock block = rowBlock(src.rowIdx);
    const bool cursorRow = src.rowIdx == gRow;
    // The column of the first character, for a column block; fill cells count on from the end.
    i64 charCol = block.columns ? rowStartCharCol(src) : 0;
    // The text this row may draw, so a cluster never reaches past the segment's end.
    const std::string_view text = line.substr(0, static_cast<size_t>(src.textEnd));

    // The cluster the cursor stands in, drawn whole in the cursor style. An ASCII byte always
    // starts a cluster, so the search starts from the last one before the cursor.
    i64 cursorFrom = -1, cursorTo = -1;
    if (cursorRow && gCol >= src.pos && gCol < src.textEnd) {
        i64 p = gCol;
        while (p > src.pos && !isAscii(text[static_cast<size_t>(p)])) --p;
        while (p < src.textEnd) {
            const auto e = static_cast<i64>(clusterEnd(text, static_cast<size_t>(p)));
            if (gCol < e) {
                cursorFrom = p;
                cursorTo = e;
                break;
            }
            p = e;
        }
    }

    RunWriter runs(out);
    i64 pos = src.pos;
    for (i64 cells = 0; cells < count;) {
        if (pos >= src.textEnd) {
            const int cls = cursorAt(src, pos)             ? kCursor
                            : block.contains(pos, charCol) ? kBlock
                                                           : kPlain;
            // Fill cells of one class go in together: up to the cursor or the block's edge.
            i64 n = cls == kCursor ? 1 : count - cells;
            if (cursorRow && gCol > pos) n = std::min(n, gCol - pos);
            if (block.any) {
                const i64 at = block.columns ? charCol : pos;
                const i64 edge = block.contains(pos, charCol) ? block.hi : block.lo;
                if (edge > at) n = std::min(n, edge - at);
            }
            runs.appendSpaces(n, runStyle(cls, attrs, useBase, cur, blk));
            cells += n;
            pos += n;
            charCol += n;
            continue;
        }
        const auto b = static_cast<unsigned char>(text[static_cast<size_t>(pos)]);
        const char letter = isDot ? 0 : markerChar(b);
        if (letter) {
            toggleAttr(attrs, b);
            if (gShowTags) {
                runs.append(std::string_view(&letter, 1), tagStyle());
                ++cells;
            }
            ++pos;
            ++charCol;
            continue;
        }
        if (pos == cursorFrom) {
            i64 end = cursorTo, chars = charsIn(text, pos, end);
            if (chars > count - cells) {
                end = afterChars(text, pos, end, count - cells);
                chars = count - cells;
            }
            runs.append(text.substr(static_cast<size_t>(pos), static_cast<size_t>(end - pos)), cur);
            cells += chars;
            charCol += chars;
            pos = end;
            continue;
        }
        // A stretch of one class goes in with one copy: text up to the next print control, the
        // cursor's cluster or the block's edge.
        i64 stopByte = cursorFrom > pos ? cursorFrom : src.textEnd;
        i64 stopChars = count - cells;
        const bool inBlock = block.contains(pos, charCol);
        if (block.any) {
            const i64 edge = inBlock ? block.hi : block.lo;
            if (block.columns && edge > charCol) stopChars = std::min(stopChars, edge - charCol);
            if (!block.columns && edge > pos) stopByte = std::min(stopByte, edge);
        }
        i64 end = pos, chars = 0;
        // Eight bytes of plain ASCII at a time, the usual text.
        while (end + 8 <= stopByte && chars + 8 <= stopChars && allPlainAscii(text.data() + end)) {
            end += 8;
            chars += 8;
        }
        while (end < stopByte && chars < stopChars) {
            const char c = text[static_cast<size_t>(end)];
            if (isPlainAscii(c)) {
                ++end;
            } else {
                if (!isDot && markerChar(static_cast<unsigned char>(c))) break;
                end = std::min(end + runeLenAt(text, end), src.textEnd);
            }
            ++chars;
        }
        runs.append(text.substr(static_cast<size_t>(pos), static_cast<size_t>(end - pos)),
                    runStyle(inBlock ? kBlock : kPlain, attrs, useBase, cur, blk));
        cells += chars;
        charCol += chars;
        pos = end;
    }
    runs.finish();
}

static RowSource rangeSource(i64 rowIdx, i64 fromCell) {
    std::string_view line = lineAt(rowIdx);
    i64 len = static_cast<i64>(line.size());
    i64 pos = snapToRune(line, gLeft);
    for (i64 i = 0; i < fromCell && pos < len; ++i) pos = nextRuneStart(line, pos);
    return RowSource{rowIdx, line, pos, len, false, len};
}

static RowSource segmentSource(i64 rowIdx, ByteOffset segStart, ByteOffset segEnd, i64 fromCell) {
    std::string_view line = lineAt(rowIdx);
    i64 len = static_cast<i64>(line.size());
    i64 textEnd = std::clamp<i64>(segEnd, 0, len);
    i64 pos = std::max<i64>(segStart, 0);
    for (i64 i = 0; i < fromCell && pos < textEnd; ++i) pos = nextRuneStart(line, pos);
    return RowSource{rowIdx, line, pos, textEnd, true, segEnd};
}

void renderTextRangeInto(StyledRow& out, i64 rowIdx, i64 fromCell, i64 count, const Style& baseSt,
                         const Style& cur, const Style& blk) {
    renderCells(out, rangeSource(rowIdx, fromCell), count, baseSt, cur, blk);
}

StyledRow renderTextRange(i64 rowIdx, i64 fromCell, i64 count, const Style& baseSt,
                          const Style& cur, const Style& blk) {
    StyledRow row;
    renderTextRangeInto(row, rowIdx, fromCell, count, baseSt, cur, blk);
    return row;
}

StyledRow renderSegment(i64 rowIdx, ByteOffset segStart, ByteOffset segEnd, i64 fromCell, i64 count,
                        const Style& baseSt, const Style& cur, const Style& blk) {
    StyledRow row;
    renderCells(row, segmentSource(rowIdx, segStart, segEnd, fromCell), count, baseSt, cur, blk);
    return row;
}

// The source of screen row mr's text, from cell fromCell of its text; false for a soft-wrap row
// below the last visual row, which is blank.
static bool bgSource(i64 mr, i64 fromCell, bool soft, RowSource& src) {
    if (!soft) {
        src = rangeSource(mr - kFirstTextRow + gTop, fromCell);
        return true;
    }
    const i64 vr = mr - kFirstTextRow + gTopVis;
    if (!isVisRow(vr)) return false;
    const VisRow v = visRowAt(vr);
    src = segmentSource(v.line, v.start, v.end, fromCell);
    return true;
}

void renderBgRangeInto(StyledRow& out, i64 mr, i64 fromCell, i64 count, const Style& baseSt,
                       const Style& cur, const Style& blk) {
    RowSource src{};
    if (bgSource(mr, fromCell, gWrapMode == "soft", src)) {
        renderCells(out, src, count, baseSt, cur, blk);
        return;
    }
    RunWriter runs(out);
    runs.appendSpaces(count, baseSt);
    runs.finish();
}

// Rows longer than this many bytes past their first one are drawn every frame: comparing them
// would cost as much.
static i64 memoByteCap(i64 count) {
    return 4 * count + 64;
}

// What row `src` of `count` cells depends on, besides the styles: the facts, and the bytes it
// shows (empty when the row is too long to be worth comparing: then false).
static bool describeRow(const RowSource& src, i64 count, TextRowFacts& m, std::string_view& bytes) {
    const bool comparable = src.textEnd - src.pos <= memoByteCap(count);
    bytes = comparable ? src.line.substr(static_cast<size_t>(src.pos),
                                         static_cast<size_t>(src.textEnd - src.pos))
                       : std::string_view();
    m.count = count;
    m.tags = gShowTags;
    m.dot = !src.line.empty() && src.line[0] == '.';
    m.blank = false;
    m.attrs = m.dot ? LineAttrs{} : rowStartAttrs(src);
    m.cursor = src.rowIdx == gRow ? gCol - src.pos : std::numeric_limits<i64>::min();
    m.segEnd = src.segment ? src.segEnd - src.pos : -1;
    m.lastSegment = src.segment && src.segEnd == byteLen(src.line);
    const RowBlock block = rowBlock(src.rowIdx);
    m.blockColumns = block.columns;
    m.blockLo = m.blockHi = 0;
    if (block.any) {
        const i64 origin = block.columns ? rowStartCharCol(src) : src.pos;
        constexpr i64 kFar = std::numeric_limits<i64>::max() / 2;
        m.blockLo = std::clamp(block.lo, -kFar, kFar) - origin;
        m.blockHi = std::clamp(block.hi, -kFar, kFar) - origin;
    }
    return comparable;
}

bool updateTextRow(StyledRow& out, TextRowMemo& memo, i64 mr, i64 count, bool soft,
                   const Style& baseSt, const Style& cur, const Style& blk) {
    RowSource src{};
    TextRowFacts facts;
    std::string_view bytes;
    const bool hasText = bgSource(mr, 0, soft, src);
    bool comparable = true;
    if (hasText) {
        comparable = describeRow(src, count, facts, bytes);
    } else {
        facts.blank = true;
        facts.count = count;
    }
    if (comparable && memo.valid && facts == memo.facts && bytes == memo.bytes) return false;
    memo.valid = false;  // until the row is drawn: a failure on the way leaves it to be drawn
    if (hasText)
        renderCells(out, src, count, baseSt, cur, blk);
    else
        renderBgRangeInto(out, mr, 0, count, baseSt, cur, blk);
    memo.bytes.assign(bytes);
    memo.facts = facts;
    memo.valid = comparable;
    return true;
}

// The byte of `src`'s text drawn at terminal cell `cell` of its row (see textByteAtCell), and
// in `x` the cell where that character starts.
static ByteOffset byteAtCellOf(const RowSource& src, i64 cell, i64& x) {
    const std::string_view text = src.line.substr(0, static_cast<size_t>(src.textEnd));
    const bool isDot = !src.line.empty() && src.line[0] == '.';
    x = 0;
    i64 pos = src.pos;
    while (pos < src.textEnd) {
        const auto b = static_cast<unsigned char>(text[static_cast<size_t>(pos)]);
        i64 end = pos + 1, width = 1;
        if (!isDot && markerChar(b)) {
            width = gShowTags ? 1 : 0;
        } else {
            end = static_cast<i64>(clusterEnd(text, static_cast<size_t>(pos)));
            const std::string_view cluster =
                text.substr(static_cast<size_t>(pos), static_cast<size_t>(end - pos));
            width = std::max(clusterShape(cluster).width, 1);
        }
        if (cell < x + width) return pos;
        x += width;
        pos = end;
    }
    const ByteOffset past = pos + (cell - x);
    x = cell;
    return past;
}

ByteOffset textByteAtCell(i64 mr, i64 cell) {
    RowSource src{};
    if (!bgSource(mr, 0, gWrapMode == "soft", src) || cell < 0) return -1;
    i64 x = 0;
    return byteAtCellOf(src, cell, x);
}

// Characters as renderCells counts them from byte `from` of `src` up to byte `to`, which may lie
// past the text (each byte there a fill cell).
static i64 charsBetween(const RowSource& src, ByteOffset from, ByteOffset to) {
    const bool isDot = !src.line.empty() && src.line[0] == '.';
    const i64 end = std::min(to, src.textEnd);
    i64 chars = 0;
    for (i64 p = from; p < end; p += runeLenAt(src.line, p)) {
        const auto b = static_cast<unsigned char>(src.line[static_cast<size_t>(p)]);
        if (gShowTags || isDot || !markerChar(b)) ++chars;
    }
    return chars + std::max<i64>(to - std::max(from, src.textEnd), 0);
}

i64 textCharsBeforeCell(i64 mr, i64 cell) {
    RowSource src{};
    if (!bgSource(mr, 0, gWrapMode == "soft", src) || cell <= 0) return std::max<i64>(cell, 0);
    i64 x = 0;
    return charsBetween(src, src.pos, byteAtCellOf(src, cell, x));
}

void renderBgAtCellInto(StyledRow& out, i64 mr, i64 cell, i64 count, const Style& baseSt,
                        const Style& cur, const Style& blk) {
    RowSource src{};
    if (!bgSource(mr, 0, gWrapMode == "soft", src) || cell < 0) {
        renderBgRangeInto(out, mr, 0, count, baseSt, cur, blk);
        return;
    }
    const RowSource row = src;
    i64 x = 0;
    src.pos = byteAtCellOf(row, cell, x);
    i64 blanks = 0;
    if (x < cell) {
        // A wide character cut by the cell: a blank for its right half, the text after it on.
        const std::string_view text = src.line.substr(0, static_cast<size_t>(src.textEnd));
        src.pos = static_cast<i64>(clusterEnd(text, static_cast<size_t>(src.pos)));
        blanks = std::min(x + 2 - cell, count);
    }
    // `count` cells of text, however many characters that takes.
    i64 endX = 0;
    const ByteOffset end = byteAtCellOf(row, cell + count, endX);
    renderCells(out, src, charsBetween(src, src.pos, std::max(end, src.pos)), baseSt, cur, blk);
    if (blanks > 0)
        out.runs.insert(out.runs.begin(), Run{std::string(static_cast<size_t>(blanks), ' '),
                                              src.line.starts_with('.') ? dotLineStyle() : baseSt,
                                              -1});
}

StyledRow renderBgRange(i64 mr, i64 fromCell, i64 count, const Style& baseSt, const Style& cur,
                        const Style& blk) {
    StyledRow row;
    renderBgRangeInto(row, mr, fromCell, count, baseSt, cur, blk);
    return row;
}

StyledRow renderTextRow(i64 rowIdx, i64 w, const Style& baseSt, const Style& cur,
                        const Style& blk) {
    return renderTextRange(rowIdx, 0, w, baseSt, cur, blk);
}
