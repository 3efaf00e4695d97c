// Blocks: the text between the ^KB and ^KK marks, as running text (stream) or as a rectangle of
// character columns (column mode), and the commands that act on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/globals.h"

// --- Marks and geometry ---------------------------------------------------------------------

// Both marks are set (they may still name lines that no longer exist).
bool blockSet();
// Both marks are set and name existing lines: the test every block command makes first.
bool blockMarked();
bool isInBlock(i64 r, ByteOffset c);

// The mark commands of ^K and the Edit menu: a mark at the cursor, the block shown again.
void markBlockBegin();
void markBlockEnd();
// Switches between stream and column blocks, saying which is now on.
void toggleColumnMode();

// The stream block's start and end (exclusive) positions: the marks in document order. A mark
// column inside a character counts from that character's start; one past its line's end is not
// cut to the line's length.
struct BlockBounds {
    i64 startRow;
    ByteOffset startCol;
    i64 endRow;
    ByteOffset endCol;
};
BlockBounds blockBounds();

// The rectangle: lines top to bottom inclusive, character columns left to right exclusive.
struct ColumnRect {
    i64 top, bottom;
    CharColumn left, right;
};
ColumnRect columnBounds();

// Byte offset of character column dc in the line; the line's length when it has fewer.
ByteOffset byteAtDispCol(std::string_view line, CharColumn dc);

// --- Block text -----------------------------------------------------------------------------
std::string blockText();
std::vector<std::string> columnText();

// --- Stream and column commands -------------------------------------------------------------
void blockDelete();
void blockCopyTo(i64 destR, ByteOffset destC);
void blockMoveTo(i64 destR, ByteOffset destC);

void columnDeleteRange(i64 r1, i64 r2, CharColumn c1, CharColumn c2);
void columnInsertAt(const std::vector<std::string>& rect, i64 destR, CharColumn destDisp);
void columnDelete();
void columnCopyTo(i64 destR, ByteOffset destC);
void columnMoveTo(i64 destR, ByteOffset destC);

// Inserts LF-separated text at (r, c), the position first brought inside the document, and
// puts the cursor just after it. The line ends the text brings are soft; every other line keeps
// its hard-return flag.
void insertStreamText(i64 r, ByteOffset c, std::string_view text);

// --- Block math, writing, case --------------------------------------------------------------

// Whether a block-math cell counts as a number, and its value (0 when it only starts like one).
bool parseNumeric(std::string_view cell, double& value);
void blockMath();
// Writes the block to a file (CR LF line ends in a CR LF document). An existing file is replaced
// only when `overwrite` says the user agreed; otherwise nothing is written and the result asks
// for the question.
WriteOutcome writeBlockToFile(const std::string& path, bool overwrite = false);
void convertCaseWord();
void convertCaseBlock();
