// Undo and redo. The behaviour is that of whole-text snapshots: at the start of every key the
// text is compared with a baseline, and a difference pushes the baseline onto the undo stack.
// To keep that cheap on big documents, every change to the lines reports the range it touched,
// and the stacks hold only the lines in which each text differs from its neighbour.
#include "document/undo.h"

#include <algorithm>
#include <utility>

#include "document/buffer.h"

static constexpr size_t kMaxUndo = 200;

using Lines = std::vector<std::string>;

// The empty list stands for the text "", which is one empty line.
static const Lines& normalised(const Lines& lines) {
    static const Lines kOneEmptyLine{std::string()};
    return lines.empty() ? kOneEmptyLine : lines;
}

static i64 size(const Lines& lines) {
    return static_cast<i64>(lines.size());
}

// The change that turns the baseline into the present text, trimmed to the lines that really
// differ; refCount counts baseline lines, `lines` holds the present ones.
static LineDelta diffFromBase() {
    LineDelta d;
    if (!gDocDirty) return d;
    const Lines& cur = normalised(gLines);
    if (gLastDoc.empty()) gLastDoc.assign(normalised(Lines{}));
    const LineStore& base = gLastDoc;
    const i64 n = size(cur), nb = static_cast<i64>(base.size());
    i64 lo = std::clamp<i64>(gDirtyLo, 0, std::min(n, nb));
    i64 tail = std::clamp<i64>(gDirtyTail, 0, std::min(n, nb) - lo);
    while (lo < n - tail && lo < nb - tail && cur[lo] == base[static_cast<size_t>(lo)]) ++lo;
    while (n - tail > lo && nb - tail > lo &&
           cur[n - tail - 1] == base[static_cast<size_t>(nb - tail - 1)])
        ++tail;
    d.lo = lo;
    d.refCount = nb - tail - lo;
    d.lines.assign(cur.begin() + lo, cur.begin() + (n - tail));
    return d;
}

static bool isEmptyChange(const LineDelta& d) {
    return d.refCount == 0 && d.lines.empty();
}

// Applies d to `ref` in place: lines [lo, lo + refCount) become d.lines.
static void applyDelta(Lines& ref, const LineDelta& d) {
    const i64 lo = std::clamp<i64>(d.lo, 0, size(ref));
    const i64 hi = std::clamp<i64>(d.lo + d.refCount, lo, size(ref));
    const i64 common = std::min<i64>(hi - lo, size(d.lines));
    std::copy(d.lines.begin(), d.lines.begin() + common, ref.begin() + lo);
    if (hi - lo > common) {
        ref.erase(ref.begin() + lo + common, ref.begin() + hi);
    } else if (size(d.lines) > common) {
        ref.insert(ref.begin() + hi, d.lines.begin() + common, d.lines.end());
    }
}

// Applies d to the document, the hard-return flags following the lines: the lines d rewrites
// are soft but for the last, whose end is the one the old range ended with.
static void applyToDocument(const LineDelta& d) {
    const i64 lo = std::clamp<i64>(d.lo, 0, size(gLines));
    const i64 oldCount = std::clamp<i64>(d.lo + d.refCount, lo, size(gLines)) - lo;
    applyDelta(gLines, d);
    hardReplaceAt(lo, oldCount, size(d.lines));
    noteLinesChanged(lo, lo + size(d.lines));
}

// The baseline becomes base + change.
static void applyToBase(const LineDelta& d) {
    gLastDoc.replace(static_cast<size_t>(d.lo), static_cast<size_t>(d.refCount), d.lines);
}
static void applyToBase(LineDelta&& d) {
    gLastDoc.replace(static_cast<size_t>(d.lo), static_cast<size_t>(d.refCount),
                     std::move(d.lines));
}

