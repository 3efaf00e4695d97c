// Spell checking over the document: finding misspelled words and replacing the one on offer.
// Prompts and keys live with the input layer; this module moves the cursor and changes text.
#include "tools/spell_check.h"

#include <algorithm>

#include "document/buffer.h"
#include "document/undo.h"
#include "tools/dictionary.h"

static bool isDotLine(std::string_view line) {
    return !line.empty() && line[0] == '.';
}

static bool wordCharAt(std::string_view line, i64 pos) {
    if (pos >= byteLen(line)) return false;
    return isWordCh(
        line.substr(static_cast<size_t>(pos), static_cast<size_t>(nextRuneStart(line, pos) - pos)));
}

WordSpan nextMisspelled(i64 r, i64 c) {
    const i64 rows = static_cast<i64>(gLines.size());
    for (i64 row = std::max<i64>(r, 0); row < rows; ++row) {
        const std::string_view line = docLine(row);
        if (isDotLine(line)) continue;
        i64 pos = row == r ? snapToRune(line, std::clamp<i64>(c, 0, byteLen(line))) : 0;
        const i64 len = byteLen(line);
        while (pos < len) {
            while (pos < len && !wordCharAt(line, pos)) pos = nextRuneStart(line, pos);
            if (pos >= len) break;
            const i64 start = pos;
            while (pos < len && wordCharAt(line, pos)) pos = nextRuneStart(line, pos);
            const std::string word(
                line.substr(static_cast<size_t>(start), static_cast<size_t>(pos - start)));
            if (isMisspelled(word)) return {true, row, start, pos};
        }
    }
    return {};
}

bool findSpellWord(i64 r, i64 c) {
    const WordSpan hit = nextMisspelled(r, c);
    if (!hit.found) return false;
    gRow = hit.row;
    gCol = hit.start;
    gSpellEnd = hit.end;
    gSpellWord = spanText(hit);
    gSpellSugg = genSuggestions(gSpellWord);
    return true;
}

std::string spanText(const WordSpan& span) {
    if (!span.found || span.row < 0 || span.row >= static_cast<i64>(gLines.size())) return "";
    return std::string(docLine(span.row).substr(static_cast<size_t>(span.start),
                                                static_cast<size_t>(span.end - span.start)));
}

std::string numberedChoices(const std::vector<std::string>& choices) {
    std::string text;
    for (size_t i = 0; i < choices.size(); ++i)
        text += std::to_string(i + 1) + ")" + choices[i] + " ";
    return text;
}

std::string spellPromptLabel() {
    return "Misspelled '" + gSpellWord + "'  " + numberedChoices(gSpellSugg) +
           " I)gnore A)dd R)eplace Esc";
}

std::string spellReplaceLabel() {
    return "Replace '" + gSpellWord + "' with: ";
}

i64 replaceSpellRange(const std::string& repl) {
    clampCursor();
    const i64 end = std::clamp<i64>(gSpellEnd, gCol, byteLen(curLine()));
    replaceInLine(gRow, gCol, end - gCol, repl);
    gModified = true;
    return gCol + byteLen(repl);
}

WordSpan wordAtCursor() {
    clampCursor();
    const std::string_view line = curLine();
    i64 start = gCol;
    i64 end = gCol;
    while (start > 0 && wordCharAt(line, prevRuneStart(line, start)))
        start = prevRuneStart(line, start);
    while (wordCharAt(line, end)) end = nextRuneStart(line, end);
    if (start == end) return {};
    return {true, gRow, start, end};
}

void checkWordAtCursor() {
    loadDictionary();
    const WordSpan span = wordAtCursor();
    if (!span.found) {
        gMessage = "No word at cursor";
        return;
    }
    const std::string word = spanText(span);
    if (!isMisspelled(word)) {
        gMessage = "'" + word + "' is correct";
        return;
    }
    const std::vector<std::string> sugg = genSuggestions(word);
    if (sugg.empty()) {
        gMessage = "Misspelled '" + word + "' (no suggestions)";
        return;
    }
    gMessage = "Misspelled '" + word + "' — try: ";
    for (size_t i = 0; i < sugg.size(); ++i) gMessage += (i > 0 ? ", " : "") + sugg[i];
}
