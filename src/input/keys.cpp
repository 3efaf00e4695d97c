// Key dispatch. Every key counts as consumed so the shell applies no default handling of its own
// ("ctrl+c" and "esc" are editor keys); the editing commands are bound on top of this.
#include "input/keys.h"

#include "shell/globals.h"
#include "shell/shell.h"

void Form_Key(const std::string& key) {
    ConsumeKey();
    (void)key;
    gMessage.clear();
}
