// Cursor movement and scrolling.
#pragma once

#include "shell/globals.h"

// Scrolls the view by delta rows (the auto-scroll wake step).
void scrollView(i64 delta);
