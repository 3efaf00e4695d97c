// Undo and redo. The behaviour is that of whole-text snapshots: at the start of every key the
// text is compared with a baseline, and a difference pushes the baseline onto the undo stack.
// The baseline is never held as a second copy of the document: gLines notes every change it
// makes in gLastDoc, as the change that turns the present text back into the baseline, so the
// comparison looks only at what changed and the undo step is that record itself.
//
// Each stack entry is a LineDelta relative to the text above it: the top of either stack turns
// the baseline into that entry's text, every other entry turns the entry above it into its own.
#include "document/undo.h"

#include <algorithm>
#include <utility>

#include "document/buffer.h"

static constexpr size_t kMaxUndo = 200;

static i64 size(const std::vector<Line>& lines) {
    return static_cast<i64>(lines.size());
}

// Trims the lines at both ends that a line delta would put back unchanged in the present text
// (the lines of gLines it replaces), first from the front, then from the back.
static void trimLines(LineDelta& d) {
    const i64 n = lineCount();
    d.lo = std::clamp<i64>(d.lo, 0, n);
    d.refCount = std::clamp<i64>(d.refCount, 0, n - d.lo);
    i64 front = 0;
    while (front < size(d.lines) && front < d.refCount &&
           d.lines[static_cast<size_t>(front)].view() == docLine(d.lo + front))
        ++front;
    i64 back = 0;
    while (back < size(d.lines) - front && back < d.refCount - front &&
           d.lines[static_cast<size_t>(size(d.lines) - 1 - back)].view() ==
               docLine(d.lo + d.refCount - 1 - back))
        ++back;
    d.lines.erase(d.lines.end() - back, d.lines.end());
    d.lines.erase(d.lines.begin(), d.lines.begin() + front);
    d.lo += front;
    d.refCount -= front + back;
}

// Trims the bytes at both ends of a one-line byte delta that match the present line.
static void trimBytes(LineDelta& d) {
    const std::string_view line = docLine(d.lo);
    std::string_view now =
        line.substr(static_cast<size_t>(d.byteLo), static_cast<size_t>(d.byteLen));
    const std::string_view was = d.bytes;
    size_t front = 0;
    while (front < now.size() && front < was.size() && now[front] == was[front]) ++front;
    size_t back = 0;
    while (back < now.size() - front && back < was.size() - front &&
           now[now.size() - 1 - back] == was[was.size() - 1 - back])
        ++back;
    d.byteLo += static_cast<i64>(front);
    d.byteLen -= static_cast<i64>(front + back);
    d.bytes = d.bytes.substr(front, was.size() - front - back);
    if (d.byteLen == 0 && d.bytes.empty()) d = LineDelta{};
}

// The change that turns the present text into the baseline, emptied: the baseline becomes the
// present text. Empty when they are equal line for line.
static LineDelta takeBaselineChange() {
    LineDelta d = std::move(gLastDoc);
    gLastDoc = LineDelta{};
    if (d.inLine) {
        if (d.lo < 0 || d.lo >= lineCount()) return {};
        trimBytes(d);
    } else if (!isEmptyChange(d)) {
        trimLines(d);
    }
    return d;
}

// No lines and one empty line are the same text, "", though not the same lines.
static bool sameText(const LineDelta& d) {
    const bool toNoLines =
        d.refCount == lineCount() && d.lines.empty() && lineCount() == 1 && docLine(0).empty();
    const bool fromNoLines = lineCount() == 0 && d.lines.size() == 1 && d.lines[0].empty();
    return !d.inLine && (toNoLines || fromNoLines);
}

// A byte delta as a line delta; `neighbour` is the line of the text it is relative to.
static void toLineForm(LineDelta& d, std::string_view neighbour) {
    if (!d.inLine) return;
    const size_t byteLo = std::min(static_cast<size_t>(d.byteLo), neighbour.size());
    const size_t byteHi =
        static_cast<size_t>(std::min<i64>(d.byteLo + d.byteLen, byteLen(neighbour)));
    Line line({neighbour.substr(0, byteLo), d.bytes, neighbour.substr(byteHi)});
    d.lines.clear();
    d.lines.push_back(std::move(line));
    d.refCount = 1;
    d.inLine = false;
    std::string().swap(d.bytes);
}

