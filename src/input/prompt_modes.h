// The prompt modes: the one table of what each prompt's answer does, and the dispatch of keys
// while a prompt is open.
#pragma once

#include <string>

// A key while a prompt is open: edits the answer, cancels, or hands the answer to its mode's
// completion on Enter; a mode that answers with single keys gets every key.
void handlePrompt(const std::string& key);
