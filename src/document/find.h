// Finding and replacing text: the search text and its options live in the find globals; a match
// lies within one line and is found line by line, never wrapping around the document.
#pragma once

#include <string>
#include <string_view>

#include "state/globals.h"

// Whether the search text occurs in `line` at byte offset `pos` under the current options.
bool matchAt(std::string_view line, ByteOffset pos);
// The nearest match from (sr, sc) in the given direction; on success the cursor moves to its
// start and the result is true, on failure the cursor stays.
bool searchFrom(i64 sr, ByteOffset sc, bool forward);

// The options answer: "u" ignore case, "w" whole words, "b" backwards, in any case, anywhere.
void parseFindOpts(std::string_view opts);
// The find after its options prompt, and ^L / Next Find.
void doFind();
void doFindNext();

// --- Replacing (the replace dialogue that drives these is input/replace) -------------------
// The match under the cursor becomes the replacement text; the cursor ends just after it.
void replaceCurrentMatch();
// Replaces every match from the cursor to the end of the document, each changed line rebuilt
// once; the cursor ends after the last replacement.
void replaceRemaining();
// Steps the cursor over the match under it, however many bytes the match spans.
void skipCurrentMatch();
