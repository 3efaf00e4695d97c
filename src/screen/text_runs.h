// Document lines as styled rows: print controls as attributes or tag letters, the cursor cell
// (covering the grapheme cluster it stands in), block cells and dot-command lines.
#pragma once

#include <string>
#include <string_view>

#include "platform/styled.h"
#include "shell/globals.h"

struct LineAttrs {
    bool bold = false;
    bool ital = false;
    bool undl = false;
    bool strk = false;
    bool operator==(const LineAttrs&) const = default;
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
StyledRow renderBgRange(i64 mr, i64 fromCell, i64 count, const Style& baseSt, const Style& cur,
                        const Style& blk);
StyledRow renderTextRow(i64 rowIdx, i64 w, const Style& baseSt, const Style& cur, const Style& blk);
