// Blocks: the text between the ^KB and ^KK marks, as running text (stream) or as a rectangle of
// character columns (column mode), and the commands that act on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/globals.h"

// --- Marks and geometry ---------------------------------------------------------------------

// Both marks are set (they may still name lines that no longer exist).
bool blockSet();
// Both marks are set and name existing lines: the test every block command makes first.
bool blockMarked();
bool isInBlock(i64 r, i64 c);

// The stream block's start and end (exclusive) positions: the marks in document order, their
// byte columns as they are (not cut to the line lengths).
struct BlockBounds {
    i64 startRow, startCol, endRow, endCol;
};
BlockBounds blockBounds();

// The rectangle: lines top to bottom inclusive, character columns left to right exclusive.
struct ColumnRect {
    i64 top, bottom, left, right;
};
ColumnRect columnBounds();

// Byte offset of character column dc in the line; the line's length when it has fewer.
i64 byteAtDispCol(std::string_view line, i64 dc);

// --- Block text -----------------------------------------------------------------------------
std::string blockText();
std::vector<std::string> columnText();

// --- Stream and column commands -------------------------------------------------------------
void blockDelete();
void blockCopyTo(i64 destR, i64 destC);
void blockMoveTo(i64 destR, i64 destC);

void columnDeleteRange(i64 r1, i64 r2, i64 c1, i64 c2);
void columnInsertAt(const std::vector<std::string>& rect, i64 destR, i64 destDisp);
void columnDelete();
void columnCopyTo(i64 destR, i64 destC);
void columnMoveTo(i64 destR, i64 destC);

// Inserts LF-separated text at (r, c), the position first brought inside the document, and
// puts the cursor just after it. Every hard-return flag is cleared, as when the whole text is
// rebuilt.
void insertStreamText(i64 r, i64 c, std::string_view text);

// --- Block math, writing, case --------------------------------------------------------------

// Whether a block-math cell counts as a number, and its value (0 when it only starts like one).
bool parseNumeric(std::string_view cell, double& value);
void blockMath();
void writeBlockToFile(const std::string& path);
void convertCaseWord();
void convertCaseBlock();
