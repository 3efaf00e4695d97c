// The prompt line: a one-line answer typed at the bottom of the screen. Commands open it with a
// mode and a label; what the answer does is the mode's row in input/prompt_modes.
#pragma once

#include <string>

// Opens the prompt line with a mode and a label and an empty answer.
void openPrompt(const std::string& mode, const std::string& label);

// Closes the prompt line: no mode, label or answer.
void closePrompt();

// Edits the answer by a key: Backspace removes its last character, Space and text keys append.
void editPromptAnswer(const std::string& key);

// Text pasted while a prompt is open joins the answer, without line breaks.
void promptPaste(const std::string& text);
