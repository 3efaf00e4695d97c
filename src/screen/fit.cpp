// Fitting text to a width.
#include "screen/fit.h"

#include <algorithm>
#include <vector>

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

// Cells of the cluster [pos, end) of s, a stand-in counting one.
static i64 cellsOf(std::string_view s, size_t pos, size_t end) {
    if (end == pos + 1) return 1;
    return std::max(clusterShape(s.substr(pos, end - pos)).width, 1);
}

std::string cellSlice(std::string_view s, i64 from, i64 to) {
    std::string out;
    if (to <= from) return out;
    i64 x = 0;
    size_t pos = 0;
    // Clusters wholly left of `from` are skipped; one that straddles it leaves blanks.
    while (pos < s.size() && x < from) {
        const size_t end = clusterEnd(s, pos);
        x += cellsOf(s, pos, end);
        pos = end;
    }
    if (x > from) out.append(static_cast<size_t>(std::min(x, to) - from), ' ');
    const size_t start = pos;
    while (pos < s.size() && x < to) {
        const size_t end = clusterEnd(s, pos);
        const i64 cells = cellsOf(s, pos, end);
        if (x + cells > to) break;
        x += cells;
        pos = end;
    }
    out.append(s.substr(start, pos - start));
    if (x < to) out.append(static_cast<size_t>(to - std::max(x, from)), ' ');
    return out;
}

std::string fitCells(std::string_view s, i64 width) {
    return cellSlice(s, 0, width);
}

// An answer longer than this many bytes per cell of its line cannot show whole: only that much
// of its end is looked at, so that a pasted megabyte costs a frame no more than a line does.
static constexpr size_t kMaxBytesPerCell = 32;

std::string promptLine(const std::string& label, const std::string& answer, i64 width) {
    static const std::string kMark = "\u2591", kCut = "\u2026";
    std::string_view seen = answer;
    const size_t window = static_cast<size_t>(std::max<i64>(width, 0) + 2) * kMaxBytesPerCell;
    if (answer.size() > window) {
        size_t from = answer.size() - window;
        while (from < answer.size() && (static_cast<unsigned char>(answer[from]) & 0xC0) == 0x80)
            ++from;
        seen.remove_prefix(from);
    } else {
        std::string line = " " + label + answer + kMark;
        if (static_cast<i64>(line.size()) <= width) return qyFit(line, width);
        if (const i64 cells = textCellWidth(line); cells <= width)
            return line.append(static_cast<size_t>(width - cells), ' ');
    }
    std::string head = " " + label;
    i64 room = width - textCellWidth(head) - 2;
    if (room < 1) {
        head.resize(1);  // the leading blank alone
        room = width - 3;
    }
    // The clusters of the answer that fit, counted from its end.
    std::vector<size_t> starts;
    for (size_t pos = 0; pos < seen.size(); pos = clusterEnd(seen, pos)) starts.push_back(pos);
    size_t from = seen.size();
    i64 cells = 0;
    while (!starts.empty()) {
        const size_t start = starts.back();
        const i64 w = textCellWidth(seen.substr(start, from - start));
        if (cells + w > room) break;
        cells += w;
        from = start;
        starts.pop_back();
    }
    std::string line = head + kCut;
    line.append(seen.substr(from));
    line += kMark;
    const i64 pad = width - textCellWidth(line);
    if (pad > 0) line.append(static_cast<size_t>(pad), ' ');
    return line;
}
