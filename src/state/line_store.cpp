// The line store and its change record. The record is the text as it was, kept as a difference
// from the text as it is: before each change it is widened to cover what the change replaces,
// taking the lines the change removes (no copy), a copy of lines it rewrites in place (a share
// of a borrowed line's block), or only the bytes an edit inside a line removes. Each change
// prepares everything it allocates before the lines move, so running out of memory leaves both
// the lines and the record as they were.
#include "state/line_store.h"

#include <algorithm>
#include <ostream>
#include <utility>

// --- Reading --------------------------------------------------------------------------------

std::vector<std::string> LineStore::toVector() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::string_view line : *this) out.emplace_back(line);
    return out;
}

bool operator==(const LineStore& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

std::ostream& operator<<(std::ostream& out, const LineRef& line) {
    return out << line.view();
}

// --- The change record ----------------------------------------------------------------------

// The line a one-line byte record stands for: the present line with its changed bytes put back.
static Line formerLine(const LineDelta& record, std::string_view present) {
    return Line({present.substr(0, static_cast<size_t>(record.byteLo)), record.bytes,
                 present.substr(static_cast<size_t>(record.byteLo + record.byteLen))});
}

namespace {
// A line record widened to cover present lines [lo, hi), prepared before the change: the lines of
// that range the record does not hold yet and the change does not take out, copied in order.
struct Widening {
    i64 lo = 0;
    i64 hi = 0;
    std::vector<Line> copies;
    Line former;  // a byte record's line made whole
    // The record's lines grow at their end (changes moving forward through the text, as a
    // replace-all makes them) in place; otherwise they are rebuilt into `rebuilt`.
    bool inPlace = false;
    std::vector<Line> rebuilt;
};
}  // namespace

// Prepares widening `record` over present lines [p, end), of which [p, p + taken) are about to be
// taken out of `lines`. Makes all the room the widening needs.
static Widening prepareWidening(LineDelta& record, const ChunkedList<Line>& lines, i64 p, i64 taken,
                                i64 end) {
    Widening w;
    const bool have = !isEmptyChange(record);
    const i64 rLo = record.lo;
    const i64 rHi = record.lo + (record.inLine ? 1 : record.refCount);
    if (record.inLine) w.former = formerLine(record, lines[static_cast<size_t>(record.lo)].view());
    w.lo = have ? std::min(rLo, p) : p;
    w.hi = have ? std::max(rHi, end) : end;
    auto copyRange = [&](i64 from, i64 to) {
        for (i64 i = from; i < to; ++i)
            if (i < p || i >= p + taken) w.copies.push_back(lines[static_cast<size_t>(i)]);
    };
    if (have) {
        copyRange(w.lo, rLo);
        copyRange(rHi, w.hi);
    } else {
        copyRange(w.lo, w.hi);
    }
    const size_t held = !have ? 0 : record.inLine ? 1 : record.lines.size();
    const size_t total = w.copies.size() + static_cast<size_t>(taken) + held;
    w.inPlace = have && !record.inLine && w.lo == rLo;
    if (w.inPlace) {
        if (record.lines.capacity() < total)
            record.lines.reserve(std::max(total, record.lines.capacity() * 2));
    } else {
        w.rebuilt.reserve(total);
    }
    return w;
}

// Widens the record, once lines [p, p + taken) were replaced by `added` lines and the ones taken
// out are in `removed`. Moves only: it cannot fail.
static void finishWidening(Widening& w, LineDelta& record, std::vector<Line>& removed, i64 p,
                           i64 taken, i64 added) {
    const bool have = !isEmptyChange(record);
    const i64 rLo = record.lo;
    const i64 rHi = record.lo + (record.inLine ? 1 : record.refCount);
    std::vector<Line>& out = w.inPlace ? record.lines : w.rebuilt;
    auto copy = w.copies.begin();
    for (i64 i = w.inPlace ? rHi : w.lo;; ++i) {
        if (have && !w.inPlace && i == rLo) {
            if (record.inLine) {
                out.push_back(std::move(w.former));
            } else {
                for (Line& line : record.lines) out.push_back(std::move(line));
            }
        }
        if (i >= w.hi) break;
        if (have && i >= rLo && i < rHi) continue;
        if (i >= p && i < p + taken) {
            out.push_back(std::move(removed[static_cast<size_t>(i - p)]));
        } else {
            out.push_back(std::move(*copy++));
        }
    }
    if (!w.inPlace) {
        record = LineDelta{};
        record.lines = std::move(w.rebuilt);
    }
    record.lo = w.lo;
    record.refCount = (w.hi - w.lo) - taken + added;
}

void LineStore::replaceLines(size_t lo, size_t count, std::vector<Line>&& lines,
                             std::vector<Line>* removed) {
    lo = std::min(lo, size());
    count = std::min(count, size() - lo);
    ++changes_;
    if (record_ == nullptr) {
        lines_.replace(lo, count, std::move(lines), removed);
        return;
    }
    if (count == 0 && lines.empty()) return;
    const i64 p = static_cast<i64>(lo), taken = static_cast<i64>(count);
    const i64 added = static_cast<i64>(lines.size());
    Widening w = prepareWidening(*record_, lines_, p, taken, p + taken);
    std::vector<Line> gone;
    lines_.replace(lo, count, std::move(lines), &gone);
    if (removed != nullptr) *removed = gone;
    finishWidening(w, *record_, gone, p, taken, added);
}

void LineStore::assignText(TextBytes&& text) {
    ChunkedList<Line> fresh;
    text.cutLines([&](Line&& line) { fresh.push_back(std::move(line)); });
    ++changes_;
    if (record_ == nullptr) {
        lines_ = std::move(fresh);
        return;
    }
    const i64 taken = static_cast<i64>(size());
    Widening w = prepareWidening(*record_, lines_, 0, taken, taken);
    std::vector<Line> gone;
    gone.reserve(size());
    lines_.moveAllTo(gone);
    lines_ = std::move(fresh);
    finishWidening(w, *record_, gone, 0, taken, static_cast<i64>(size()));
}

void LineStore::replaceBytes(size_t row, size_t pos, size_t count, std::string_view bytes,
                             std::string* removed) {
    if (row >= size()) return;
    Line& line = lines_[row];
    const std::string_view present = line.view();
    pos = std::min(pos, present.size());
    count = std::min(count, present.size() - pos);
    if (removed != nullptr) removed->assign(present.substr(pos, count));
    if (count == 0 && bytes.empty()) return;
    ++changes_;
    if (record_ == nullptr) {
        line.replace(pos, count, bytes);
        return;
    }
    LineDelta& record = *record_;
    const i64 r = static_cast<i64>(row);
    if (!record.inLine && r >= record.lo && r < record.lo + record.refCount) {
        line.replace(pos, count, bytes);  // the record holds this line as it was already
        return;
    }
    const i64 posAt = static_cast<i64>(pos), endAt = static_cast<i64>(pos + count);
    const i64 grown = static_cast<i64>(bytes.size()) - static_cast<i64>(count);
    if (isEmptyChange(record) && !line.borrowed()) {
        // An owned line keeps only the bytes the edit takes out.
        LineDelta next;
        next.inLine = true;
        next.lo = r;
        next.byteLo = posAt;
        next.byteLen = static_cast<i64>(bytes.size());
        next.bytes.assign(present.substr(pos, count));
        line.replace(pos, count, bytes);
        record = std::move(next);
        return;
    }
    if (record.inLine && record.lo == r) {
        // The changed window grows to take in the edit; the bytes it gains are still as they were.
        const i64 wLo = record.byteLo, wHi = record.byteLo + record.byteLen;
        const i64 nLo = std::min(wLo, posAt), nHi = std::max(wHi, endAt);
        std::string was;
        was.reserve(static_cast<size_t>((wLo - nLo) + (nHi - wHi)) + record.bytes.size());
        was.append(present.substr(static_cast<size_t>(nLo), static_cast<size_t>(wLo - nLo)));
        was += record.bytes;
        was.append(present.substr(static_cast<size_t>(wHi), static_cast<size_t>(nHi - wHi)));
        line.replace(pos, count, bytes);
        record.byteLo = nLo;
        record.byteLen = (nHi - nLo) + grown;
        record.bytes = std::move(was);
        return;
    }
    // A borrowed line is kept whole, as a share of its block; so is a line beside other changes.
    Widening w = prepareWidening(record, lines_, r, 0, r + 1);
    line.replace(pos, count, bytes);
    std::vector<Line> none;
    finishWidening(w, record, none, r, 0, 0);
}

// --- Conveniences ---------------------------------------------------------------------------

static std::vector<Line> ownedLines(auto first, auto last) {
    std::vector<Line> lines;
    lines.reserve(static_cast<size_t>(std::distance(first, last)));
    for (; first != last; ++first) lines.emplace_back(std::string_view(*first));
    return lines;
}

LineStore& LineStore::operator=(const std::vector<std::string>& lines) {
    replaceLines(0, size(), ownedLines(lines.begin(), lines.end()));
    return *this;
}

LineStore& LineStore::operator=(std::initializer_list<std::string_view> lines) {
    replaceLines(0, size(), ownedLines(lines.begin(), lines.end()));
    return *this;
}

void LineStore::insert(size_t at, std::string_view line) {
    std::vector<Line> one;
    one.emplace_back(line);
    replaceLines(at, 0, std::move(one));
}

LineStore::const_iterator LineStore::insert(const_iterator pos, std::string_view line) {
    insert(pos.index(), line);
    return {this, pos.index()};
}

void LineStore::erase(size_t at, size_t count) {
    replaceLines(at, count, {});
}

void LineStore::resize(size_t n) {
    if (n < size()) {
        erase(n, size() - n);
    } else if (n > size()) {
        replaceLines(size(), 0, std::vector<Line>(n - size()));
    }
}

// --- LineRef --------------------------------------------------------------------------------

std::string_view LineRef::view() const {
    return std::as_const(*store_)[row_];
}

const LineRef& LineRef::operator=(std::string_view bytes) const {
    store_->replaceBytes(row_, 0, size(), bytes);
    return *this;
}

const LineRef& LineRef::operator+=(std::string_view bytes) const {
    store_->replaceBytes(row_, size(), 0, bytes);
    return *this;
}

void LineRef::insert(size_t pos, std::string_view bytes) const {
    store_->replaceBytes(row_, pos, 0, bytes);
}

void LineRef::pop_back() const {
    if (!empty()) store_->replaceBytes(row_, size() - 1, 1, {});
}
