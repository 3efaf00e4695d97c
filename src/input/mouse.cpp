// Mouse handling. A click while a dialog is open answers the dialog; clicks and drags in the
// text and on the menus arrive with the mouse commands, and until then change nothing.
#include "input/mouse.h"

#include "input/dialog_keys.h"

void Form_Mouse(const std::string& kind, const std::string& button, i64 x, i64 y) {
    (void)kind;
    (void)button;
    (void)x;
    (void)y;
}

void qy_Click(i64 x, i64 y) {
    if (!gDialog.empty()) dialogClick(x, y);
}
