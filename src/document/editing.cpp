// Editing at the cursor. Edits inside a line go through replaceInLine, so that only the bytes
// they change are touched (a long line is edited in place) and noted for undo; splits and joins
// replace the lines concerned in one step.
//
// Keyboard macros replay keys without a redraw in between, so the cursor may stand beyond its
// line or outside the document here; each operation first brings it into range.
#include "document/editing.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "document/buffer.h"
#include "document/column_cache.h"
#include "platform/numbers.h"
#include "platform/text.h"

// Puts the cursor inside the document (which gets its one empty line if it has none) and
// returns the cursor line, valid until the next change.
static std::string_view cursorLine() {
    if (gLines.empty()) {
        lineInsertAt(0, "");
        hardInsertAt(0, false);
    }
    gRow = std::clamp<i64>(gRow, 0, lastRow());
    std::string_view line = docLine(gRow);
    gCol = std::clamp<i64>(gCol, 0, byteLen(line));
    return line;
}

// Lines `row` and `row + 1` joined into one.
static void joinWithNext(i64 row) {
    std::vector<Line> one;
    one.emplace_back(std::initializer_list<std::string_view>{docLine(row), docLine(row + 1)});
    replaceDocLines(row, 2, std::move(one));
}

// The cursor column as a character index, the measure tab stops use.
static i64 cursorCharCol() {
    return cursorCharColumn();
}

// --- Typing ---------------------------------------------------------------------------------

void insertChar(std::string_view ch) {
    std::string_view line = cursorLine();
    const i64 c = gCol;
    if (gInsert || c >= byteLen(line)) {
        replaceInLine(gRow, c, 0, ch);
    } else {
        // The typed character replaces a whole character, whatever the byte lengths of the two.
        replaceInLine(gRow, c, nextRuneStart(line, c) - c, ch);
    }
    gCol = c + byteLen(ch);
    gModified = true;
}

void insertTextAtCursor(std::string_view s) {
    cursorLine();
    replaceInLine(gRow, gCol, 0, s);
    gCol += byteLen(s);
    gModified = true;
}

void splitLine() {
    std::string_view line = cursorLine();
    std::vector<Line> halves;
    halves.emplace_back(line.substr(0, static_cast<size_t>(gCol)));
    halves.emplace_back(line.substr(static_cast<size_t>(gCol)));
    replaceDocLines(gRow, 1, std::move(halves));
    // The left part now ends with the typed return; the old line end goes with the right part.
    // Both parts of a kept line (code, a table row) stay kept.
    hardInsertAt(gRow, keptAt(gRow) ? hardFlagAt(gRow) : 1);
    ++gRow;
    gCol = 0;
    gModified = true;
}

void insertBlankLine() {
    cursorLine();
    lineInsertAt(gRow, "");
    hardInsertAt(gRow, true);
    gCol = 0;
    gModified = true;
}

void insertMarker(i64 code) {
    const bool fitsCodepoint = code >= 0 && code <= std::numeric_limits<int32_t>::max();
    insertChar(encodeUtf8(fitsCodepoint ? static_cast<int32_t>(code) : -1));
}

void toggleInsert() {
    gMessage = gInsert ? "Overtype ON (Insert off)" : "Insert ON";
    gInsert = !gInsert;
}

// --- Deleting -------------------------------------------------------------------------------

void deleteCharLeft() {
    std::string_view line = cursorLine();
    if (gCol > 0) {
        const i64 p = prevRuneStart(line, gCol);
        replaceInLine(gRow, p, gCol - p, {});
        gCol = p;
    } else if (gRow > 0) {
        const i64 joinCol = byteLen(docLine(gRow - 1));
        joinWithNext(gRow - 1);
        // The joined line ends where the removed one ended, so it keeps that line's flag.
        hardRemoveAt(gRow - 1);
        --gRow;
        gCol = joinCol;
    }
    gModified = true;
}

void deleteCharAt() {
    std::string_view line = cursorLine();
    if (gCol < byteLen(line)) {
        replaceInLine(gRow, gCol, nextRuneStart(line, gCol) - gCol, {});
    } else if (gRow < lastRow()) {
        joinWithNext(gRow);
        hardRemoveAt(gRow);
    }
    gModified = true;
}

void deleteWordRight() {
    std::string_view line = cursorLine();
    const i64 len = byteLen(line);
    i64 p = gCol;
    while (p < len && isWordCh(runeAt(line, p))) p = nextRuneStart(line, p);
    while (p < len && !isWordCh(runeAt(line, p))) p = nextRuneStart(line, p);
    if (p > gCol) replaceInLine(gRow, gCol, p - gCol, {});
    gModified = true;
}

void deleteLine() {
    cursorLine();
    lineRemoveAt(gRow);
    hardRemoveAt(gRow);
    if (gLines.empty()) {
        lineInsertAt(0, "");
        hardInsertAt(0, false);
    }
    gRow = std::min(gRow, lastRow());
    gCol = 0;
    gModified = true;
}

void deleteToLineStart() {
    cursorLine();
    if (gCol > 0) replaceInLine(gRow, 0, gCol, {});
    gCol = 0;
    gModified = true;
}

void deleteToLineEnd() {
    std::string_view line = cursorLine();
    if (gCol < byteLen(line)) replaceInLine(gRow, gCol, byteLen(line) - gCol, {});
    gModified = true;
}

// --- Layout ---------------------------------------------------------------------------------

void centerLine() {
    std::string_view line = cursorLine();
    const std::string text(trimSpace(line));
    const i64 chars = runeIndexOf(text, byteLen(text));
    // C++ division truncates toward zero, as the centring rule wants for odd negative room.
    const i64 pad = std::max<i64>((gRightMargin - gLeftMargin - chars) / 2 + gLeftMargin, 0);
    std::string centred(static_cast<size_t>(pad), ' ');
    centred += text;
    replaceInLine(gRow, 0, byteLen(line), centred);
    gCol = byteLen(centred);
    gModified = true;
    gMessage = "Line centered";
}

// --- Tab stops ------------------------------------------------------------------------------

bool isTabStop(CharColumn c) {
    return std::find(gTabStops.begin(), gTabStops.end(), c) != gTabStops.end();
}

CharColumn nextTabStop(CharColumn t) {
    bool found = false;
    i64 best = 0;
    for (i64 stop : gTabStops) {
        if (stop > t && (!found || stop < best)) {
            best = stop;
            found = true;
        }
    }
    if (found) return best;
    const i64 w = gTabWidth < 1 ? 1 : gTabWidth;
    return t + (w - t % w);
}

void setTabStop() {
    const i64 d = cursorCharCol();
    if (!isTabStop(d)) gTabStops.push_back(d);
    gMessage = "Tab stop set at column " + std::to_string(d + 1);
}

void clearTabStop() {
    const i64 d = cursorCharCol();
    auto it = std::find(gTabStops.begin(), gTabStops.end(), d);
    if (it == gTabStops.end()) {
        gMessage = "No tab stop at this column";
        return;
    }
    gTabStops.erase(it);
    gMessage = "Tab stop cleared at column " + std::to_string(d + 1);
}
