// Visual rows. A line's rows come from one walk over it that counts columns since the row started
// and remembers the last space; when the row is full it breaks after that space (or where the
// width ran out) and walks the moved part of the word again as the start of the next row.
//
// The table follows the change reports as the dot-line index does: lines [first, endAfter) are
// new, and the line count from before tells which old lines went. A change to most of the
// document drops the table instead, and the next use wraps every line once.
#include "document/vis_rows.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/text.h"

// Lines per chunk of the table: a change to one line moves at most about this many entries.
static constexpr i64 kChunkLines = 512;

// The line buffer reports its changes here, so its helpers are not used (no include loop).
static i64 lineCount() {
    return static_cast<i64>(gLines.size());
}

static std::string_view lineAt(i64 i) {
    return std::as_const(gLines)[static_cast<size_t>(i)];
}

static i64 byteLen(std::string_view s) {
    return static_cast<i64>(s.size());
}

static ByteOffset nextRuneStart(std::string_view line, ByteOffset pos) {
    const i64 len = byteLen(line);
    if (pos >= len) return len;
    return pos + utf8CharLen(line, static_cast<size_t>(pos));
}

// --- The rows of one line -------------------------------------------------------------------

bool softWrapOn() {
    return gWrapMode == "soft";
}

i64 wrapWidth() {
    const i64 ww = gRightMargin >= 1 && gRightMargin < gW ? gRightMargin : gW - 1;
    return std::max<i64>(ww, 1);
}

// Columns the character at byte x takes in a row: one, or two for a wide character when the
// row is measured in terminal cells.
static i64 columnsAt(std::string_view line, i64 x, bool cells) {
    const auto lead = static_cast<unsigned char>(line[static_cast<size_t>(x)]);
    if (!cells || lead < 0x80) return 1;
    const i64 len = nextRuneStart(line, x) - x;
    const int32_t cp =
        decodeUtf8Char(line.substr(static_cast<size_t>(x), static_cast<size_t>(len)));
    return cp >= 0 && charDisplayWidth(cp) == 2 ? 2 : 1;
}

// The start of the row after the one starting at segStart, as the terminal shows a line with
// characters beyond ASCII; -1 when that row is the line's last. Each grapheme cluster takes its
// cells and is never cut, and a row breaks after its last space or at its last script break
// (breakAt(x): a line may start at byte x, where a script written without spaces allows it),
// else where the width runs out. A row starts afresh, so it depends on its start alone.
template <class BreakAt>
static ByteOffset nextCellRowStart(std::string_view line, ByteOffset segStart, i64 width,
                                   BreakAt&& breakAt) {
    const i64 len = byteLen(line);
    // Where the next row would start if this one broke at its last break so far.
    i64 count = 0, next = -1;
    for (i64 x = segStart; x < len;) {
        const auto lead = static_cast<unsigned char>(line[static_cast<size_t>(x)]);
        if (lead == ' ')
            next = x + 1;
        else if (breakAt(x))
            next = x;
        const i64 end = static_cast<i64>(clusterEnd(line, static_cast<size_t>(x)));
        const i64 cw =
            end == x + 1
                ? 1
                : std::max(clusterShape(line.substr(static_cast<size_t>(x),
                                                    static_cast<size_t>(end - x)))
                               .width,
                           1);
        if (count + cw > width && segStart < x) {
            i64 brk = next > segStart ? std::min(next, x) : x;
            while (brk < len && line[static_cast<size_t>(brk)] == ' ') ++brk;
            return brk >= len ? -1 : brk;  // only spaces left: they stay on this row
        }
        x = end;
        count += cw;
    }
    return -1;
}

static void appendCellRowStarts(std::string_view line, i64 width, std::vector<ByteOffset>& out) {
    std::vector<char> breaks;
    scriptBreaks(line, breaks);
    const auto breakAt = [&breaks](i64 x) {
        return !breaks.empty() && breaks[static_cast<size_t>(x)] != 0;
    };
    for (ByteOffset s = 0; (s = nextCellRowStart(line, s, width, breakAt)) >= 0;) out.push_back(s);
}

