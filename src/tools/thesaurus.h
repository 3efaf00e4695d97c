// The thesaurus: synonyms from a MyThes data file (path or address), read once per run, or from
// a small built-in table when that file cannot be read.
#pragma once

#include <string_view>

#include "shell/globals.h"

void initThesaurus();
void loadThesaurus();

// Fills gThes from the text of a MyThes data file (the first line, its character set, skipped).
void parseThesaurusText(std::string_view text);

// Looks up the word at the cursor. True when it has synonyms: gThesWord, gThesStart, gThesEnd
// and gThesSyn then describe the offer; otherwise the message says why not.
bool lookupThesaurusAtCursor();

// The prompt label listing the synonyms on offer.
std::string thesPromptLabel();

// Puts synonym number `choice` (from 1) in place of the word; false, changing nothing, when
// there is no such synonym or it cannot be chosen with one digit.
bool applySynonym(i64 choice);