// Line i of the text made by applying `change` to `base`.
static const std::string& changedLine(const LineStore& base, const LineDelta& change, i64 i) {
    if (i < change.lo) return base[static_cast<size_t>(i)];
    const i64 added = size(change.lines);
    if (i < change.lo + added) return change.lines[static_cast<size_t>(i - change.lo)];
    return base[static_cast<size_t>(i - added + change.refCount)];
}

// The byte form of a change of line `lo` from `ref` (the neighbouring text's line) to `mine`.
static LineDelta byteChange(i64 lo, const std::string& ref, const std::string& mine) {
    LineDelta d;
    d.lo = lo;
    d.refCount = 1;
    const size_t most = std::min(ref.size(), mine.size());
    size_t p = 0;
    while (p < most && ref[p] == mine[p]) ++p;
    size_t q = 0;
    while (q < most - p && ref[ref.size() - 1 - q] == mine[mine.size() - 1 - q]) ++q;
    d.byteLo = static_cast<i64>(p);
    d.byteLen = static_cast<i64>(ref.size() - p - q);
    d.bytes = mine.substr(p, mine.size() - p - q);
    d.inLine = true;
    return d;
}

// Turns a stored one-line change into its byte form (see LineDelta).
static void compact(LineDelta& d, const LineStore& base) {
    if (d.inLine || d.refCount != 1 || d.lines.size() != 1) return;
    d = byteChange(d.lo, base[static_cast<size_t>(d.lo)], d.lines[0]);
}

// Back to whole lines, relative to the same base, before an entry is used.
static void materialize(LineDelta& d, const LineStore& base) {
    if (!d.inLine) return;
    std::string line = base[static_cast<size_t>(d.lo)];
    line.replace(static_cast<size_t>(d.byteLo), static_cast<size_t>(d.byteLen), d.bytes);
    d.lines.assign(1, std::move(line));
    d.inLine = false;
    std::string().swap(d.bytes);
}

// Re-expresses t, stored relative to `base`, relative to the text that `change` makes of base.
static LineDelta reverseOf(const LineStore& base, const LineDelta& change);

static void rebase(LineDelta& t, const LineStore& base, const LineDelta& change) {
    if (isEmptyChange(change)) return;
    materialize(t, base);
    // t is the base itself: relative to the new text it is simply the change undone. (Taking
    // the union below would span every line between the two ranges.)
    if (isEmptyChange(t)) {
        t = reverseOf(base, change);
        return;
    }
    const i64 a = std::min(t.lo, change.lo);
    const i64 b = std::max(t.lo + t.refCount, change.lo + change.refCount);
    Lines slice = base.slice(static_cast<size_t>(a), static_cast<size_t>(t.lo));
    for (std::string& line : t.lines) slice.push_back(std::move(line));
    Lines after = base.slice(static_cast<size_t>(t.lo + t.refCount), static_cast<size_t>(b));
    slice.insert(slice.end(), std::make_move_iterator(after.begin()),
                 std::make_move_iterator(after.end()));

    i64 lo = a;
    i64 refCount = (b - a) + size(change.lines) - change.refCount;
    size_t from = 0, to = slice.size();
    while (from < to && refCount > 0 && slice[from] == changedLine(base, change, lo)) {
        ++from;
        ++lo;
        --refCount;
    }
    while (to > from && refCount > 0 &&
           slice[to - 1] == changedLine(base, change, lo + refCount - 1)) {
        --to;
        --refCount;
    }
    t.lo = lo;
    t.refCount = refCount;
    t.lines.assign(std::make_move_iterator(slice.begin() + static_cast<i64>(from)),
                   std::make_move_iterator(slice.begin() + static_cast<i64>(to)));
}

// The baseline becomes base + change; the tops of both stacks, stored relative to the old
// baseline, follow it.
static void moveBaseline(const LineDelta& change) {
    if (!gUndoDoc.empty()) rebase(gUndoDoc.back(), gLastDoc, change);
    if (!gRedoDoc.empty()) rebase(gRedoDoc.back(), gLastDoc, change);
    applyToBase(change);
    if (!gUndoDoc.empty()) compact(gUndoDoc.back(), gLastDoc);
    if (!gRedoDoc.empty()) compact(gRedoDoc.back(), gLastDoc);
}

