// Find and replace: the search text and its options live in the find globals; a match lies
// within one line and is found line by line, never wrapping around the document.
#pragma once

#include <string>
#include <string_view>

#include "shell/globals.h"

// Whether the search text occurs in `line` at byte offset `pos` under the current options.
bool matchAt(std::string_view line, i64 pos);
// The nearest match from (sr, sc) in the given direction; on success the cursor moves to its
// start and the result is true, on failure the cursor stays.
bool searchFrom(i64 sr, i64 sc, bool forward);

// The options answer: "u" ignore case, "w" whole words, "b" backwards, in any case, anywhere.
void parseFindOpts(std::string_view opts);
// The find after its options prompt, and ^L / Next Find.
void doFind();
void doFindNext();

// The replace run from the cursor: all at once, or one match at a time through the
// "confirmrepl" prompt, whose keys go to handleConfirmRepl.
void startReplace();
void handleConfirmRepl(const std::string& key);
void replaceCurrentMatch();
// The whole answer of the replace-options prompt: the find options, "n" for no confirmation,
// "g" to start from the top, then the replace run.
void replaceOptsAnswered(std::string_view answer);
