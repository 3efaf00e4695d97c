// The key dispatcher: every key the user presses arrives here by name and goes to the first
// active handler (dialog, auto-scroll, preview, prompt, repeat count, menus, prefixes) or to
// the single-key table.
#pragma once

#include <string>

void Form_Key(const std::string& key);
void macroToggle();
void macroPlay();
