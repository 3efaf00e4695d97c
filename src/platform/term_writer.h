// Turns canvases into terminal output: only the cells that changed since the last frame, with
// attributes sent only where they differ, in one buffer per frame.
#pragma once

#include <string>

#include "platform/styled.h"

struct TermWriter {
    Canvas last;             // what the terminal shows now
    bool haveLast = false;   // false: the next frame is drawn in full
    bool trueColour = true;  // 24-bit colour; false: nearest of the 256-colour palette
    // Where the last frame left the terminal, so the next one need not set it again.
    Style pen;         // the attributes the terminal draws with now (valid with haveLast)
    int cursorX = -1;  // the terminal cursor's cell; -1 when not known
    int cursorY = -1;
};

// Whether the environment says the terminal takes 24-bit colour (COLORTERM truecolor/24bit).
bool terminalHasTrueColour();

// The bytes that bring the terminal from the last frame to `next`.
std::string writerFrame(TermWriter& writer, const Canvas& next);

// Forget what the terminal shows (after a resize, a stop and continue): the next frame clears
// the screen and draws everything.
void writerInvalidate(TermWriter& writer);
