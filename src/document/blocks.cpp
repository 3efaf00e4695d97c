// Block marks: whether a block is marked, and whether a position lies inside the shown block
// (stream or column geometry), for the text rows and the mouse.
#include "document/blocks.h"

#include <algorithm>
#include <utility>

#include "document/buffer.h"

bool blockSet() {
    return gBBRow >= 0 && gBERow >= 0;
}

// Marks are plain positions that editing never adjusts, so a mark can outlive its line. Such a
// block has no geometry to highlight: it counts as not marked here.
static bool marksOnExistingLines() {
    return gBBRow <= lastRow() && gBERow <= lastRow();
}

static bool inStreamBlock(i64 r, i64 c) {
    std::pair<i64, i64> start{gBBRow, gBBCol};
    std::pair<i64, i64> end{gBERow, gBECol};
    if (end < start) std::swap(start, end);
    std::pair<i64, i64> at{r, c};
    return start <= at && at < end;
}

// Character column of a byte offset; offsets past the line's end stand for fill cells, one
// column each beyond the last character.
static i64 charColumnOf(std::string_view line, i64 byteCol) {
    i64 len = static_cast<i64>(line.size());
    if (byteCol <= len) return runeIndexOf(line, byteCol);
    return runeIndexOf(line, len) + (byteCol - len);
}

static bool inColumnBlock(i64 r, i64 c) {
    i64 top = std::min(gBBRow, gBERow);
    i64 bottom = std::max(gBBRow, gBERow);
    if (r < top || r > bottom) return false;
    i64 beginCol = runeIndexOf(gLines[static_cast<size_t>(gBBRow)], gBBCol);
    i64 endCol = runeIndexOf(gLines[static_cast<size_t>(gBERow)], gBECol);
    i64 left = std::min(beginCol, endCol);
    i64 right = std::max(beginCol, endCol);
    i64 charCol = charColumnOf(gLines[static_cast<size_t>(r)], c);
    return charCol >= left && charCol < right;
}

bool isInBlock(i64 r, i64 c) {
    if (!gBlockShow || !blockSet() || !marksOnExistingLines()) return false;
    return gColumnMode ? inColumnBlock(r, c) : inStreamBlock(r, c);
}
