// The dot-command lines of the document: which lines they are, kept up to date from the change
// reports of the line buffer so that finding them costs the number of dot lines, not the length
// of the document.
#pragma once

#include <string_view>
#include <vector>

#include "state/globals.h"

// A line whose first byte is a full stop (leading spaces make it text).
inline bool isDotCmd(std::string_view line) {
    return !line.empty() && line[0] == '.';
}

// Called for every change report of the line buffer (see noteLinesChanged).
void noteDotLinesChanged(i64 first, i64 endAfter);

// The rows of the dot lines, ascending. Rebuilt by a full scan when the lines changed without a
// report the index could follow.
const std::vector<i64>& dotLineRows();