// Appends the line's row starts after 0 to `out`.
static void appendRowStarts(std::string_view line, i64 ww, bool cells,
                            std::vector<ByteOffset>& out) {
    const i64 width = std::max<i64>(ww, 1);
    const i64 len = byteLen(line);
    // A character takes at least one byte and counts no more columns or cells than it has bytes.
    if (len <= width) return;
    if (cells && std::any_of(line.begin(), line.end(),
                             [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return appendCellRowStarts(line, width, out);
    i64 segStart = 0, count = 0, lastSpace = -1;
    for (i64 x = 0; x < len;) {
        if (line[static_cast<size_t>(x)] == ' ') lastSpace = x;
        const i64 cw = columnsAt(line, x, cells);
        if (count + cw > width && segStart < x) {
            i64 brk = lastSpace >= segStart ? std::min(lastSpace + 1, x) : x;
            while (brk < len && line[static_cast<size_t>(brk)] == ' ') ++brk;
            if (brk >= len) return;  // only spaces are left: they stay on this row
            out.push_back(brk);
            segStart = brk;
            count = 0;
            lastSpace = -1;
            x = brk;
            continue;
        }
        x = nextRuneStart(line, x);
        count += cw;
    }
}

static std::vector<ByteOffset> segmentsOf(std::string_view line, i64 ww, bool cells) {
    std::vector<ByteOffset> segs{0};
    appendRowStarts(line, ww, cells, segs);
    return segs;
}

std::vector<ByteOffset> wrapSegments(std::string_view line, i64 ww) {
    return segmentsOf(line, ww, false);
}

std::vector<ByteOffset> screenSegments(std::string_view line, i64 ww) {
    return segmentsOf(line, ww, true);
}

i64 segIndexOf(const std::vector<ByteOffset>& segs, ByteOffset col) {
    const auto after = std::upper_bound(segs.begin(), segs.end(), col);
    return after == segs.begin() ? 0 : static_cast<i64>(after - segs.begin()) - 1;
}

CharColumn colWithin(std::string_view line, ByteOffset start, ByteOffset col) {
    const i64 end = std::min(col, byteLen(line));
    CharColumn n = 0;
    for (i64 p = std::max<i64>(start, 0); p < end; p = nextRuneStart(line, p)) ++n;
    return n;
}

ByteOffset byteAtCol(std::string_view line, ByteOffset start, ByteOffset endb, CharColumn col) {
    ByteOffset p = start;
    for (CharColumn k = 0; k < col && p < endb; ++k) p = std::min(nextRuneStart(line, p), endb);
    return p;
}

// --- The table ------------------------------------------------------------------------------

using Run = VisRowTable::Run;

// Appends line k of `from` to `to`.
static void appendLine(Run& to, const Run& from, i64 k) {
    to.starts.insert(to.starts.end(), from.starts.begin() + from.extraBegin(k),
                     from.starts.begin() + from.extraEnd(k));
    to.ends.push_back(static_cast<i64>(to.starts.size()));
}

static void appendRun(Run& to, const Run& from) {
    for (i64 k = 0; k < from.lines(); ++k) appendLine(to, from, k);
}

// `all` cut into even chunks of at most kChunkLines lines.
static std::vector<Run> cutIntoChunks(const Run& all) {
    const i64 n = all.lines();
    const i64 pieces = (n + kChunkLines - 1) / kChunkLines;
    std::vector<Run> out(static_cast<size_t>(pieces));
    i64 k = 0;
    for (i64 p = 0; p < pieces; ++p) {
        const i64 take = n / pieces + (p < n % pieces ? 1 : 0);
        Run& piece = out[static_cast<size_t>(p)];
        piece.ends.reserve(static_cast<size_t>(take));
        for (i64 end = k + take; k < end; ++k) appendLine(piece, all, k);
    }
    return out;
}

i64 VisRowTable::rowCount() {
    sumTo(chunks_.size());
    return chunks_.empty() ? 0 : firstRow_.back() + chunks_.back().rows();
}

void VisRowTable::clear() {
    shift_ = 0;
    tailLine_ = -1;
    std::vector<Run>().swap(chunks_);
    std::vector<i64>().swap(firstLine_);
    std::vector<i64>().swap(firstRow_);
    summed_ = 0;
    lines_ = 0;
    width_ = 0;
    built_ = false;
}

void VisRowTable::appendChunk(Run&& run) {
    if (run.lines() == 0) return;
    lines_ += run.lines();
    chunks_.push_back(std::move(run));
}

void VisRowTable::finishBuild(i64 ww) {
    width_ = ww;
    built_ = true;
    summed_ = 0;
}

void VisRowTable::sumTo(size_t c) {
    const size_t n = chunks_.size();
    firstLine_.resize(n);
    firstRow_.resize(n);
    const size_t want = c >= n ? n : c + 1;
    for (; summed_ < want; ++summed_) {
        if (summed_ == 0) {
            firstLine_[0] = 0;
            firstRow_[0] = 0;
            continue;
        }
        const Run& prev = chunks_[summed_ - 1];
        firstLine_[summed_] = firstLine_[summed_ - 1] + prev.lines();
        firstRow_[summed_] = firstRow_[summed_ - 1] + prev.rows();
    }
}

size_t VisRowTable::chunkOfLine(i64 line) {
    const size_t n = chunks_.size();
    if (n == 0) return 0;
    auto summedEnd = [this] { return firstLine_[summed_ - 1] + chunks_[summed_ - 1].lines(); };
    if (summed_ == 0) sumTo(0);
    while (summed_ < n && line >= summedEnd()) sumTo(summed_);
    if (line >= summedEnd()) return n - 1;
    const auto begin = firstLine_.begin();
    const auto after = std::upper_bound(begin, begin + static_cast<std::ptrdiff_t>(summed_), line);
    return after == begin ? 0 : static_cast<size_t>(after - begin) - 1;
}

std::pair<i64, i64> VisRowTable::lineOfRow(i64 v) {
    const size_t n = chunks_.size();
    if (n == 0) return {0, 0};
    auto summedEnd = [this] { return firstRow_[summed_ - 1] + chunks_[summed_ - 1].rows(); };
    if (summed_ == 0) sumTo(0);
    while (summed_ < n && v >= summedEnd()) sumTo(summed_);
    const auto begin = firstRow_.begin();
    const auto after = std::upper_bound(begin, begin + static_cast<std::ptrdiff_t>(summed_), v);
    const size_t c = after == begin ? 0 : static_cast<size_t>(after - begin) - 1;
    const Run& ch = chunks_[c];
    const i64 r = std::clamp<i64>(v - firstRow_[c], 0, ch.rows() - 1);
    // The last line whose first row is at or before r: line k starts at row k + extraBegin(k).
    i64 lo = 0, hi = ch.lines() - 1;
    while (lo < hi) {
        const i64 mid = (lo + hi + 1) / 2;
        if (mid + ch.extraBegin(mid) <= r)
            lo = mid;
        else
            hi = mid - 1;
    }
    return {firstLine_[c] + lo, r - (lo + ch.extraBegin(lo))};
}

i64 VisRowTable::rowsOf(i64 line) {
    const size_t c = chunkOfLine(line);
    if (c >= chunks_.size()) return 1;
    const Run& ch = chunks_[c];
    const i64 k = std::clamp<i64>(line - firstLine_[c], 0, ch.lines() - 1);
    return 1 + ch.extraEnd(k) - ch.extraBegin(k);
}

i64 VisRowTable::firstRowOf(i64 line) {
    const size_t c = chunkOfLine(line);
    if (c >= chunks_.size()) return 0;
    const Run& ch = chunks_[c];
    const i64 k = std::clamp<i64>(line - firstLine_[c], 0, ch.lines() - 1);
    return firstRow_[c] + k + ch.extraBegin(k);
}

i64 VisRowTable::Starts::countUpTo(ByteOffset pos) const {
    i64 lo = 0, hi = count;
    while (lo < hi) {
        const i64 mid = lo + (hi - lo) / 2;
        if ((*this)[mid] <= pos)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

VisRowTable::Starts VisRowTable::startsIn(size_t c, i64 k) const {
    const Run& ch = chunks_[c];
    const i64 eb = ch.extraBegin(k);
    Starts st{ch.starts.data() + eb, ch.extraEnd(k) - eb, 0, 0};
    st.shiftFrom = st.count;
    if (shift_ != 0 && c == shiftChunk_ && k == shiftLine_) {
        st.shiftFrom = shiftFrom_;
        st.shift = shift_;
    }
    return st;
}

void VisRowTable::settleShift() {
    if (shift_ == 0) return;
    if (shiftChunk_ < chunks_.size() && shiftLine_ < chunks_[shiftChunk_].lines()) {
        Run& ch = chunks_[shiftChunk_];
        const i64 ee = ch.extraEnd(shiftLine_);
        for (i64 i = ch.extraBegin(shiftLine_) + shiftFrom_; i < ee; ++i)
            ch.starts[static_cast<size_t>(i)] += shift_;
    }
    shift_ = 0;
}

std::pair<ByteOffset, ByteOffset> VisRowTable::rowRange(i64 line, i64 j) {
    const size_t c = chunkOfLine(line);
    if (c >= chunks_.size()) return {0, -1};
    const i64 k = std::clamp<i64>(line - firstLine_[c], 0, chunks_[c].lines() - 1);
    const Starts st = startsIn(c, k);
    j = std::clamp<i64>(j, 0, st.count);
    return {j == 0 ? 0 : st[j - 1], j < st.count ? st[j] : -1};
}

VisRowTable::Starts VisRowTable::extraStarts(i64 line) {
    const size_t c = chunkOfLine(line);
    if (c >= chunks_.size()) return Starts{};
    return startsIn(c, std::clamp<i64>(line - firstLine_[c], 0, chunks_[c].lines() - 1));
}

void VisRowTable::editExtraStarts(i64 line, i64 from, i64 to, const std::vector<ByteOffset>& fresh,
                                  ByteOffset shift) {
    const size_t c = chunkOfLine(line);
    if (c >= chunks_.size()) return;
    Run& ch = chunks_[c];
    const i64 k = std::clamp<i64>(line - firstLine_[c], 0, ch.lines() - 1);
    const i64 eb = ch.extraBegin(k), ee = ch.extraEnd(k);
    from = std::clamp<i64>(from, 0, ee - eb);
    to = std::clamp<i64>(to, from, ee - eb);
    const auto at = [&ch](i64 i) { return ch.starts.begin() + i; };
    if (shift_ != 0 && (c != shiftChunk_ || k != shiftLine_)) settleShift();
    // The kept move is made to begin at `to`: the starts before `to` that had it get it added,
    // those from `to` that did not have it get it taken off. Typing moves on a row or so a key.
    const ByteOffset kept = shift_;
    if (kept != 0) {
        for (i64 i = shiftFrom_; i < from; ++i) *at(eb + i) += kept;
        for (i64 i = to; i < shiftFrom_; ++i) *at(eb + i) -= kept;
    }
    shiftChunk_ = c;
    shiftLine_ = k;
    shiftFrom_ = from + static_cast<i64>(fresh.size());
    shift_ = kept + shift;
    const i64 grow = static_cast<i64>(fresh.size()) - (to - from);
    if (grow > 0) ch.starts.insert(at(eb + to), static_cast<size_t>(grow), 0);
    if (grow < 0) ch.starts.erase(at(eb + to + grow), at(eb + to));
    std::copy(fresh.begin(), fresh.end(), at(eb + from));
    if (grow == 0) return;
    for (auto it = ch.ends.begin() + k; it != ch.ends.end(); ++it) *it += grow;
    // The chunks after this one start at other rows now.
    summed_ = std::min({summed_, c + 1, chunks_.size()});
}

void VisRowTable::replace(i64 first, i64 count, Run&& run) {
    settleShift();
    first = std::clamp<i64>(first, 0, lines_);
    count = std::clamp<i64>(count, 0, lines_ - first);
    if (tailLine_ >= first + count)
        tailLine_ += run.lines() - count;
    else if (tailLine_ >= first)
        tailLine_ = -1;  // wrapped whole again
    if (chunks_.empty()) {
        std::vector<Run> pieces = cutIntoChunks(run);
        chunks_ = std::move(pieces);
        lines_ = run.lines();
        summed_ = 0;
        return;
    }
    const size_t c1 = chunkOfLine(first);
    const size_t c2 = count == 0 ? c1 : chunkOfLine(first + count - 1);
    i64 oldLines = 0;
    for (size_t c = c1; c <= c2; ++c) oldLines += chunks_[c].lines();
    const i64 newLines = oldLines - count + run.lines();
    const i64 from = firstLine_[c1];

    if (c1 == c2 && newLines >= 1 && newLines <= 2 * kChunkLines) {
        // Within one chunk: its arrays are edited in place.
        Run& ch = chunks_[c1];
        const i64 a = first - from, b = a + count;
        const i64 eb = ch.extraBegin(a), ee = ch.extraBegin(b);
        const i64 delta = static_cast<i64>(run.starts.size()) - (ee - eb);
        ch.starts.reserve(ch.starts.size() + run.starts.size());
        ch.ends.reserve(static_cast<size_t>(newLines));
        for (i64& end : run.ends) end += eb;
        ch.starts.erase(ch.starts.begin() + eb, ch.starts.begin() + ee);
        ch.starts.insert(ch.starts.begin() + eb, run.starts.begin(), run.starts.end());
        ch.ends.erase(ch.ends.begin() + a, ch.ends.begin() + b);
        ch.ends.insert(ch.ends.begin() + a, run.ends.begin(), run.ends.end());
        for (auto it = ch.ends.begin() + a + run.lines(); it != ch.ends.end(); ++it) *it += delta;
    } else {
        Run merged;
        bool placed = false;
        for (size_t c = c1; c <= c2; ++c) {
            const Run& ch = chunks_[c];
            for (i64 k = 0; k < ch.lines(); ++k) {
                const i64 g = firstLine_[c] + k;
                if (g == first) {
                    appendRun(merged, run);
                    placed = true;
                }
                if (g < first || g >= first + count) appendLine(merged, ch, k);
            }
        }
        if (!placed) appendRun(merged, run);
        std::vector<Run> pieces = cutIntoChunks(merged);
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c1),
                      chunks_.begin() + static_cast<std::ptrdiff_t>(c2 + 1));
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c1),
                       std::make_move_iterator(pieces.begin()),
                       std::make_move_iterator(pieces.end()));
    }
    lines_ += run.lines() - count;
    // Chunk c1 starts where it did, whatever now stands there.
    summed_ = std::min({summed_, c1 + 1, chunks_.size()});
}

// --- The document's rows --------------------------------------------------------------------

// The rows of lines [first, endAfter) as the screen breaks them.
static Run wrapLines(i64 first, i64 endAfter, i64 ww) {
    Run run;
    run.ends.reserve(static_cast<size_t>(std::max<i64>(endAfter - first, 0)));
    gLines.forRuns(static_cast<size_t>(first), static_cast<size_t>(endAfter),
                   [&run, ww](const Line* line, const Line* last) {
                       for (; line != last; ++line) {
                           appendRowStarts(line->view(), ww, true, run.starts);
                           run.ends.push_back(static_cast<i64>(run.starts.size()));
                       }
                   });
    return run;
}

void buildVisRows(i64 ww) {
    ww = std::max<i64>(ww, 1);
    if (gVisRows.built() && gVisRows.width() == ww && gVisRows.lineCount() == lineCount()) return;
    gVisRows.clear();
    const i64 n = lineCount();
    for (i64 first = 0; first < n; first += kChunkLines)
        gVisRows.appendChunk(wrapLines(first, std::min(first + kChunkLines, n), ww));
    gVisRows.finishBuild(ww);
}

void dropVisRows() {
    gVisRows.clear();
}

// --- An edit inside one long line ---------------------------------------------------------------
// A row depends on the bytes from its start up to a little past its end alone: each row starts
// afresh (no column carried over, no break found earlier), and a row reads no further than the
// first byte of the row after next. So an edit leaves the rows two before it as they were, and
// once a row starts again where an old row started (moved by the edit) in the bytes after it,
// every later row is the old one moved.
//
// A line with characters beyond ASCII also breaks where a script written without spaces allows,
// and those places are found by rules that read the characters around them and, for Thai and its
// neighbours, by a word list over the whole run of letters between spaces. A space ends every such
// run and resets the rules, and so does a Han ideograph (no rule reads back across one, and no
// word list runs over one), so breaks after either do not depend on the text before it: such a
// line is wrapped again from the last of them before the edit's rows, and its rows meet the old
// ones only past the first of them after the edit.

// Lines shorter than this are wrapped whole: it costs less than finding where to start.
static constexpr i64 kPatchFrom = 4096;

// What a long line held, as the change count last saw it: a line of ASCII bytes alone is wrapped
// by the quicker walk, and knowing that spares reading the whole line on every key.
struct KnownLine {
    bool known = false;
    i64 row = 0;
    uint64_t changes = 0;
    size_t size = 0;
    bool ascii = false;
};
static KnownLine knownLine;

// The edit announced for the next change report (see noteVisRowsLineEdit).
struct PendingEdit {
    bool set = false;
    i64 row = 0;
    ByteOffset pos = 0;
    i64 removed = 0;
    i64 inserted = 0;
    uint64_t changesBefore = 0;
    uint64_t changesAfter = 0;
};
static PendingEdit pendingEdit;

static bool allAscii(std::string_view s) {
    unsigned char any = 0;
    for (const char c : s) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// The start of the row after the one starting at segStart in an ASCII line, as appendRowStarts
// finds it; -1 when that row is the line's last.
static ByteOffset nextAsciiRowStart(std::string_view line, ByteOffset segStart, i64 width) {
    const i64 len = byteLen(line);
    const i64 x = segStart + width;  // the first byte that does not fit
    if (x >= len) return -1;
    const void* space = memrchr(line.data() + segStart, ' ', static_cast<size_t>(x - segStart + 1));
    i64 brk = space != nullptr
                  ? std::min(static_cast<i64>(static_cast<const char*>(space) - line.data()) + 1, x)
                  : x;
    while (brk < len && line[static_cast<size_t>(brk)] == ' ') ++brk;
    return brk >= len ? -1 : brk;
}

// Whether a Han ideograph (U+4E00..U+9FFF, three bytes) starts at byte p.
static bool ideographAt(std::string_view line, i64 p) {
    const auto b = [&line](i64 i) {
        return static_cast<unsigned char>(line[static_cast<size_t>(i)]);
    };
    if (p + 3 > byteLen(line) || b(p) < 0xE4 || b(p) > 0xE9 || (b(p) == 0xE4 && b(p + 1) < 0xB8))
        return false;
    return (b(p + 1) & 0xC0) == 0x80 && (b(p + 2) & 0xC0) == 0x80;
}

// The last place before byte `end` that no edit from `end` on can reach back across: a space, or
// an ideograph ending by `end`; -1 for none.
static ByteOffset resetBefore(std::string_view line, ByteOffset end) {
    for (i64 q = std::min(end, byteLen(line)) - 1; q >= 0; --q)
        if (line[static_cast<size_t>(q)] == ' ' || (q + 3 <= end && ideographAt(line, q))) return q;
    return -1;
}

// The first such place at or after byte `from`, or the line's length.
static ByteOffset resetFrom(std::string_view line, ByteOffset from) {
    const i64 len = byteLen(line);
    for (i64 q = std::max<i64>(from, 0); q < len; ++q)
        if (line[static_cast<size_t>(q)] == ' ' || ideographAt(line, q)) return q;
    return len;
}

// Where script breaks may be found afresh for rows from byte s on: after the last space before
// s, or at the last ideograph at or before it.
static ByteOffset breaksFreshFrom(std::string_view line, ByteOffset s) {
    for (i64 b = std::min(s, byteLen(line)); b > 0; --b)
        if (line[static_cast<size_t>(b - 1)] == ' ' || ideographAt(line, b)) return b;
    return 0;
}

// The script breaks of a stretch of a long line that starts where they are found afresh (see
// breaksFreshFrom), found only as far as the rows wrapped again read: the stretch grows, to a
// space or past an ideograph each time so that its last letters break as they do in the whole
// line.
class BreakWindow {
   public:
    BreakWindow(std::string_view line, ByteOffset begin)
        : line_(line), begin_(begin), end_(begin) {}
    bool operator()(i64 x) {
        if (x >= end_) grow(x);
        return !flags_.empty() && flags_[static_cast<size_t>(x - begin_)] != 0;
    }

   private:
    void grow(i64 x) {
        const i64 want = std::max(x + 1, end_ + (end_ - begin_)) + 1024;
        const i64 q = resetFrom(line_, std::min(want, byteLen(line_)));
        end_ = q < byteLen(line_) && line_[static_cast<size_t>(q)] != ' ' ? q + 3 : q;
        scriptBreaks(line_.substr(static_cast<size_t>(begin_), static_cast<size_t>(end_ - begin_)),
                     flags_);
    }
    std::string_view line_;
    ByteOffset begin_, end_;
    std::vector<char> flags_;
};

// Rows wrapped past an edit before the rest of the line is left for later (see finishTail):
// more than a screen shows below the cursor.
static i64 tailRowsAfterEdit() {
    return std::max<i64>(256, 4 * gH);
}

// The next row start after s in line `line`, -1 after its last row.
template <class BreakAt>
static ByteOffset nextRowStart(std::string_view line, ByteOffset s, i64 width, bool ascii,
                               BreakAt& breakAt) {
    return ascii ? nextAsciiRowStart(line, s, width) : nextCellRowStart(line, s, width, breakAt);
}

static bool lineIsAscii(i64 row) {
    const std::string_view line = lineAt(row);
    if (knownLine.known && knownLine.row == row && knownLine.changes == gLines.changeCount() &&
        knownLine.size == line.size())
        return knownLine.ascii;
    return allAscii(line);
}

// Wraps the rows of the table's unfinished line from where they were left until they meet the
// chain of rows after it (or the line ends): the rows are exact again.
static void finishTail() {
    const i64 row = gVisRows.tailLine();
    if (row < 0) return;
    const i64 t = gVisRows.tailFrom();
    gVisRows.setTail(-1, 0);
    if (row >= lineCount()) return;
    const std::string_view line = lineAt(row);
    const bool ascii = lineIsAscii(row);
    const i64 width = gVisRows.width();
    const VisRowTable::Starts old = gVisRows.extraStarts(row);
    const i64 count = old.count;
    const i64 from = std::clamp<i64>(t, 0, count);
    std::vector<ByteOffset> fresh;
    i64 to = count;
    ByteOffset s = from == 0 ? 0 : old[from - 1];
    BreakWindow breakAt(line, ascii ? 0 : breaksFreshFrom(line, s));
    for (i64 m = from; (s = nextRowStart(line, s, width, ascii, breakAt)) >= 0;) {
        while (m < count && old[m] < s) ++m;
        if (m < count && old[m] == s) {
            to = m;
            break;
        }
        fresh.push_back(s);
    }
    gVisRows.editExtraStarts(row, from, to, fresh, 0);
}

// Wraps line `row` again from a little before the edit until its rows meet the old ones. A
// change that moves every later row (typing at the start of a line of words that fill their
// rows exactly) is wrapped only some way past the edit; the rest waits until it is read.
static void rewrapFromEdit(i64 row, const PendingEdit& e, bool ascii) {
    if (gVisRows.tailLine() != row) finishTail();
    const std::string_view line = lineAt(row);
    const i64 width = gVisRows.width();
    const VisRowTable::Starts old = gVisRows.extraStarts(row);
    const i64 count = old.count;
    const ByteOffset editEnd = e.pos + e.inserted;
    // The last row start the edit cannot have moved is two before the row of `limit`.
    ByteOffset limit = e.pos;
    // A new row start at or after this may meet an old one.
    ByteOffset meetFrom = editEnd;
    if (!ascii) {
        limit = resetBefore(line, e.pos);
        meetFrom = resetFrom(line, editEnd) + 1;
    }
    // Row starts after the first at or before `limit`: it is in row k (0 the first).
    const i64 k = old.countUpTo(limit);
    const i64 from = std::max<i64>(k - 2, 0);  // the first start after 0 wrapped again
    const i64 tail = gVisRows.tailLine() == row ? gVisRows.tailFrom() : count + 1;
    // Wrapping from a row start that may not be exact, the rows are not left unfinished again.
    const bool exactStart = from <= tail;
    const size_t cap = exactStart ? static_cast<size_t>(tailRowsAfterEdit()) : SIZE_MAX;
    const ByteOffset shift = e.inserted - e.removed;
    std::vector<ByteOffset> fresh;
    i64 to = count;
    bool met = false, capped = false;
    ByteOffset s = from == 0 ? 0 : old[from - 1];
    BreakWindow breakAt(line, ascii ? 0 : breaksFreshFrom(line, s));
    for (i64 m = from; (s = nextRowStart(line, s, width, ascii, breakAt)) >= 0;) {
        const ByteOffset was = s - shift;
        if (s >= meetFrom) {
            while (m < count && old[m] < was) ++m;
            if (m < count && old[m] == was) {
                to = m;
                met = true;
                break;
            }
        }
        fresh.push_back(s);
        if (fresh.size() >= cap && s >= meetFrom) {
            // Only one place in the line may be unfinished: the old one is passed first.
            while (m < count && old[m] <= was) ++m;
            if (m >= tail || tail > count) {
                to = m;
                capped = true;
                break;
            }
        }
    }
    const i64 grow = static_cast<i64>(fresh.size()) - (to - from);
    gVisRows.editExtraStarts(row, from, to, fresh, shift);
    if (!exactStart) return;  // the unfinished rows start where they did
    if (capped)
        gVisRows.setTail(row, from + static_cast<i64>(fresh.size()));
    else if (met && to < tail && tail <= count)
        gVisRows.setTail(row, tail + grow);
    else if (gVisRows.tailLine() == row)
        gVisRows.setTail(-1, 0);
}

// Takes the announced edit when it is the change being reported and nothing else changed since.
static bool takeLineEdit(i64 first, i64 endAfter, PendingEdit& e) {
    e = pendingEdit;
    pendingEdit.set = false;
    return e.set && e.row == first && endAfter == first + 1 && first < lineCount() &&
           gLines.changeCount() == e.changesAfter;
}

// Wraps the edited line again from the edit when it is long; false when it is to be wrapped whole.
static bool patchEditedLine(const PendingEdit& e) {
    const std::string_view line = lineAt(e.row);
    const KnownLine was = knownLine;
    knownLine.known = false;
    if (byteLen(line) < kPatchFrom || byteLen(line) <= gVisRows.width() ||
        gVisRows.lineCount() != lineCount())
        return false;
    const bool wasKnown = was.known && was.row == e.row && was.changes == e.changesBefore &&
                          static_cast<i64>(was.size) + e.inserted - e.removed == byteLen(line);
    // A line that had other bytes may have lost them; the walk in cells gives an ASCII line the
    // same rows, so it is only read again when nothing is known of it.
    const bool ascii =
        wasKnown ? was.ascii && allAscii(line.substr(static_cast<size_t>(e.pos),
                                                     static_cast<size_t>(e.inserted)))
                 : allAscii(line);
    knownLine = KnownLine{true, e.row, gLines.changeCount(), line.size(), ascii};
    rewrapFromEdit(e.row, e, ascii);
    return true;
}

void noteVisRowsLineEdit(i64 row, ByteOffset pos, i64 removed, i64 inserted,
                         uint64_t changesBefore) {
    pendingEdit =
        PendingEdit{true, row, pos, removed, inserted, changesBefore, gLines.changeCount()};
}

void noteVisRowsChanged(i64 first, i64 endAfter) {
    PendingEdit edit;
    const bool lineEdit = takeLineEdit(first, endAfter, edit);
    if (!gVisRows.built()) return;
    if (lineEdit) {
        try {
            if (patchEditedLine(edit)) return;
        } catch (const std::bad_alloc&) {
            dropVisRows();
            return;
        }
    }
    const i64 n = lineCount();
    const i64 oldCount = gVisRows.lineCount();
    const i64 oldEnd = endAfter - (n - oldCount);
    const i64 changed = endAfter - first;
    if (first < 0 || endAfter < first || endAfter > n || oldEnd < first || oldEnd > oldCount ||
        (changed > kChunkLines && 2 * changed > n)) {
        dropVisRows();
        return;
    }
    // The lines have changed already: without memory for their rows, the next use wraps them all.
    try {
        gVisRows.replace(first, oldEnd - first, wrapLines(first, endAfter, gVisRows.width()));
    } catch (const std::bad_alloc&) {
        dropVisRows();
    }
}

static void ensureVisRows() {
    buildVisRows(wrapWidth());
}

// The first visual row that may not be exact while a line is unfinished, else the row count.
static i64 exactRowEnd() {
    const i64 row = gVisRows.tailLine();
    return row < 0 ? gVisRows.rowCount() : gVisRows.firstRowOf(row) + gVisRows.tailFrom();
}

i64 visRowCount() {
    ensureVisRows();
    finishTail();
    return gVisRows.rowCount();
}

bool isVisRow(i64 v) {
    ensureVisRows();
    if (v < 0) return false;
    if (gVisRows.tailLine() >= 0 && v < exactRowEnd()) return true;
    return v < visRowCount();
}

VisRow visRowAt(i64 v) {
    ensureVisRows();
    if (gVisRows.tailLine() >= 0 && v >= exactRowEnd()) finishTail();
    const auto [line, j] = gVisRows.lineOfRow(v);
    const auto [start, end] = gVisRows.rowRange(line, j);
    const ByteOffset len = line < lineCount() ? byteLen(lineAt(line)) : 0;
    return VisRow{line, std::min(start, len), end < 0 ? len : std::min(end, len), end < 0};
}

i64 firstVisRowOf(i64 line) {
    ensureVisRows();
    if (line > gVisRows.tailLine()) finishTail();
    return gVisRows.firstRowOf(line);
}

std::vector<ByteOffset> lineRowStarts(i64 line) {
    ensureVisRows();
    if (line == gVisRows.tailLine()) finishTail();
    const i64 rows = gVisRows.rowsOf(line);
    std::vector<ByteOffset> segs;
    segs.reserve(static_cast<size_t>(rows));
    for (i64 j = 0; j < rows; ++j) segs.push_back(gVisRows.rowRange(line, j).first);
    return segs;
}

i64 cursorVisRow() {
    if (lineCount() == 0) return 0;
    const i64 row = std::clamp<i64>(gRow, 0, lineCount() - 1);
    const ByteOffset col = std::clamp<i64>(gCol, 0, byteLen(lineAt(row)));
    ensureVisRows();
    // The row holding col is the count of row starts after the first at or before it; a long
    // line's starts are not copied to find it.
    const i64 j = gVisRows.extraStarts(row).countUpTo(col);
    const i64 tail = gVisRows.tailLine();
    if (tail >= 0 && (row > tail || (row == tail && j >= gVisRows.tailFrom()))) {
        finishTail();
        return cursorVisRow();
    }
    return gVisRows.firstRowOf(row) + j;
}
