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
        pos += static_cast<size_t>(utf8CharLen(s, pos));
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

i64 textCells(std::string_view s) {
    i64 cells = 0;
    for (size_t pos = 0; pos < s.size();) {
        const size_t end = clusterEnd(s, pos);
        cells += cellsOf(s, pos, end);
        pos = end;
    }
    return cells;
}

// An answer longer than this many bytes per cell of its line cannot show whole: only that much
// of its end is looked at, so that a pasted megabyte costs a frame no more than a line does.
static constexpr size_t kMaxBytesPerCell = 32;

// The leading clusters of `text` that fit in `room` cells.
static std::string_view headCells(std::string_view text, i64 room) {
    size_t end = 0;
    i64 cells = 0;
    while (end < text.size()) {
        const size_t next = clusterEnd(text, end);
        const i64 w = textCellWidth(text.substr(end, next - end));
        if (cells + w > room) break;
        cells += w;
        end = next;
    }
    return text.substr(0, end);
}

// The trailing clusters of `text` that fit in `room` cells.
static std::string_view tailCells(std::string_view text, i64 room) {
    std::vector<size_t> starts;
    for (size_t pos = 0; pos < text.size(); pos = clusterEnd(text, pos)) starts.push_back(pos);
    size_t from = text.size();
    i64 cells = 0;
    while (!starts.empty()) {
        const size_t start = starts.back();
        const i64 w = textCellWidth(text.substr(start, from - start));
        if (cells + w > room) break;
        cells += w;
        from = start;
        starts.pop_back();
    }
    return text.substr(from);
}

// A long answer is never squeezed below this many cells while the label takes the rest: the
// user must see where typing goes on.
static constexpr i64 kAnswerCells = 12;

std::string promptLine(const std::string& label, const std::string& answer, i64 width) {
    static const std::string kMark = "\u2591", kCut = "\u2026";
    if (width < 1) return "";
    std::string_view seen = answer;
    bool answerCut = false;
    const size_t window = static_cast<size_t>(width + 2) * kMaxBytesPerCell;
    if (answer.size() > window) {
        size_t from = answer.size() - window;
        while (from < answer.size() && (static_cast<unsigned char>(answer[from]) & 0xC0) == 0x80)
            ++from;
        seen.remove_prefix(from);
        answerCut = true;
    } else {
        std::string line = " " + label + answer + kMark;
        if (static_cast<i64>(line.size()) <= width) return qyFit(line, width);
        if (const i64 cells = textCellWidth(line); cells <= width)
            return line.append(static_cast<size_t>(width - cells), ' ');
    }
    // The row is " " + label + answer + mark. The question is what a user must read before
    // answering, so the label keeps its start and gives up its end; the answer keeps a few cells
    // of its end, enough to see what was typed last.
    const i64 labelCells = textCellWidth(label);
    const i64 answerCells = answerCut ? width : textCellWidth(seen);
    const i64 free = width - 2;  // less the leading blank and the mark
    const i64 reserve = std::min(answerCells, std::clamp<i64>(free / 3, 1, kAnswerCells));
    const i64 answerRoom = std::max(reserve, free - labelCells);
    std::string line = " ";
    const i64 labelRoom = free - std::min(answerCells, answerRoom);
    if (labelCells <= labelRoom) {
        line += label;
    } else if (labelRoom >= 1) {
        line.append(headCells(label, labelRoom - 1));
        line += kCut;
    }
    if (answerCells <= answerRoom) {
        line.append(seen);
    } else {
        line += kCut;
        line.append(tailCells(seen, answerRoom - 1));
    }
    line += kMark;
    const i64 cells = textCellWidth(line);
    if (cells > width)
        return std::string(headCells(line, width)) +
               std::string(static_cast<size_t>(width - textCellWidth(headCells(line, width))), ' ');
    line.append(static_cast<size_t>(width - cells), ' ');
    return line;
}
