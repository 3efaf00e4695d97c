// The keys and prompts of the writing tools: the spell check's choices, the thesaurus's choice
// of synonym and the calculator box. The tools' logic lives in tools/.
#pragma once

#include <string>

#include "shell/globals.h"

// --- Spell check ----------------------------------------------------------------------------
void startSpell();
// Offers the next misspelled word from (r, c) in the prompt, or ends the check.
void spellFrom(i64 r, i64 c);
void handleSpellKey(const std::string& key);
void replaceSpellWord(const std::string& repl);

// --- Thesaurus ------------------------------------------------------------------------------
void startThesaurus();
void handleThesKey(const std::string& key);

// --- Calculator -----------------------------------------------------------------------------
void handleCalcWidget(const std::string& key);
