// Turns canvases into terminal output: only the cells that changed since the last frame, with
// attributes sent only where they differ and rows that moved scrolled rather than redrawn, in
// one buffer per frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/styled.h"

struct TermWriter {
    Canvas last;                      // what the terminal shows now
    bool haveLast = false;            // false: the next frame is drawn in full
    bool trueColour = true;           // 24-bit colour; false: nearest of the 256-colour palette
    bool eraseWithBackground = true;  // erasing a line leaves the current background colour
    // Where the last frame left the terminal, so the next one need not set it again.
    StyleId pen = 0;   // the attributes the terminal draws with now (valid with haveLast)
    int cursorX = -1;  // the terminal cursor's cell; -1 when not known
    int cursorY = -1;
    uint64_t drawnSerial = 0;  // the canvas drawn last, and the write counts of its rows then
    std::vector<uint32_t> drawnRowWrites;
    std::vector<uint64_t> lastHashes;  // per row of `last`: the scroll search compares these
    std::vector<uint64_t> nextHashes;  // the same for the frame being built
    std::string out;                 // the bytes of the frame being built
    std::vector<uint8_t> pending;    // per cell: still to be written in this frame
    std::vector<int16_t> paletteFg;  // per style: its 256-colour foreground, -1 not yet found
    std::vector<int16_t> paletteBg;  // likewise for the background
    // The attribute change from one style to another, by the pair of style ids.
    struct SgrMemo {
        uint32_t key = UINT32_MAX;
        bool trueColour = true;
        std::string bytes;
    };
    std::array<SgrMemo, 64> sgrMemo;
};

// Whether the environment says the terminal takes 24-bit colour: COLORTERM truecolor or 24bit,
// or a TERM whose name ends in "-direct" (the terminfo convention for direct colour).
bool terminalHasTrueColour();

// Whether erasing part of a line fills it with the current background colour, as xterm, VTE,
// kitty, tmux and the Linux console do. GNU screen (TERM screen*, outside tmux) does not by
// default.
bool terminalErasesWithBackground();

// The entry of the 256-colour palette (16 to 255; the first sixteen are left out because every
// terminal theme redefines them) that looks most like `c`: nearest in CIELAB, where a grey is
// taken for a coloured one only when no entry of the colour cube keeps its hue.
int nearestPaletteIndex(const Rgb& c);

// The bytes that bring the terminal from the last frame to `next`; valid until the next call.
const std::string& writerFrame(TermWriter& writer, const Canvas& next);

// Forget what the terminal shows (after a resize, a stop and continue): the next frame clears
// the screen and draws everything.
void writerInvalidate(TermWriter& writer);
