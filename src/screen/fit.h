// Fitting text to a width, as every screen lays out its rows.
#pragma once

#include <string>
#include <string_view>

#include "platform/measures.h"

// `s` padded with spaces or cut to exactly `width` bytes; "" for a width below 1. The measure is
// bytes, so a multi-byte character counts as its length and a cut may fall inside one.
std::string qyFit(const std::string& s, i64 width);

// `s` padded with spaces or cut to exactly `width` characters: a multi-byte character counts as
// one cell and is never cut in half. For text whose characters may be more than one byte.
std::string fitChars(const std::string& s, i64 width);

// `s` padded with spaces or cut to exactly `width` terminal cells: grapheme clusters are kept
// whole, and a wide one that would straddle the edge gives way to a blank. For rows whose text
// may be in any script (file names, messages).
std::string fitCells(std::string_view s, i64 width);
// The cells `s` takes laid out from cell 0, as fitCells counts them.
i64 textCells(std::string_view s);
// The clusters of `s` on cells [from, to) as a terminal lays them out from cell 0, padded to
// to - from cells: a wide cluster cut by either edge becomes a blank, so what is left of a row
// beside a box keeps its cells.
std::string cellSlice(std::string_view s, i64 from, i64 to);

// The prompt line of `width` cells: " ", the label, the answer typed so far and the light-shade
// mark where typing goes on. When that is wider than the row, the label keeps its start and is
// cut at its end with an ellipsis, and the answer keeps at least a few cells of its end (an
// ellipsis standing for the part cut off on its left), so a question is never hidden.
std::string promptLine(const std::string& label, const std::string& answer, i64 width);
