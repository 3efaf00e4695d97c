// Text exchanged with the outside: the clipboard commands, which keep an internal copy (gClip)
// beside the operating system's clipboard, and inserting pasted text. Where a terminal paste
// goes is the paste handler's choice (Form_Paste, input/keys).
#pragma once

#include <string>

void clipCopy();
void clipCut();
void clipPaste();

// Inserts the text at the cursor, its line ends (CR LF, CR, LF) becoming line breaks.
void pasteString(const std::string& txt);
