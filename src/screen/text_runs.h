// Document lines as styled rows: print controls as attributes or tag letters, the cursor cell
// (covering the grapheme cluster it stands in), block cells and dot-command lines.
#pragma once

#include <string>
#include <string_view>

#include "platform/styled.h"
#include "state/globals.h"

struct LineAttrs {
    bool bold = false;
    bool ital = false;
    bool undl = false;
    bool strk = false;
    bool operator==(const LineAttrs&) const = default;
};

// What a text row's cells depend on, besides the three styles: kept with the row from frame to
// frame, so that a row whose inputs did not change is not drawn again.
struct TextRowFacts {
    i64 count = 0;
    bool tags = false;
    bool dot = false;
    bool blank = false;     // a soft-wrap row below the last visual row
    LineAttrs attrs;        // in force at the first character
    ByteOffset cursor = 0;  // the cursor from the first byte, when it is on the row's line
    ByteOffset segEnd = 0;  // a segment's end from the first byte, -1 for a whole line
    bool lastSegment = false;
    bool blockColumns = false;
    i64 blockLo = 0;  // the block's edges from the first byte (or character column); 0, 0 none
    i64 blockHi = 0;
    bool operator==(const TextRowFacts&) const = default;
};
struct TextRowMemo {
    bool valid = false;
    std::string bytes;  // the line's bytes from the row's first character on
    TextRowFacts facts;
};

LineAttrs attrsAt(std::string_view line, ByteOffset pos);
std::string markerLetter(int ch);
StyledRow renderRun(const std::string& buf, int cls, bool b, bool it, bool u, bool st,
                    const Style& baseSt, const Style& cur, const Style& blk);
StyledRow renderTextRange(i64 rowIdx, i64 fromCell, i64 count, const Style& baseSt,
                          const Style& cur, const Style& blk);
StyledRow renderSegment(i64 rowIdx, ByteOffset segStart, ByteOffset segEnd, i64 fromCell, i64 count,
                        const Style& baseSt, const Style& cur, const Style& blk);
// The same rows written into `out`, reusing what it holds, for screens rebuilt every frame.
void renderTextRangeInto(StyledRow& out, i64 rowIdx, i64 fromCell, i64 count, const Style& baseSt,
                         const Style& cur, const Style& blk);
void renderBgRangeInto(StyledRow& out, i64 mr, i64 fromCell, i64 count, const Style& baseSt,
                       const Style& cur, const Style& blk);
// Screen row mr's text, count cells from its first, drawn into `out` as renderBgRangeInto
// would, unless `memo` shows the row would come out as it is. Returns whether `out` changed.
// `soft` is whether gWrapMode is "soft", asked once for all rows of a frame; the caller passes
// the same styles every time.
bool updateTextRow(StyledRow& out, TextRowMemo& memo, i64 mr, i64 count, bool soft,
                   const Style& baseSt, const Style& cur, const Style& blk);
// The byte, in the line that screen row mr shows, of the character drawn at cell `cell` of the
// row's terminal cells: the start of the cluster covering the cell (a tag letter stands for its
// control byte), or past the text the position a fill cell there stands for. -1 for a soft-wrap
// row below the last visual row. What a mouse click on the text points at.
ByteOffset textByteAtCell(i64 mr, i64 cell);
// How many of renderBgRange's characters screen row mr shows before terminal cell `cell`: what
// fills the row up to a box drawn over it from that cell.
i64 textCharsBeforeCell(i64 mr, i64 cell);
// Screen row mr's text from terminal cell `cell` of its row on, `count` cells as
// renderBgRangeInto draws them: what shows right of a box drawn over the row. A wide character
// the cell cuts leaves a blank.
void renderBgAtCellInto(StyledRow& out, i64 mr, i64 cell, i64 count, const Style& baseSt,
                        const Style& cur, const Style& blk);
StyledRow renderBgRange(i64 mr, i64 fromCell, i64 count, const Style& baseSt, const Style& cur,
                        const Style& blk);
StyledRow renderTextRow(i64 rowIdx, i64 w, const Style& baseSt, const Style& cur, const Style& blk);
