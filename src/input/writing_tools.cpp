// Key handling for the spell check, thesaurus and calculator: which key means which choice.
#include "input/writing_tools.h"

#include <algorithm>
#include <string_view>

#include "input/prompt.h"
#include "platform/text.h"
#include "tools/calculator.h"
#include "tools/dictionary.h"
#include "tools/downloads.h"
#include "tools/spell_check.h"
#include "tools/thesaurus.h"

// The digit 1-9 a key names, or 0.
static i64 choiceDigit(const std::string& key) {
    // Only a key of one byte from '1' to '9' names a choice, so "7" gives 7 while "0", "10", "é"
    // or a named key such as "esc" give 0, which every caller here takes as no choice.
    if (key.size() != 1 || key[0] < '1' || key[0] > '9') return 0;
    return key[0] - '0';
}

// --- Spell check ----------------------------------------------------------------------------

void startSpell() {
    // A dictionary at an address is fetched first, without holding up the editor; the check
    // starts by itself once it has arrived.
    if (!gDictLoaded &&
        startDownload("dictionary", uncachedAddresses(dictionarySources()), [] { startSpell(); }))
        return;
    loadDictionary();
    if (gDictCount == 0) {
        gMessage = "No dictionary found (set 'dictionary' in the config)";
        return;
    }
    // A check started inside a word starts with that word, so that a replacement takes the
    // whole of it.
    const WordSpan here = wordAtCursor();
    // Starting at the word's start column rather than the cursor's lets the first offered word be
    // the one the cursor sits in.
    spellFrom(gRow, here.found ? here.start : gCol);
}

void spellFrom(i64 r, i64 c) {
    // The prompt is closed here as well because this is also reached with the spell prompt or the
    // replace prompt still open, after an ignore, add or replace.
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
    // Escape is matched before lowering; lowering lets I, A and R work in either case.
    const std::string k = utf8Lower(key);
    if (k == "i") {
        spellFrom(gRow, gSpellEnd);
    } else if (k == "a") {
        // When the add fails, the walk does not go on.
        if (const SysStatus added = addToPersonalDict(gSpellWord); !added) {
            // The walk stops so that the message is seen: the word is known for this run only.
            closePrompt();
            gMessage = "Cannot add '" + gSpellWord + "' to " + personalDictPath() + ": " +
                       added.reason + " (known until you quit)";
            return;
        }
        // Like ignore, the walk goes on from the end of the word on the current row.
        spellFrom(gRow, gSpellEnd);
    } else if (k == "r") {
        openPrompt("spellrepl", spellReplaceLabel());
    } else if (const i64 d = choiceDigit(key); d > 0 && d <= static_cast<i64>(gSpellSugg.size())) {
        replaceSpellWord(gSpellSugg[static_cast<size_t>(d - 1)]);
    }
}

void replaceSpellWord(const std::string& repl) {
    // The walk resumes at the column replaceSpellRange returns, so the text just put in is not
    // offered again.
    const i64 after = replaceSpellRange(repl);
    closePrompt();
    spellFrom(gRow, after);
}

// --- Thesaurus ------------------------------------------------------------------------------

void startThesaurus() {
    if (!gThesLoaded &&
        startDownload("thesaurus", uncachedAddresses({gThesPath}), [] { startThesaurus(); }))
        return;
    if (lookupThesaurusAtCursor()) openPrompt("thes", thesPromptLabel());
}

void handleThesKey(const std::string& key) {
    if (key == "esc") {
        closePrompt();
        gMessage.clear();
        return;
    }
    // A page is one row less than the box: a 10-row box moves 9, keeping one row in sight, and a
    // 1-row box still moves 1.
    const i64 page = std::max<i64>(gThesBoxRows - 1, 1);
    if (key == "up" || key == "ctrl+e") {
        moveThesChoice(-1);
    } else if (key == "down" || key == "ctrl+x") {
        moveThesChoice(1);
    } else if (key == "pgup" || key == "ctrl+r") {
        moveThesChoice(-page);
    } else if (key == "pgdown" || key == "ctrl+c") {
        moveThesChoice(page);
    } else if (key == "home") {
        moveThesChoice(-static_cast<i64>(gThesSyn.size()));
    } else if (key == "end") {
        moveThesChoice(static_cast<i64>(gThesSyn.size()));
    } else if (key == "enter") {
        // applySynonym counts from 1 like the digit keys, hence gThesSel + 1; a failed apply keeps
        // the list open.
        if (applySynonym(gThesSel + 1)) closePrompt();
    } else if (const i64 d = choiceDigit(key); d > 0 && applySynonym(d)) {
        closePrompt();
    }
}

bool thesClick(i64 x, i64 y) {
    // A negative gThesBoxY means no list box is on screen.
    if (gPromptMode != "thes" || gThesBoxY < 0) return false;
    if (y < gThesBoxY || y >= gThesBoxY + gThesBoxRows || x < gThesBoxX ||
        x >= gThesBoxX + gThesBoxW)
        return false;
    // Box rows count from gThesTop: with gThesTop 4, a click on the box's third row (y - gThesBoxY
    // = 2) is list row 6.
    const i64 row = gThesTop + (y - gThesBoxY);
    // A click inside the box on a row past the list, or on a row with a negative synonym, is still
    // taken as the list's, but changes nothing.
    if (row < 0 || row >= static_cast<i64>(gThesRowSyn.size())) return true;
    const i64 syn = gThesRowSyn[static_cast<size_t>(row)];
    if (syn >= 0 && applySynonym(syn + 1)) closePrompt();
    return true;
}

void thesWheel(i64 dir) {
    moveThesChoice(dir);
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
               std::string_view("0123456789+-*/().%eE").find(key[0]) != std::string_view::npos) {
        calcType(key[0]);
    }
}
