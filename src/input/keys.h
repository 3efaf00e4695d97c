// The key and paste dispatcher: every key the user presses arrives here by name and goes to the
// first active handler (dialog, auto-scroll, preview, prompt, repeat count, menus, prefixes) or
// to the single-key table; pasted text goes to the prompt or the document.
#pragma once

#include <string>

void Form_Key(const std::string& key);
// Text pasted through the terminal: the open prompt's answer takes it, else the document in the
// editor (an empty paste is the Insert key); with a menu or a dialog open, or another screen, it
// goes nowhere.
void Form_Paste(const std::string& txt);
void macroToggle();
void macroPlay();
