// What a position in a long line needs from the bytes before it: its character column (the
// status line, tab stops, column blocks) and which print controls are switched on there (the
// attributes a row starts with). Counting those from the line's start costs a frame milliseconds
// in a line of megabytes, so for long lines they are kept at a few places per line and counted on
// from the nearest one. An edit made through replaceInLine moves those places along with it; any
// other change to the document makes them stale, and the next question counts from the start.
#pragma once

#include <cstdint>

#include "platform/measures.h"

// One bit per attribute-toggling print control, set when an odd number of them stand before
// the position: 0x02 bold, 0x04 double strike, 0x13 underline, 0x18 strike-out, 0x19 italic.
enum ToggleBit : unsigned {
    kToggleBold = 1u << 0,
    kToggleDouble = 1u << 1,
    kToggleUnderline = 1u << 2,
    kToggleStrike = 1u << 3,
    kToggleItalic = 1u << 4,
};

// runeIndexOf(docLine(row), bytePos), for a row inside the document.
CharColumn charColumnAt(i64 row, ByteOffset bytePos);
// The cursor's character column: runeIndexOf(curLine(), gCol).
CharColumn cursorCharColumn();
// The ToggleBits of the print controls in bytes [0, bytePos) of document line `row`.
unsigned toggleParityAt(i64 row, ByteOffset bytePos);

// Called by replaceInLine before bytes [pos, pos + count) of `row` are replaced, and after.
void columnCacheBeforeEdit(i64 row, ByteOffset pos);
void columnCacheAfterEdit(uint64_t changeCountBefore);
// Forgets every kept place (for tests that compare with a count from the start).
void dropColumnCache();
