// Fitting text to a width.
#include "screen/fit.h"

#include <algorithm>

#include "platform/text.h"

std::string qyFit(const std::string& s, i64 width) {
    if (width < 1) return "";
    const size_t w = static_cast<size_t>(width);
    if (s.size() >= w) return s.substr(0, w);
    return s + std::string(w - s.size(), ' ');
}

std::string fitChars(const std::string& s, i64 width) {
    if (width < 1) return "";
    size_t pos = 0;
    i64 chars = 0;
    while (pos < s.size() && chars < width) {
        pos += static_cast<size_t>(utf8SeqLen(static_cast<unsigned char>(s[pos])));
        ++chars;
    }
    std::string out = s.substr(0, std::min(pos, s.size()));
    out.append(static_cast<size_t>(width - chars), ' ');
    return out;
}