// A one-line change is kept as the bytes that differ from the present line (see LineDelta).
static void compact(LineDelta& d) {
    if (d.inLine || d.refCount != 1 || d.lines.size() != 1) return;
    if (d.lo < 0 || d.lo >= lineCount()) return;
    const std::string_view now = docLine(d.lo);
    const std::string_view was = d.lines[0].view();
    const size_t most = std::min(now.size(), was.size());
    size_t p = 0;
    while (p < most && now[p] == was[p]) ++p;
    size_t q = 0;
    while (q < most - p && now[now.size() - 1 - q] == was[was.size() - 1 - q]) ++q;
    LineDelta bytes;
    bytes.inLine = true;
    bytes.lo = d.lo;
    bytes.byteLo = static_cast<i64>(p);
    bytes.byteLen = static_cast<i64>(now.size() - p - q);
    bytes.bytes.assign(was.substr(p, was.size() - p - q));
    d = std::move(bytes);
}

// `first` followed by `second`, as one delta relative to the present text: `first` turns the
// present text X into Y, `second` turns Y into Z; the result turns X into Z. The lines of Y that
// `first` does not hold are lines of X.
static LineDelta compose(LineDelta first, LineDelta second) {
    if (isEmptyChange(first)) return second;
    if (first.inLine) toLineForm(first, docLine(first.lo));
    if (isEmptyChange(second)) return first;
    const i64 added = size(first.lines);
    auto inFirst = [&](i64 j) { return j >= first.lo && j < first.lo + added; };
    auto lineOfX = [&](i64 j) -> const Line& {
        static const Line kNone;
        const i64 x = j < first.lo ? j : j - added + first.refCount;
        return x >= 0 && x < lineCount() ? gLines.line(static_cast<size_t>(x)) : kNone;
    };
    if (second.inLine) {
        toLineForm(second, inFirst(second.lo)
                               ? first.lines[static_cast<size_t>(second.lo - first.lo)].view()
                               : lineOfX(second.lo).view());
    }
    const i64 s = std::min(first.lo, second.lo);
    const i64 e = std::max(first.lo + added, second.lo + second.refCount);
    LineDelta out;
    out.lo = s;
    out.refCount = (e - s) - added + first.refCount;
    out.lines.reserve(static_cast<size_t>((second.lo - s) + size(second.lines) +
                                          (e - second.lo - second.refCount)));
    // Each line of Y is taken once: those `first` holds are moved, those of X copied.
    auto take = [&](i64 j) {
        if (inFirst(j)) {
            out.lines.push_back(std::move(first.lines[static_cast<size_t>(j - first.lo)]));
        } else {
            out.lines.push_back(lineOfX(j));
        }
    };
    for (i64 j = s; j < second.lo; ++j) take(j);
    for (Line& line : second.lines) out.lines.push_back(std::move(line));
    for (i64 j = second.lo + second.refCount; j < e; ++j) take(j);
    trimLines(out);
    return out;
}

// Applies d to the document and returns the delta that undoes it. The hard-return flags follow
// the lines: the lines d rewrites are soft but for the last, whose end is the one the old range
// ended with. Not noted as a change: the callers keep the stacks in step themselves.
static LineDelta applyToDocument(LineDelta d) {
    struct Unrecorded {
        Unrecorded() { gLines.recordChangesIn(nullptr); }
        ~Unrecorded() { gLines.recordChangesIn(&gLastDoc); }
    } unrecorded;
    LineDelta back;
    if (d.inLine) {
        const i64 row = std::clamp<i64>(d.lo, 0, std::max<i64>(lineCount() - 1, 0));
        back.inLine = true;
        back.lo = row;
        back.byteLo = d.byteLo;
        back.byteLen = static_cast<i64>(d.bytes.size());
        gLines.replaceBytes(static_cast<size_t>(row), static_cast<size_t>(d.byteLo),
                            static_cast<size_t>(d.byteLen), d.bytes, &back.bytes);
        noteLinesChanged(row, row + 1);
    } else {
        const i64 lo = std::clamp<i64>(d.lo, 0, lineCount());
        const i64 oldCount = std::clamp<i64>(d.refCount, 0, lineCount() - lo);
        const i64 newCount = size(d.lines);
        back.lo = lo;
        back.refCount = newCount;
        gLines.replaceLines(static_cast<size_t>(lo), static_cast<size_t>(oldCount),
                            std::move(d.lines), &back.lines);
        hardReplaceAt(lo, oldCount, newCount);
        noteLinesChanged(lo, lo + newCount);
    }
    return back;
}

