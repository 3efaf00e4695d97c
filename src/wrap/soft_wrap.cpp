// Soft-wrap segments. The walk counts characters since the row started and remembers the last
// space; when the row is full it breaks after that space (or where the width ran out) and walks
// the moved part of the word again as the start of the next row.
#include "wrap/soft_wrap.h"

#include "document/buffer.h"

std::vector<i64> wrapSegments(std::string_view line, i64 ww) {
    const i64 width = ww < 1 ? 1 : ww;
    const i64 len = byteLen(line);
    std::vector<i64> segs{0};
    i64 segStart = 0, count = 0, lastSpace = -1;
    for (i64 x = 0; x < len;) {
        if (line[static_cast<size_t>(x)] == ' ') lastSpace = x;
        if (count >= width && segStart < x) {
            i64 brk = lastSpace >= segStart ? std::min(lastSpace + 1, x) : x;
            while (brk < len && line[static_cast<size_t>(brk)] == ' ') ++brk;
            if (brk < len) {
                segs.push_back(brk);
                segStart = brk;
                count = 0;
                lastSpace = -1;
                x = brk;
                continue;
            }
        }
        x = nextRuneStart(line, x);
        ++count;
    }
    return segs;
}

std::vector<std::string> wrapLineText(std::string_view line, i64 ww) {
    const std::vector<i64> segs = wrapSegments(line, ww);
    std::vector<std::string> rows;
    rows.reserve(segs.size());
    for (size_t i = 0; i < segs.size(); ++i) {
        const i64 end = i + 1 < segs.size() ? segs[i + 1] : byteLen(line);
        rows.emplace_back(
            line.substr(static_cast<size_t>(segs[i]), static_cast<size_t>(end - segs[i])));
    }
    return rows;
}
