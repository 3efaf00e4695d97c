// The replace dialogue: after the options are answered, every match is replaced at once, or the
// prompt asks about each match in turn. The prompt line is the prompt module's; these functions
// say through their results whether the confirmation prompt is to stay open.
#pragma once

#include <string>
#include <string_view>

// Starts the replace run from the cursor with gReplNoConfirm deciding how. True when a
// confirmation run has begun: the cursor is on the first match, which the prompt asks about.
bool startReplace();
// The whole answer of the replace-options prompt: the find options, "n" for no confirmation,
// "g" to start from the top; then the replace run starts. Returns what startReplace returns.
bool replaceOptsAnswered(std::string_view answer);
// One key of the confirmation: Y replaces, N skips, A replaces the rest, Esc stops; other keys
// are ignored. True while the run goes on, false once it has ended and said how many it replaced.
bool handleConfirmRepl(const std::string& key);
