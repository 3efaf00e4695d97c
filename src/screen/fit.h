// Fitting text to a width, as every screen lays out its rows.
#pragma once

#include <string>

#include "platform/measures.h"

// `s` padded with spaces or cut to exactly `width` bytes; "" for a width below 1. The measure is
// bytes, so a multi-byte character counts as its length and a cut may fall inside one.
std::string qyFit(const std::string& s, i64 width);

// `s` padded with spaces or cut to exactly `width` characters: a multi-byte character counts as
// one cell and is never cut in half. For text whose characters may be more than one byte.
std::string fitChars(const std::string& s, i64 width);

// The prompt line of `width` cells: " ", the label, the answer typed so far and the light-shade
// mark where typing goes on. When that is wider than the row, the label keeps its start and is
// cut at its end with an ellipsis, and the answer keeps at least a few cells of its end (an
// ellipsis standing for the part cut off on its left), so a question is never hidden.
std::string promptLine(const std::string& label, const std::string& answer, i64 width);
