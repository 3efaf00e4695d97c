// Mouse input inside the window.
#pragma once

#include <string>

#include "shell/globals.h"

// kind: "click", "press", "motion", "wheel", "release"; button: "left", "right", "up", "down", "".
// x, y: terminal cells from the frame's top-left corner.
void Form_Mouse(const std::string& kind, const std::string& button, i64 x, i64 y);

// A left click at content coordinates (0, 0 at the content's top-left cell).
void qy_Click(i64 x, i64 y);
