// Soft wrap on paper: a long line cut into rows of a width for printing, without changing the
// text. The rows of the screen are document/vis_rows'.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/globals.h"

// The line cut at its wrapSegments: the rows' texts, trailing spaces included.
std::vector<std::string> wrapLineText(std::string_view line, i64 ww);
