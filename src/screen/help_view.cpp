// The viewer draws the document's print controls as what they stand for (bold headings, italic,
// underlined and struck-out text) and never shows the control bytes themselves.
#include "screen/help_view.h"

#include <algorithm>

#include "screen/fit.h"

static const Style kHeaderStyle = makeStyle("#10204a", "#ffd166", true);
static const Style kPageStyle = makeStyle("#1a2233", "#f4f4f4");

// Switches the style the control byte `c` stands for; false for a byte that is no print control.
static bool toggleStyle(char c, Style& style) {
    switch (c) {
        case '\x02':  // bold
        case '\x04':  // double strike, shown as bold
            style.bold = !style.bold;
            return true;
        case '\x19':
            style.italic = !style.italic;
            return true;
        case '\x13':
            style.underline = !style.underline;
            return true;
        case '\x18':
            style.strike = !style.strike;
            return true;
        default:
            return false;
    }
}

// One document line in `width` cells: its text in the styles its controls switch, other control
// bytes left out, cut at the right edge and padded to it.
static StyledRow viewRow(std::string_view line, i64 width) {
    StyledRow row;
    Style style = kPageStyle;
    i64 used = 0;
    std::string piece;
    auto flush = [&] {
        if (piece.empty() || used >= width) return;
        const i64 cells = textCells(piece);
        const i64 take = std::min(cells, width - used);
        row.add(take < cells ? cellSlice(piece, 0, take) : piece, style);
        used += take;
        piece.clear();
    };
    for (char c : line) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7f') {
            piece += c;
            continue;
        }
        Style next = style;
        if (toggleStyle(c, next)) {
            flush();
            style = next;
        } else if (c == '\t') {
            piece += ' ';
        }
    }
    flush();
    if (used < width) row.add(std::string(static_cast<size_t>(width - used), ' '), kPageStyle);
    return row;
}

Screen renderHelpView(i64 w, i64 h) {
    const i64 count = static_cast<i64>(gHelpViewLines.size());
    const i64 bodyRows = std::max<i64>(h - 1, 1);
    gHelpViewTop = std::clamp<i64>(gHelpViewTop, 0, std::max<i64>(count - bodyRows, 0));

    Screen rows;
    rows.reserve(static_cast<size_t>(std::max<i64>(h, 0)));
    StyledRow header;
    const i64 last = std::min(gHelpViewTop + bodyRows, count);
    header.add(fitCells(" " + gHelpViewTitle + "    lines " + std::to_string(gHelpViewTop + 1) +
                            "-" + std::to_string(last) + " of " + std::to_string(count) +
                            "    (arrows/PgUp/PgDn/^Q R/^Q C move, Esc or Q closes)",
                        w),
               kHeaderStyle);
    rows.push_back(std::move(header));
    for (i64 i = 0; i < h - 1; ++i) {
        const i64 line = gHelpViewTop + i;
        rows.push_back(
            viewRow(line < count ? std::string_view(gHelpViewLines[static_cast<size_t>(line)]) : "",
                    w));
    }
    return rows;
}
