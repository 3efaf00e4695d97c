// Soft wrap: a long line cut into rows of a width for showing and printing, without changing
// the text. Every character counts one column here, print controls and tabs included.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/globals.h"

// The byte offsets at which the line's rows start, ascending, the first always 0. A row breaks
// after its last space within the width (a word longer than the width is cut), and the spaces
// after that word stay on the row, so no row but the first starts with a space.
std::vector<i64> wrapSegments(std::string_view line, i64 ww);

// The line cut at its segments: the rows' texts, trailing spaces included.
std::vector<std::string> wrapLineText(std::string_view line, i64 ww);
