// Cursor movement and scrolling. Nothing here changes the text. Keyboard macros replay keys
// without the redraw's cursor repair in between, so every move first brings a stray cursor row
// back into the document.
#include "document/movement.h"

#include <algorithm>
#include <string>

#include "document/buffer.h"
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

void moveUp() {
    // Soft wrap moves by document lines until visual rows are available.
    moveRowsBy(-1);
}

void moveDown() {
    // Soft wrap moves by document lines until visual rows are available.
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
    // Soft wrap pages by document lines until visual rows are available.
    moveRowsBy(-textRowCount());
}

void pageDown() {
    // Soft wrap pages by document lines until visual rows are available.
    moveRowsBy(textRowCount());
}

void homeKey() {
    // Soft wrap goes to the start of the whole line until visual rows are available.
    clampRow();
    gCol = 0;
}

void endKey() {
    // Soft wrap goes to the end of the whole line until visual rows are available.
    gCol = byteLen(rowLine());
}

void scrollView(i64 delta) {
    // Soft wrap scrolls by document lines until visual rows are available.
    if (gLines.empty()) return;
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
