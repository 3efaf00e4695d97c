// The spell check's walk through the document and the single-word check. A word is a maximal
// run of word characters (letters, digits, "_", every non-ASCII character) with the apostrophes
// between them; hyphens, other apostrophes and print controls end words, and dot-command lines
// are skipped whole.
#pragma once

#include <string>
#include <vector>

#include "state/globals.h"

struct WordSpan {
    bool found = false;
    i64 row = 0;
    i64 start = 0;  // byte offsets in the line: the word is [start, end)
    i64 end = 0;
};

// The first misspelled word at or after line r, byte c; the walk does not wrap around.
WordSpan nextMisspelled(i64 r, i64 c);

// Finds the next misspelled word from (r, c). When there is one the cursor moves to its start and
// gSpellWord, gSpellEnd and gSpellSugg describe it; false at the end of the document.
bool findSpellWord(i64 r, i64 c);

// `word` written with the case pattern of `model`, the word it replaces: all capitals when the
// model is (HAPPY -> JOYFUL), a capital first letter when the model has one (Happy -> Joyful).
// A word with capitals of its own (a name) keeps them, as does anything after a lower-case model.
std::string withCaseOf(const std::string& model, const std::string& word);

// The text of a span found in the document.
std::string spanText(const WordSpan& span);

// "1)first 2)second " : the numbered choices of a prompt label.
std::string numberedChoices(const std::vector<std::string>& choices);

// The prompt labels for the word on offer: the choices, and the replacement question.
std::string spellPromptLabel();
std::string spellReplaceLabel();

// Puts repl in place of the word on offer (from the cursor to gSpellEnd) and returns the byte
// offset just after it.
i64 replaceSpellRange(const std::string& repl);

// The word around the cursor: extended back while the character before is a word character and
// forward while the one at the position is. An empty span when there is none.
WordSpan wordAtCursor();

// Says in the message line whether the word at the cursor is spelled correctly.
void checkWordAtCursor();