// The tops of both stacks, relative to the old baseline, made relative to the present text,
// which becomes the baseline; `change` turns the present text into the old baseline.
static void moveBaseline(const LineDelta& change) {
    if (isEmptyChange(change)) return;
    if (!gUndoDoc.empty()) gUndoDoc.back() = compose(change, std::move(gUndoDoc.back()));
    if (!gRedoDoc.empty()) gRedoDoc.back() = compose(change, std::move(gRedoDoc.back()));
    if (!gUndoDoc.empty()) compact(gUndoDoc.back());
    if (!gRedoDoc.empty()) compact(gRedoDoc.back());
}

static void pushUndoState(LineDelta text, i64 row, i64 col) {
    gUndoDoc.push_back(std::move(text));
    gUndoRow.push_back(row);
    gUndoCol.push_back(col);
    if (gUndoDoc.size() > kMaxUndo) {
        // The oldest entry is relative to the one above it; nothing refers to it. Once the
        // history is full this happens on every key, hence a deque for the texts.
        gUndoDoc.erase(gUndoDoc.begin());
        gUndoRow.erase(gUndoRow.begin());
        gUndoCol.erase(gUndoCol.begin());
    }
}

void reconcileUndo() {
    LineDelta change = takeBaselineChange();
    if (sameText(change)) {
        moveBaseline(change);
    } else if (!isEmptyChange(change)) {
        // The previous top was relative to the old baseline, which is exactly the text this new
        // entry holds: the chain stays intact.
        compact(change);
        pushUndoState(std::move(change), gLastRow, gLastCol);
        gRedoDoc.clear();
        gRedoRow.clear();
        gRedoCol.clear();
    }
    gLastRow = gRow;
    gLastCol = gCol;
}

void syncUndoBaseline() {
    moveBaseline(takeBaselineChange());
    gLastRow = gRow;
    gLastCol = gCol;
}

void clearUndoHistory() {
    gUndoDoc.clear();
    gUndoRow.clear();
    gUndoCol.clear();
    gRedoDoc.clear();
    gRedoRow.clear();
    gRedoCol.clear();
    gLastDoc = LineDelta{};
    gLastRow = gRow;
    gLastCol = gCol;
}

// Takes the top entry of `from` (relative to the baseline) and makes it the document, after
// pushing the present text onto `to`.
static void swapWithTop(std::deque<LineDelta>& from, std::vector<i64>& fromRow,
                        std::vector<i64>& fromCol, std::deque<LineDelta>& to,
                        std::vector<i64>& toRow, std::vector<i64>& toCol, bool capTo) {
    // A change not recorded yet (Undo chosen with the mouse right after typing): the present
    // text goes onto `to`, and the entry below it there must then be relative to that text.
    LineDelta present = takeBaselineChange();
    if (!isEmptyChange(present) && !to.empty()) to.back() = compose(present, std::move(to.back()));
    LineDelta toPresent;
    if (!isEmptyChange(present)) toPresent = applyToDocument(std::move(present));

    LineDelta target = std::move(from.back());
    const i64 row = fromRow.back(), col = fromCol.back();
    from.pop_back();
    fromRow.pop_back();
    fromCol.pop_back();
    LineDelta toBaseline = applyToDocument(std::move(target));
    LineDelta entry = isEmptyChange(toPresent)
                          ? std::move(toBaseline)
                          : compose(std::move(toBaseline), std::move(toPresent));
    compact(entry);
    if (capTo) {
        pushUndoState(std::move(entry), gRow, gCol);
    } else {
        to.push_back(std::move(entry));
        toRow.push_back(gRow);
        toCol.push_back(gCol);
    }

    gRow = row;
    gCol = col;
    ensureHardLen();
    clampCursor();
    syncUndoBaseline();
    gModified = true;
}

void doUndo() {
    if (gUndoDoc.empty()) {
        gMessage = "Nothing to undo";
        return;
    }
    swapWithTop(gUndoDoc, gUndoRow, gUndoCol, gRedoDoc, gRedoRow, gRedoCol, false);
    gMessage = "Undid last change";
}

void doRedo() {
    if (gRedoDoc.empty()) {
        gMessage = "Nothing to redo";
        return;
    }
    swapWithTop(gRedoDoc, gRedoRow, gRedoCol, gUndoDoc, gUndoRow, gUndoCol, true);
    gMessage = "Redid change";
}

i64 undoDepth() {
    return static_cast<i64>(gUndoDoc.size());
}
i64 redoDepth() {
    return static_cast<i64>(gRedoDoc.size());
}
