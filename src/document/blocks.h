// Block marks: whether a position is inside the marked and shown block.
#pragma once

#include "shell/globals.h"

bool blockSet();
bool isInBlock(i64 r, i64 c);
