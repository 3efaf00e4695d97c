// Loop events built in one call, as the terminal layer would deliver them.
#pragma once

#include <string>
#include <utility>

#include "platform/event.h"

inline Event makeEvent(Event::Kind kind, int x = 0, int y = 0, std::string button = "",
                       std::string text = "") {
    Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = std::move(button);
    e.text = std::move(text);
    return e;
}
