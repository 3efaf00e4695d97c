// The mouse inside the window: a click places the cursor, a double click selects a word, a drag
// marks a block, a drag that starts inside the shown block moves it, and the wheel scrolls; the
// menu bar, the drop-downs, the dialogs and the opening menu's list answer clicks too.
#pragma once

#include <string>

#include "state/globals.h"

// kind: "click", "press", "motion", "wheel", "release"; button: "left", "right", "up", "down", "".
// x, y: terminal cells from the frame's top-left corner.
void Form_Mouse(const std::string& kind, const std::string& button, i64 x, i64 y);

// A left click at content coordinates (0, 0 at the content's top-left cell, row 0 the menu bar).
void qy_Click(i64 x, i64 y);

// Moves the cursor to the character drawn at content cell (x, y) of the text rows. Near the
// left and right edges of a view scrolled sideways, the cursor goes about a screen further.
void setCursorFromCanvas(i64 x, i64 y);
void handleMousePress();
void handleMouseDrag(i64 lx, i64 ly);
void handleMouseRelease();
// Marks the word the character at the cursor belongs to as the block; nothing on a space.
void selectWordAtCursor();
// Rows 3 to gH - 2: the text rows.
bool inTextArea(i64 y);

// Where presses read the time that tells a double click (two presses within 400 ms): the system
// clock, unless a test puts a clock of its own in; nullptr puts the system clock back.
using MouseClock = WallTime (*)();
void setMouseClock(MouseClock clock);
