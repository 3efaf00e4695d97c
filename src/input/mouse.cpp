// Mouse handling. Clicks and drags in the text arrive with the mouse commands; until then the
// events are accepted and change nothing.
#include "input/mouse.h"

void Form_Mouse(const std::string& kind, const std::string& button, i64 x, i64 y) {
    (void)kind;
    (void)button;
    (void)x;
    (void)y;
}

void qy_Click(i64 x, i64 y) {
    (void)x;
    (void)y;
}
