// Cursor movement and scrolling. Nothing here changes the text. Keyboard macros replay keys
// without the redraw's cursor repair in between, so every move first brings a stray cursor row
// back into the document.
#include "document/movement.h"

#include <algorithm>
#include <string>

#include "document/buffer.h"
#include "document/vis_rows.h"
#include "platform/numbers.h"

static constexpr i64 kMarkerCount = 10;

static void clampRow() {
    if (!gLines.empty()) gRow = std::clamp<i64>(gRow, 0, lastRow());
}

// The cursor line, with gRow first held inside the document; "" for a document of no lines.
static std::string_view rowLine() {
    if (gLines.empty()) return {};
    clampRow();
    return gLines[static_cast<size_t>(gRow)];
}

void bringColumnOntoLine() {
    std::string_view line = rowLine();
    gCol = snapToRune(line, std::min(gCol, byteLen(line)));
}

i64 textRowCount() {
    return std::max<i64>(gH - 4, 1);
}

static void moveRowsBy(i64 delta) {
    if (gLines.empty()) return;
    clampRow();
    gRow = std::clamp<i64>(gRow + delta, 0, lastRow());
    bringColumnOntoLine();
}

// --- Characters, lines, words, pages --------------------------------------------------------

void moveLeft() {
    std::string_view line = rowLine();
    if (gCol >= 1) {
        gCol = prevRuneStart(line, gCol);
    } else if (gRow >= 1) {
        --gRow;
        gCol = byteLen(rowLine());
    }
}

void moveRight() {
    std::string_view line = rowLine();
    if (gCol < byteLen(line)) {
        gCol = nextRuneStart(line, std::max<i64>(gCol, 0));
    } else if (gRow < lastRow()) {
        ++gRow;
        gCol = 0;
    }
}

// --- Soft wrap: moving over visual rows -------------------------------------------------------

// The byte `k` characters into row i of a line with row starts `segs`. A row's end is where the
// line's next row starts, and a cursor there shows on that next row; so a move aimed at any row
// but the line's last stops on that row's last character instead.
static ByteOffset byteOnRow(std::string_view line, const std::vector<ByteOffset>& segs, size_t i,
                            CharColumn k) {
    const bool last = i + 1 >= segs.size();
    const ByteOffset end = last ? byteLen(line) : segs[i + 1];
    const ByteOffset p = byteAtCol(line, segs[i], end, k);
    return !last && p >= end ? prevRuneStart(line, end) : p;
}

// The cursor line's row starts and the index of the row holding the cursor (its column brought
// onto the line first).
static std::vector<ByteOffset> cursorRows(std::string_view line, size_t& i) {
    gCol = snapToRune(line, std::clamp<i64>(gCol, 0, byteLen(line)));
    std::vector<ByteOffset> segs = lineRowStarts(gRow);
    i = static_cast<size_t>(segIndexOf(segs, gCol));
    return segs;
}

static void softMoveUp() {
    const std::string_view line = rowLine();
    size_t i = 0;
    const std::vector<ByteOffset> segs = cursorRows(line, i);
    const CharColumn k = colWithin(line, segs[i], gCol);
    if (i > 0) {
        gCol = byteOnRow(line, segs, i - 1, k);
    } else if (gRow >= 1) {
        --gRow;
        const std::string_view above = rowLine();
        const std::vector<ByteOffset> aboveSegs = lineRowStarts(gRow);
        gCol = byteOnRow(above, aboveSegs, aboveSegs.size() - 1, k);
    }
}

static void softMoveDown() {
    const std::string_view line = rowLine();
    size_t i = 0;
    const std::vector<ByteOffset> segs = cursorRows(line, i);
    const CharColumn k = colWithin(line, segs[i], gCol);
    if (i + 1 < segs.size()) {
        gCol = byteOnRow(line, segs, i + 1, k);
    } else if (gRow < lastRow()) {
        ++gRow;
        gCol = byteOnRow(rowLine(), lineRowStarts(gRow), 0, k);
    }
}

static void softScrollView(i64 delta) {
    const i64 rows = textRowCount();
    const i64 n = visRowCount();
    gTopVis = std::clamp<i64>(gTopVis + std::clamp<i64>(delta, -n, n), 0, std::max<i64>(n - 1, 0));
    const i64 cursorRow = cursorVisRow();
    if ((cursorRow >= gTopVis && cursorRow < gTopVis + rows) || gTopVis >= n) return;
    const VisRow top = visRowAt(gTopVis);
    gRow = top.line;
    gCol = top.start;
}

// The start of visual row v, held inside the table.
static void gotoVisRow(i64 v) {
    const VisRow row = visRowAt(std::clamp<i64>(v, 0, std::max<i64>(visRowCount() - 1, 0)));
    gRow = row.line;
    gCol = row.start;
}

void gotoScreenTop() {
    clampCursor();
    if (softWrapOn()) return gotoVisRow(gTopVis);
    gRow = std::clamp<i64>(gTop, 0, lastRow());
    bringColumnOntoLine();
}

void gotoScreenBottom() {
    clampCursor();
    if (softWrapOn()) return gotoVisRow(gTopVis + textRowCount() - 1);
    gRow = std::clamp<i64>(gTop + textRowCount() - 1, 0, lastRow());
    bringColumnOntoLine();
}

void moveUp() {
    if (gLines.empty()) return;
    if (softWrapOn())
        softMoveUp();
    else
        moveRowsBy(-1);
}

