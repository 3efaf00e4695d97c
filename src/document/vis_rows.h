// Soft wrap as the screen sees it: each document line cut into visual rows at the wrap width, and
// the visual rows of the whole document in order. The rows are kept per line and follow the line
// buffer's change reports, so a key that changes one line wraps that line again and nothing else;
// only a new wrap width wraps every line again. Movement, the screen and the mouse read them here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "state/globals.h"
#include "state/vis_row_table.h"

// --- The rows of one line -------------------------------------------------------------------
bool softWrapOn();
// gRightMargin when it is at least 1 and narrower than the text area gW, else gW - 1; at least 1.
i64 wrapWidth();

// The byte offsets at which the line's rows start, ascending, the first always 0. A row breaks
// after its last space within the width (a word longer than the width is cut), and the spaces
// after that word stay on the row, so no row but the first starts with a space. Every character
// counts one column, print controls and tabs included.
std::vector<ByteOffset> wrapSegments(std::string_view line, i64 ww);
// The same as the screen breaks a line: each grapheme cluster counts the cells the terminal
// draws it in and is never cut, and a row may also break where a script written without spaces
// allows it, so that no row needs more than ww cells.
std::vector<ByteOffset> screenSegments(std::string_view line, i64 ww);

// The index of the row that holds byte col: the last segment starting at or before it, else 0.
i64 segIndexOf(const std::vector<ByteOffset>& segs, ByteOffset col);
// Characters from byte `start` up to byte `col` (stopping at the line's end).
CharColumn colWithin(std::string_view line, ByteOffset start, ByteOffset col);
// The byte reached by stepping `col` characters from `start`, never beyond `endb`.
ByteOffset byteAtCol(std::string_view line, ByteOffset start, ByteOffset endb, CharColumn col);

// --- The visual rows of the document --------------------------------------------------------
struct VisRow {
    i64 line = 0;
    ByteOffset start = 0;
    ByteOffset end = 0;  // exclusive; the next row's start, or the line's length for its last
    bool last = true;    // the line's last row
};

// Brings gVisRows up to date for width ww: every line is wrapped again when the width differs
// from the one they were wrapped at or the table was dropped; otherwise the change reports have
// kept it up to date already and nothing is done. The screen calls it on every soft-wrap frame.
void buildVisRows(i64 ww);
// The table's rows at wrapWidth(), brought up to date first (every row exact).
i64 visRowCount();
// Whether visual row v exists; unlike visRowCount it does not finish a line left unfinished
// below the rows the screen shows.
bool isVisRow(i64 v);
// Visual row v, held inside the table.
VisRow visRowAt(i64 v);
// The first visual row of document line `line`, held inside the document.
i64 firstVisRowOf(i64 line);
// The row starts of document line `line` at wrapWidth().
std::vector<ByteOffset> lineRowStarts(i64 line);
// The visual row holding the cursor: the row whose range holds gCol, a cursor at a row boundary
// belonging to the lower row except at the end of the line.
i64 cursorVisRow();
// Frees the table; the next use wraps every line again.
void dropVisRows();
// Called for every change report of the line buffer (see noteLinesChanged).
void noteVisRowsChanged(i64 first, i64 endAfter);
// Announces the next change report as an edit inside line `row`: bytes [pos, pos + removed)
// became `inserted` bytes, the document's change count going from changesBefore to what it is
// now. A long line is then wrapped again from the edit on, not from its start.
void noteVisRowsLineEdit(i64 row, ByteOffset pos, i64 removed, i64 inserted,
                         uint64_t changesBefore);
