// Key handling for the spell check, thesaurus and calculator: which key means which choice.
#include "input/writing_tools.h"

#include <string_view>

#include "input/prompt.h"
#include "platform/text.h"
#include "tools/calculator.h"
#include "tools/dictionary.h"
#include "tools/spell_check.h"
#include "tools/thesaurus.h"

// The digit 1-9 a key names, or 0.
static i64 choiceDigit(const std::string& key) {
    if (key.size() != 1 || key[0] < '1' || key[0] > '9') return 0;
    return key[0] - '0';
}

// --- Spell check ----------------------------------------------------------------------------

void startSpell() {
    loadDictionary();
    if (gDictCount == 0) {
        gMessage = "No dictionary found (set 'dictionary' in the config)";
        return;
    }
    spellFrom(gRow, gCol);
}

void spellFrom(i64 r, i64 c) {
    if (!findSpellWord(r, c)) {
        closePrompt();
        gMessage = "Spell check complete";
        return;
    }
    openPrompt("spell", spellPromptLabel());
}

void handleSpellKey(const std::string& key) {
    if (key == "esc") {
        closePrompt();
        gMessage = "Spell check stopped";
        return;
    }
    const std::string k = utf8Lower(key);
    if (k == "i") {
        spellFrom(gRow, gSpellEnd);
    } else if (k == "a") {
        addToPersonalDict(gSpellWord);
        spellFrom(gRow, gSpellEnd);
    } else if (k == "r") {
        openPrompt("spellrepl", spellReplaceLabel());
    } else if (const i64 d = choiceDigit(key); d > 0 && d <= static_cast<i64>(gSpellSugg.size())) {
        replaceSpellWord(gSpellSugg[static_cast<size_t>(d - 1)]);
    }
}

void replaceSpellWord(const std::string& repl) {
    const i64 after = replaceSpellRange(repl);
    closePrompt();
    spellFrom(gRow, after);
}

// --- Thesaurus ------------------------------------------------------------------------------

void startThesaurus() {
    if (lookupThesaurusAtCursor()) openPrompt("thes", thesPromptLabel());
}

void handleThesKey(const std::string& key) {
    if (key == "esc") {
        closePrompt();
        gMessage.clear();
        return;
    }
    if (applySynonym(choiceDigit(key))) closePrompt();
}

// --- Calculator -----------------------------------------------------------------------------

void handleCalcWidget(const std::string& key) {
    if (key == "esc") {
        closeCalculator();
        gMessage.clear();
    } else if (key == "enter") {
        calcEnter();
    } else if (key == "backspace" || key == "ctrl+h") {
        calcBackspace();
    } else if (key == "c" || key == "C") {
        calcClear();
    } else if (key == "i" || key == "I") {
        calcInsertResult();
    } else if (key == "space") {
        calcType(' ');
    } else if (key.size() == 1 &&
               std::string_view("0123456789+-*/().%").find(key[0]) != std::string_view::npos) {
        calcType(key[0]);
    }
}