void moveDown() {
    if (gLines.empty()) return;
    if (softWrapOn())
        softMoveDown();
    else
        moveRowsBy(1);
}

static bool wordCharBefore(std::string_view line, i64 c) {
    return isWordCh(runeAt(line, prevRuneStart(line, c)));
}

void wordLeft() {
    std::string_view line = rowLine();
    if (gCol <= 0) {
        if (gRow >= 1) {
            --gRow;
            gCol = byteLen(rowLine());
        }
        return;
    }
    i64 c = std::min(gCol, byteLen(line));
    while (c > 0 && !wordCharBefore(line, c)) c = prevRuneStart(line, c);
    while (c > 0 && wordCharBefore(line, c)) c = prevRuneStart(line, c);
    gCol = c;
}

void wordRight() {
    std::string_view line = rowLine();
    const i64 len = byteLen(line);
    i64 c = std::clamp<i64>(gCol, 0, len);
    while (c < len && isWordCh(runeAt(line, c))) c = nextRuneStart(line, c);
    while (c < len && !isWordCh(runeAt(line, c))) c = nextRuneStart(line, c);
    if (c >= len && gRow < lastRow()) {
        ++gRow;
        c = 0;
    }
    gCol = c;
}

void pageUp() {
    if (!softWrapOn()) return moveRowsBy(-textRowCount());
    for (i64 k = textRowCount(); k > 0; --k) moveUp();
}

void pageDown() {
    if (!softWrapOn()) return moveRowsBy(textRowCount());
    for (i64 k = textRowCount(); k > 0; --k) moveDown();
}

void homeKey() {
    clampRow();
    if (!softWrapOn() || gLines.empty()) {
        gCol = 0;
        return;
    }
    size_t i = 0;
    const std::vector<ByteOffset> segs = cursorRows(rowLine(), i);
    gCol = segs[i];
}

void endKey() {
    const std::string_view line = rowLine();
    if (!softWrapOn() || gLines.empty()) {
        gCol = byteLen(line);
        return;
    }
    size_t i = 0;
    const std::vector<ByteOffset> segs = cursorRows(line, i);
    gCol = i + 1 < segs.size() ? prevRuneStart(line, segs[i + 1]) : byteLen(line);
}

void scrollView(i64 delta) {
    if (gLines.empty()) return;
    if (softWrapOn()) return softScrollView(delta);
    gTop =
        std::clamp<i64>(gTop + std::clamp<i64>(delta, -lastRow() - 1, lastRow() + 1), 0, lastRow());
    const i64 rows = textRowCount();
    if (gRow < gTop) gRow = gTop;
    if (gRow >= gTop + rows) gRow = gTop + rows - 1;
    bringColumnOntoLine();
}

// --- Remembered positions -------------------------------------------------------------------

void savePrevPos() {
    gPrevRow = gRow;
    gPrevCol = gCol;
}

void gotoPrevPos() {
    if (gPrevRow < 0) {
        gMessage = "No previous position";
        return;
    }
    std::swap(gRow, gPrevRow);
    std::swap(gCol, gPrevCol);
    clampCursor();
    gMessage = "Previous position";
}

void gotoLastFind() {
    if (gFindRow < 0) {
        gMessage = "No previous find";
        return;
    }
    savePrevPos();
    gRow = gFindRow;
    gCol = gFindCol;
    clampCursor();
    gMessage = "Last find";
}

// Start-up fills the marker lists; a state that skipped it still has ten unset markers.
static void ensureMarkers() {
    if (static_cast<i64>(gMarkRow.size()) < kMarkerCount) gMarkRow.resize(kMarkerCount, -1);
    if (static_cast<i64>(gMarkCol.size()) < kMarkerCount) gMarkCol.resize(kMarkerCount, 0);
}

void setPlaceMarker(i64 d) {
    if (d < 0 || d >= kMarkerCount) return;
    ensureMarkers();
    gMarkRow[static_cast<size_t>(d)] = gRow;
    gMarkCol[static_cast<size_t>(d)] = gCol;
    gMessage = "Place marker " + std::to_string(d) + " set";
}

void gotoPlaceMarker(i64 d) {
    if (d < 0 || d >= kMarkerCount) return;
    ensureMarkers();
    if (gMarkRow[static_cast<size_t>(d)] < 0) {
        gMessage = "Marker " + std::to_string(d) + " not set";
        return;
    }
    gRow = gMarkRow[static_cast<size_t>(d)];
    gCol = gMarkCol[static_cast<size_t>(d)];
    clampCursor();
    gMessage = "Jumped to marker " + std::to_string(d);
}

i64 digitOf(std::string_view s) {
    if (s.size() != 1 || s[0] < '0' || s[0] > '9') return -1;
    return s[0] - '0';
}

// --- Go to ----------------------------------------------------------------------------------

void gotoLine(i64 n) {
    // Compared before subtracting, so that the smallest i64 cannot overflow.
    gRow = n < 1 ? 0 : std::min(n - 1, lastRow());
    if (gRow < 0) gRow = 0;
    gCol = 0;
    gMessage = "Line " + std::to_string(gRow + 1);
}

void doGoto(std::string_view text, void (*gotoPageFn)(i64 page)) {
    text = trimSpace(text);
    if (text.empty()) return;
    if (text[0] == 'p' || text[0] == 'P') {
        gotoPageFn(Int(Val(text.substr(1))));
        return;
    }
    gotoLine(Int(Val(text)));
}
