// Styled text at the screen boundary: styles, runs, rows, and the cell grid that rows are placed
// on. Only the terminal writer turns a Canvas into escape sequences.
#pragma once

#include <bit>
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

// Canvas cells name their style by a small number: every distinct style gets one for the life of
// the program (a screen uses a few dozen). 0 is the terminal's default style.
using StyleId = uint16_t;
StyleId internStyle(const Style& style);
const Style& styleOf(StyleId id);

struct Run {
    std::string text;
    Style style;
    int column = -1;  // the cell of the row the run starts in; -1 right after the run before
    bool operator==(const Run&) const = default;
};

// One screen row: runs drawn left to right. The screens count one cell per character; on the
// terminal each grapheme cluster takes the cells it is drawn with (see placeRow).
struct StyledRow {
    std::vector<Run> runs;

    void add(std::string text, const Style& style);
    // Text that starts at cell `column` of the row, whatever the terminal widths before it:
    // what comes before is cut there or padded to it, so boxes drawn over text stay square.
    void addAt(int column, std::string text, const Style& style);
    void append(const StyledRow& other);  // flows after this row's runs, columns dropped
    void appendAt(int column, const StyledRow& other);  // likewise, from cell `column`
    std::string plainText() const;                      // the row's characters without styles
    int cellCount() const;  // characters in the row, one cell each in the screens' measure
    bool operator==(const StyledRow&) const = default;
};

using Screen = std::vector<StyledRow>;

// Splits text into characters: one UTF-8 sequence each, by the lead byte's announced length
// (cut at the end of the text). Calls fn(std::string_view bytes) for each.
template <class Fn>
void forEachCell(std::string_view text, Fn&& fn);

// One terminal cell: the grapheme cluster that starts in it, or the right half of a wide one,
// and its style. Compact and free of padding, so rows compare with memcmp. Only placeText and
// placeRow fill cells, and they store nothing a terminal would act on: control characters,
// invalid bytes and marks with nothing to join are stored as visible stand-ins.
struct Cell {
    uint32_t glyph = ' ';  // up to four bytes of UTF-8, or a reference to a longer cluster
    StyleId styleId = 0;
    uint8_t width = 1;     // cells the cluster takes: 1 or 2; 0 in the right half of a wide one
    uint8_t info = 1 | 8;  // bits 0-2 bytes held in `glyph` (0 for a reference), bit 3 exact
                           // width, bits 4-6 cells a terminal of other width rules may cover

    std::string_view text() const;  // the cluster's bytes; "" in the right half of a wide one
    const Style& style() const { return styleOf(styleId); }
    bool exactWidth() const { return (info & 8) != 0; }
    int overflow() const { return (info >> 4) & 7; }
    bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 8);
// `glyph` holds UTF-8 bytes in memory order, and ' ' as a number is the one-byte blank.
static_assert(std::endian::native == std::endian::little);

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Cell> cells;  // row-major
    // Which canvas this is (a copy is another) and a count of writes to each row: a row whose
    // count is the same as when the writer last drew this canvas need not be compared again.
    uint64_t serial;
    std::vector<uint32_t> rowWrites;

    Canvas();
    Canvas(int w, int h);
    Canvas(const Canvas& other);
    Canvas& operator=(const Canvas& other);
    Canvas(Canvas&& other) noexcept;
    Canvas& operator=(Canvas&& other) noexcept;

    // Writable access counts as a write to the row.
    Cell& at(int x, int y) {
        ++rowWrites[static_cast<size_t>(y)];
        return cells[static_cast<size_t>(y) * width + x];
    }
    const Cell& at(int x, int y) const { return cells[static_cast<size_t>(y) * width + x]; }
    const Cell* row(int y) const { return cells.data() + static_cast<size_t>(y) * width; }
    Cell* writeRow(int y) {
        ++rowWrites[static_cast<size_t>(y)];
        return cells.data() + static_cast<size_t>(y) * width;
    }
    std::string rowText(int y) const;  // the clusters of row y, for tests and debugging
};

// Places the clusters of `text` on row y from cell x, each on the cells a terminal gives it, and
// none at or past cell endX (a wide one that would straddle it leaves a blank). Returns the cell
// after the last one filled.
int placeText(Canvas& canvas, int x, int y, int endX, std::string_view text, const Style& style);

// Places a row from cell x of row y up to cell endX: its runs in order, a run with a column at
// that cell, cut at endX and filled to it with blanks of the last run's style. A cluster that
// spans two runs takes the style of its first character.
void placeRow(Canvas& canvas, int x, int y, int endX, const StyledRow& row);

// Rows placed at (x, y); higher depth is drawn over lower.
struct Layer {
    int x = 0;
    int y = 0;
    int depth = 0;
    Screen rows;
};

// Plain text lines (split at "\n") as unstyled rows.
Screen plainRows(std::string_view text);

// Draws the layers onto a width x height canvas in order of depth; cells outside are clipped.
Canvas composeLayers(int width, int height, std::vector<Layer> layers);

template <class Fn>
void forEachCell(std::string_view text, Fn&& fn) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t n = static_cast<size_t>(utf8CharLen(text, i));
        fn(text.substr(i, n));
        i += n;
    }
}
