// Printed rows of a soft-wrapped line: the line cut where wrapSegments breaks it, each row keeping
// the spaces after its last word.
#include "wrap/soft_wrap.h"

#include "document/buffer.h"
#include "document/vis_rows.h"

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
