// Printed rows of a soft-wrapped line: the line cut where the screen would break it, each row
// keeping the spaces after its last word.
#include "wrap/soft_wrap.h"

#include <algorithm>

#include "document/buffer.h"
#include "document/vis_rows.h"

std::vector<ByteOffset> printRowStarts(std::string_view line, i64 ww) {
    const auto isControl = [](char c) { return isPrintControlByte(static_cast<unsigned char>(c)); };
    if (std::none_of(line.begin(), line.end(), isControl)) return screenSegments(line, ww);
    // The controls are single bytes below 0x20, never inside a UTF-8 sequence, so the text
    // without them is still whole characters; the rows are found there and carried back.
    std::string plain;
    std::vector<ByteOffset> origin;
    plain.reserve(line.size());
    origin.reserve(line.size());
    for (size_t x = 0; x < line.size(); ++x) {
        if (isControl(line[x])) continue;
        plain += line[x];
        origin.push_back(static_cast<ByteOffset>(x));
    }
    std::vector<ByteOffset> segs = screenSegments(plain, ww);
    for (size_t k = 1; k < segs.size(); ++k) segs[k] = origin[static_cast<size_t>(segs[k] - 1)] + 1;
    return segs;
}

std::vector<std::string> wrapLineText(std::string_view line, i64 ww) {
    const std::vector<ByteOffset> segs = printRowStarts(line, ww);
    std::vector<std::string> rows;
    rows.reserve(segs.size());
    for (size_t i = 0; i < segs.size(); ++i) {
        const i64 end = i + 1 < segs.size() ? segs[i + 1] : byteLen(line);
        rows.emplace_back(
            line.substr(static_cast<size_t>(segs[i]), static_cast<size_t>(end - segs[i])));
    }
    return rows;
}
