// Fitting text to a width.
#include "screen/fit.h"

std::string qyFit(const std::string& s, i64 width) {
    if (width < 1) return "";
    const size_t w = static_cast<size_t>(width);
    if (s.size() >= w) return s.substr(0, w);
    return s + std::string(w - s.size(), ' ');
}
