// Styled text at the screen boundary: styles, runs, rows, and the cell grid that layers are
// composed into. Only the terminal writer turns a Canvas into escape sequences.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// A colour written "#" and six hex digits; anything else gives no colour.
std::optional<Rgb> parseHexColour(std::string_view hex);

struct Style {
    std::optional<Rgb> fg;  // terminal default when absent
    std::optional<Rgb> bg;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool operator==(const Style&) const = default;
};

// A style from two "#rrggbb" colours and the bold flag, the form every screen quotes its
// colours in.
Style makeStyle(std::string_view fgHex, std::string_view bgHex, bool bold = false);

struct Run {
    std::string text;
    Style style;
};

// One screen row: runs drawn left to right, one cell per character.
struct StyledRow {
    std::vector<Run> runs;

    void add(std::string text, const Style& style);
    void append(const StyledRow& other);
    std::string plainText() const;  // the row's characters without styles
    int cellCount() const;          // cells the row covers
};

using Screen = std::vector<StyledRow>;

// Splits text into cells: one UTF-8 sequence per cell, by the lead byte's announced length (cut
// at the end of the text). Calls fn(std::string_view cellBytes) for each.
template <class Fn>
void forEachCell(std::string_view text, Fn&& fn);

// A cell holds one character of at most four bytes. Bytes that do not form a valid printable
// character are kept as they came so the writer can show them as a placeholder.
struct Cell {
    char bytes[4] = {' ', 0, 0, 0};
    uint8_t len = 1;
    Style style;

    std::string_view text() const { return {bytes, len}; }
    void set(std::string_view ch, const Style& st);
    bool operator==(const Cell& o) const {
        return len == o.len && std::string_view(bytes, len) == o.text() && style == o.style;
    }
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Cell> cells;  // row-major

    Canvas() = default;
    Canvas(int w, int h);
    Cell& at(int x, int y) { return cells[static_cast<size_t>(y) * width + x]; }
    const Cell& at(int x, int y) const { return cells[static_cast<size_t>(y) * width + x]; }
    std::string rowText(int y) const;  // the characters of row y, for tests and debugging
};

// Rows placed at (x, y); higher depth is drawn over lower.
struct Layer {
    int x = 0;
    int y = 0;
    int depth = 0;
    Screen rows;
};

// Plain text lines (split at "\n") as unstyled rows.
Screen plainRows(std::string_view text);

// Pads every row with unstyled spaces to `width` cells and adds blank rows up to `height`;
// longer rows and extra rows are kept as they are.
void padScreen(Screen& rows, int width, int height);

// Draws the layers onto a width x height canvas in order of depth; cells outside are clipped.
Canvas composeLayers(int width, int height, std::vector<Layer> layers);

template <class Fn>
void forEachCell(std::string_view text, Fn&& fn) {
    size_t i = 0;
    while (i < text.size()) {
        size_t n = static_cast<size_t>(utf8SeqLen(static_cast<unsigned char>(text[i])));
        if (n > text.size() - i) n = text.size() - i;
        fn(text.substr(i, n));
        i += n;
    }
}
