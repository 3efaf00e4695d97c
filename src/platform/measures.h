// The integer every position, count and size in the editor is held in, and names for the three
// measures a position in a line can be in. They are all the same integer; the name in a
// signature says which measure a value is, where a short parameter name would not.
#pragma once

#include <cstdint>

using i64 = std::int64_t;

// Bytes of UTF-8 from the start of a line: the cursor, block marks, find positions, gLeft.
using ByteOffset = i64;
// Characters (UTF-8 sequences) from the start of a line: column blocks, tab stops, the status
// line's column.
using CharColumn = i64;
// Characters other than the print controls: the measure of wrapping, reformat and centring.
using TextWidth = i64;
