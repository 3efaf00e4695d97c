// The keys and prompts of the writing tools: the spell check's choices, the thesaurus's choice
// of synonym and the calculator box. The tools' logic lives in tools/.
#pragma once

#include <string>

#include "state/globals.h"

// --- Spell check ----------------------------------------------------------------------------
void startSpell();
// Offers the next misspelled word from (r, c) in the prompt, or ends the check.
void spellFrom(i64 r, i64 c);
void handleSpellKey(const std::string& key);
void replaceSpellWord(const std::string& repl);

// --- Thesaurus ------------------------------------------------------------------------------
void startThesaurus();
void handleThesKey(const std::string& key);
// A click at content cell (x, y) on the thesaurus list puts in the synonym of that row; true when
// the click fell on the list.
bool thesClick(i64 x, i64 y);
// The mouse wheel over the open list moves the choice.
void thesWheel(i64 dir);

// --- Calculator -----------------------------------------------------------------------------
void handleCalcWidget(const std::string& key);
