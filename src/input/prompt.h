// The prompt line: a one-line answer typed at the bottom of the screen, handed on Enter to the
// command that asked for it. Every prompt mode and what its answer does is in this module's
// table; commands open a prompt and never complete one themselves.
#pragma once

#include <string>

// Opens the prompt line with a mode and a label and an empty answer.
void openPrompt(const std::string& mode, const std::string& label);
void closePrompt();

void handlePrompt(const std::string& key);

// Closes the prompt line: no mode, label or answer.
void closePrompt();

// Text pasted while a prompt is open joins the answer, without line breaks.
void promptPaste(const std::string& text);
