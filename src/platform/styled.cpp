// Styled rows and the layer compositor.
#include "platform/styled.h"

#include <algorithm>

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Rgb> parseHexColour(std::string_view hex) {
    if (hex.size() != 7 || hex[0] != '#') return std::nullopt;
    uint8_t v[3];
    for (int i = 0; i < 3; ++i) {
        int hi = hexDigit(hex[1 + 2 * i]), lo = hexDigit(hex[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        v[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return Rgb{v[0], v[1], v[2]};
}

Style makeStyle(std::string_view fgHex, std::string_view bgHex, bool bold) {
    Style st;
    st.fg = parseHexColour(fgHex);
    st.bg = parseHexColour(bgHex);
    st.bold = bold;
    return st;
}

void StyledRow::add(std::string text, const Style& style) {
    if (text.empty()) return;
    if (!runs.empty() && runs.back().style == style) {
        runs.back().text += text;
        return;
    }
    runs.push_back(Run{std::move(text), style});
}

void StyledRow::append(const StyledRow& other) {
    for (const Run& r : other.runs) add(r.text, r.style);
}

std::string StyledRow::plainText() const {
    std::string s;
    for (const Run& r : runs) s += r.text;
    return s;
}

int StyledRow::cellCount() const {
    int n = 0;
    for (const Run& r : runs) forEachCell(r.text, [&](std::string_view) { ++n; });
    return n;
}

void Cell::set(std::string_view ch, const Style& st) {
    size_t n = std::min<size_t>(ch.size(), 4);
    std::copy_n(ch.data(), n, bytes);
    len = static_cast<uint8_t>(n);
    style = st;
}

Canvas::Canvas(int w, int h)
    : width(std::max(w, 0)),
      height(std::max(h, 0)),
      cells(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0))) {}

std::string Canvas::rowText(int y) const {
    std::string s;
    if (y < 0 || y >= height) return s;
    for (int x = 0; x < width; ++x) s += at(x, y).text();
    return s;
}

Screen plainRows(std::string_view text) {
    Screen rows;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        StyledRow row;
        row.add(std::string(text.substr(start, nl == std::string_view::npos ? nl : nl - start)),
                Style{});
        rows.push_back(std::move(row));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return rows;
}

void padScreen(Screen& rows, int width, int height) {
    for (StyledRow& row : rows) {
        int cells = row.cellCount();
        if (cells < width) row.add(std::string(static_cast<size_t>(width - cells), ' '), Style{});
    }
    while (static_cast<int>(rows.size()) < height) {
        StyledRow row;
        if (width > 0) row.add(std::string(static_cast<size_t>(width), ' '), Style{});
        rows.push_back(std::move(row));
    }
}

Canvas composeLayers(int width, int height, std::vector<Layer> layers) {
    Canvas canvas(width, height);
    std::stable_sort(layers.begin(), layers.end(),
                     [](const Layer& a, const Layer& b) { return a.depth < b.depth; });
    for (const Layer& layer : layers) {
        for (size_t r = 0; r < layer.rows.size(); ++r) {
            int y = layer.y + static_cast<int>(r);
            if (y < 0 || y >= height) continue;
            int x = layer.x;
            for (const Run& run : layer.rows[r].runs) {
                forEachCell(run.text, [&](std::string_view ch) {
                    if (x >= 0 && x < width) canvas.at(x, y).set(ch, run.style);
                    ++x;
                });
            }
        }
    }
    return canvas;
}
