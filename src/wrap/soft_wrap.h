// Soft wrap on paper: a long line cut into rows of a width for printing, without changing the
// text. The rows of the screen are document/vis_rows'.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/globals.h"

// The byte offsets at which a printed line's rows start, the first always 0: broken and measured
// as the screen's soft wrap breaks the line (a wide character takes two columns, a script written
// without spaces breaks between its words), so paper and screen agree on every row. Print
// controls take no room on paper; those before a row's first character start that row.
std::vector<ByteOffset> printRowStarts(std::string_view line, i64 ww);
// The line cut at its printRowStarts: the rows' texts, trailing spaces included.
std::vector<std::string> wrapLineText(std::string_view line, i64 ww);
