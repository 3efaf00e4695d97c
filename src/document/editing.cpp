// Editing at the cursor. Every in-place change of a line is reported with touchLine and every
// line insertion or removal goes through lineInsertAt/lineRemoveAt, because undo tracks
// changes from these reports instead of comparing whole texts.
//
// Keyboard macros replay keys without a redraw in between, so the cursor may stand beyond its
// line or outside the document here; each operation first brings it into range.
#include "document/editing.h"

#include <algorithm>
#include <limits>
#include <string>

#include "document/buffer.h"
#include "platform/numbers.h"
#include "platform/text.h"

// Puts the cursor inside the document (which gets its one empty line if it has none) and
// returns the cursor line for changing in place.
static std::string& cursorLine() {
    if (gLines.empty()) {
        lineInsertAt(0, "");
        hardInsertAt(0, false);
    }
    gRow = std::clamp<i64>(gRow, 0, lastRow());
    std::string& line = gLines[static_cast<size_t>(gRow)];
    gCol = std::clamp<i64>(gCol, 0, byteLen(line));
    return line;
}

// The cursor column as a character index, the measure tab stops use.
static i64 cursorCharCol() {
    return runeIndexOf(curLine(), gCol);
}

// --- Typing ---------------------------------------------------------------------------------

void insertChar(std::string_view ch) {
    std::string& line = cursorLine();
    const i64 c = gCol;
    if (gInsert || c >= byteLen(line)) {
        line.insert(static_cast<size_t>(c), ch);
    } else {
        // The typed character replaces a whole character, whatever the byte lengths of the two.
        line.replace(static_cast<size_t>(c), static_cast<size_t>(nextRuneStart(line, c) - c), ch);
    }
    touchLine(gRow);
    gCol = c + byteLen(ch);
    gModified = true;
}

void insertTextAtCursor(std::string_view s) {
    std::string& line = cursorLine();
    line.insert(static_cast<size_t>(gCol), s);
    touchLine(gRow);
    gCol += byteLen(s);
    gModified = true;
}

void splitLine() {
    std::string& line = cursorLine();
    std::string right = line.substr(static_cast<size_t>(gCol));
    line.resize(static_cast<size_t>(gCol));
    touchLine(gRow);
    lineInsertAt(gRow + 1, right);
    // The left part now ends with the typed return; the old line end goes with the right part.
    hardInsertAt(gRow, true);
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
    std::string& line = cursorLine();
    if (gCol > 0) {
        const i64 p = prevRuneStart(line, gCol);
        line.erase(static_cast<size_t>(p), static_cast<size_t>(gCol - p));
        touchLine(gRow);
        gCol = p;
    } else if (gRow > 0) {
        std::string& prev = gLines[static_cast<size_t>(gRow - 1)];
        const i64 joinCol = byteLen(prev);
        prev += line;
        touchLine(gRow - 1);
        lineRemoveAt(gRow);
        // The joined line ends where the removed one ended, so it keeps that line's flag.
        hardRemoveAt(gRow - 1);
        --gRow;
        gCol = joinCol;
    }
    gModified = true;
}

void deleteCharAt() {
    std::string& line = cursorLine();
    if (gCol < byteLen(line)) {
        line.erase(static_cast<size_t>(gCol),
                   static_cast<size_t>(nextRuneStart(line, gCol) - gCol));
        touchLine(gRow);
    } else if (gRow < lastRow()) {
        line += gLines[static_cast<size_t>(gRow + 1)];
        touchLine(gRow);
        lineRemoveAt(gRow + 1);
        hardRemoveAt(gRow);
    }
    gModified = true;
}

void deleteWordRight() {
    std::string& line = cursorLine();
    const i64 len = byteLen(line);
    i64 p = gCol;
    while (p < len && isWordCh(runeAt(line, p))) p = nextRuneStart(line, p);
    while (p < len && !isWordCh(runeAt(line, p))) p = nextRuneStart(line, p);
    if (p > gCol) {
        line.erase(static_cast<size_t>(gCol), static_cast<size_t>(p - gCol));
        touchLine(gRow);
    }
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
    std::string& line = cursorLine();
    if (gCol > 0) {
        line.erase(0, static_cast<size_t>(gCol));
        touchLine(gRow);
    }
    gCol = 0;
    gModified = true;
}

void deleteToLineEnd() {
    std::string& line = cursorLine();
    if (gCol < byteLen(line)) {
        line.resize(static_cast<size_t>(gCol));
        touchLine(gRow);
    }
    gModified = true;
}

// --- Layout ---------------------------------------------------------------------------------

void centerLine() {
    std::string& line = cursorLine();
    const std::string text(trimSpace(line));
    const i64 chars = runeIndexOf(text, byteLen(text));
    // C++ division truncates toward zero, as the centring rule wants for odd negative room.
    const i64 pad = std::max<i64>((gRightMargin - gLeftMargin - chars) / 2 + gLeftMargin, 0);
    line.assign(static_cast<size_t>(pad), ' ');
    line += text;
    touchLine(gRow);
    gCol = byteLen(line);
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
