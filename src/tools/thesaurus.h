// The thesaurus: the meanings of a word from a MyThes data file (path or address), read once
// per run, or from a small built-in table when that file cannot be read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/globals.h"

void initThesaurus();
void loadThesaurus();

// Fills gThes from the text of a MyThes data file (the first line, its character set, skipped).
// Each word keeps its meaning lines as the file has them, "(pos)|term|term (note)|…", one per
// line.
void parseThesaurusText(std::string_view text);

// One meaning of a word: its part of speech, the synonyms that may take its place (their notes
// dropped), and the opposites and related terms that are shown but never put in.
struct ThesMeaning {
    std::string pos;
    std::vector<std::string> synonyms;
    std::vector<std::string> opposites;
    std::vector<std::string> related;
};
std::vector<ThesMeaning> thesMeanings(std::string_view entry);

// Looks up the word at the cursor. True when it has synonyms: gThesWord, gThesStart, gThesEnd,
// gThesSyn and the list rows then describe the offer, the first synonym chosen; otherwise the
// message says why not.
bool lookupThesaurusAtCursor();

// The prompt label shown while the list is open.
std::string thesPromptLabel();

// Moves the choice by `delta` synonyms, held inside the list.
void moveThesChoice(i64 delta);

// Puts synonym number `choice` (from 1) in place of the word, in the word's case pattern; false,
// changing nothing, when there is no such synonym.
bool applySynonym(i64 choice);
