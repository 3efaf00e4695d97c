// The prompt line: a one-line answer typed at the bottom of the screen, handed on Enter to the
// command that asked for it.
#pragma once

#include <string>

void handlePrompt(const std::string& key);

// Text pasted while a prompt is open joins the answer, without line breaks.
void promptPaste(const std::string& text);