// The reverse of `change`: turns base + change back into base.
static LineDelta reverseOf(const LineStore& base, const LineDelta& change) {
    LineDelta r;
    r.lo = change.lo;
    r.refCount = size(change.lines);
    r.lines = base.slice(static_cast<size_t>(change.lo),
                         static_cast<size_t>(change.lo + change.refCount));
    return r;
}

static void pushUndoState(LineDelta text, i64 row, i64 col) {
    gUndoDoc.push_back(std::move(text));
    gUndoRow.push_back(row);
    gUndoCol.push_back(col);
    if (gUndoDoc.size() > kMaxUndo) {
        // The oldest entry is relative to the one above it; nothing refers to it.
        gUndoDoc.erase(gUndoDoc.begin());
        gUndoRow.erase(gUndoRow.begin());
        gUndoCol.erase(gUndoCol.begin());
    }
}

static void markClean() {
    gDocDirty = false;
    gDirtyLo = 0;
    gDirtyTail = 0;
}

void reconcileUndo() {
    LineDelta change = diffFromBase();
    if (!isEmptyChange(change)) {
        // A one-line change is stored as the bytes that differ, without copying the old line.
        LineDelta old =
            change.refCount == 1 && change.lines.size() == 1
                ? byteChange(change.lo, change.lines[0], gLastDoc[static_cast<size_t>(change.lo)])
                : reverseOf(gLastDoc, change);
        applyToBase(std::move(change));
        // The previous top was relative to the old baseline, which is exactly the text this
        // new entry holds: the chain stays intact.
        pushUndoState(std::move(old), gLastRow, gLastCol);
        gRedoDoc.clear();
        gRedoRow.clear();
        gRedoCol.clear();
    }
    markClean();
    gLastRow = gRow;
    gLastCol = gCol;
}

void syncUndoBaseline() {
    moveBaseline(diffFromBase());
    if (gLines.empty() || gLastDoc.empty()) gLastDoc.assign(normalised(gLines));
    markClean();
    gLastRow = gRow;
    gLastCol = gCol;
}

// Takes the top entry of `from` (relative to the baseline) and makes it the document, after
// pushing the present text onto `to` (also relative to the baseline).
static void swapWithTop(std::vector<LineDelta>& from, std::vector<i64>& fromRow,
                        std::vector<i64>& fromCol, std::vector<LineDelta>& to,
                        std::vector<i64>& toRow, std::vector<i64>& toCol, bool capTo) {
    LineDelta present = diffFromBase();
    if (!to.empty()) rebase(to.back(), gLastDoc, present);
    const LineDelta revertPresent = reverseOf(gLastDoc, present);
    if (capTo) {
        pushUndoState(std::move(present), gRow, gCol);
    } else {
        to.push_back(std::move(present));
        toRow.push_back(gRow);
        toCol.push_back(gCol);
    }

    LineDelta target = std::move(from.back());
    materialize(target, gLastDoc);
    const i64 row = fromRow.back(), col = fromCol.back();
    from.pop_back();
    fromRow.pop_back();
    fromCol.pop_back();

    // The document goes back to the baseline, then becomes the target text.
    if (gLines.empty()) gLines.emplace_back();
    applyToDocument(revertPresent);
    applyToDocument(target);

    gRow = row;
    gCol = col;
    ensureHardLen();
    clampCursor();

    // The entry just pushed is relative to the old baseline; the new baseline is the target.
    rebase(to.back(), gLastDoc, target);
    applyToBase(target);
    compact(to.back(), gLastDoc);
    markClean();
    gLastRow = gRow;
    gLastCol = gCol;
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
