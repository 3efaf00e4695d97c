// What the terminal layer delivers to the shell: one event per key, mouse action, paste,
// window-size change, wake-up or request to end.
#pragma once

#include <string>

struct Event {
    enum class Kind {
        Key,      // text: the key name ("a", "é", "ctrl+k", "alt+u", "pgup", "space", ...)
        Click,    // a mouse button went down; button "left", "middle" or "right"
        Motion,   // the pointer moved; button is the one held ("left", ...) or ""
        Wheel,    // button "up", "down", "left" or "right"
        Release,  // a mouse button went up; button as far as the terminal tells, else ""
        Paste,    // text: everything between the bracketed-paste markers
        Resize,   // x, y: the new terminal width and height
        Wake,     // a timer thread asked the loop to act
        Quit,     // somebody outside asked the program to end (SIGTERM, SIGINT, SIGQUIT)
        HangUp,   // the terminal is gone (SIGHUP, end of input): end now, nobody can answer
    };
    Kind kind = Kind::Key;
    std::string text;
    std::string button;
    int x = 0;  // cells from 0 at the left (Resize: columns)
    int y = 0;  // cells from 0 at the top (Resize: rows)

    bool operator==(const Event&) const = default;
};
