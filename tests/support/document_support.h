// Putting a document in place for a test: lines, hard-return flags and cursor, with the undo
// baseline following so that the test's own change is the next undo step.
#pragma once

#include <string>
#include <vector>

#include "state/globals.h"

// `hard` empty gives every line a hard return.
void loadDocument(std::vector<std::string> lines, HardFlags hard = {}, i64 row = 0, i64 col = 0);
