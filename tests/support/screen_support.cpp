/*
 * Splits each run of a styled row into cells with forEachCell, pairing each cell's bytes with the
 * style of its run.
 */
#include "support/screen_support.h"

std::vector<std::pair<std::string, Style>> cellsOf(const StyledRow& row) {
    std::vector<std::pair<std::string, Style>> cells;
    for (const Run& run : row.runs) {
        forEachCell(run.text, [&](std::string_view ch) { cells.emplace_back(ch, run.style); });
    }
    return cells;
}

std::string textOf(const StyledRow& row) {
    return row.plainText();
}
