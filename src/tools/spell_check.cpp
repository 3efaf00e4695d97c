// Spell checking over the document: finding misspelled words and replacing the one on offer.
// Prompts and keys live with the input layer; this module moves the cursor and changes text.
#include "tools/spell_check.h"

#include <algorithm>

#include "document/buffer.h"
#include "document/undo.h"
#include "platform/text.h"
#include "tools/dictionary.h"
#include "tools/downloads.h"

// Only the first byte decides: a line whose first character is a period is a dot-command line, and
// nextMisspelled skips it whole.
static bool isDotLine(std::string_view line) {
    return !line.empty() && line[0] == '.';
}

// Tests the whole UTF-8 character at pos, not a single byte, so a multi-byte letter counts as one
// word character; a position at or past the end is never one, which lets callers probe just beyond
// a word.
static bool wordCharAt(std::string_view line, i64 pos) {
    if (pos >= byteLen(line)) return false;
    return isWordCh(
        line.substr(static_cast<size_t>(pos), static_cast<size_t>(nextRuneStart(line, pos) - pos)));
}

// An apostrophe between two word characters belongs to the word ("didn't", "town's"), as
// Hunspell and the word lists have them; at either end of a word it is a quotation mark.
static bool innerApostrophe(std::string_view line, i64 pos) {
    // The typographic apostrophe U+2019 is three bytes in UTF-8, hence len 3. For "didn't" at byte
    // 3 the 'n' before and the 't' after are word characters, so true; for "'tis" at byte 0
    // nothing comes before, so false.
    const std::string_view rest = line.substr(static_cast<size_t>(std::min(pos, byteLen(line))));
    size_t len = 0;
    if (rest.starts_with('\'')) len = 1;
    if (rest.starts_with("\u2019")) len = 3;
    return len > 0 && pos > 0 && wordCharAt(line, prevRuneStart(line, pos)) &&
           wordCharAt(line, pos + static_cast<i64>(len));
}

// This only extends words: nextMisspelled starts a word on wordCharAt alone, so a word never
// begins with an apostrophe.
static bool inWordAt(std::string_view line, i64 pos) {
    return wordCharAt(line, pos) || innerApostrophe(line, pos);
}

// Only row r starts at c, kept on a character boundary; later rows start at 0. When c falls inside
// a word, the scan begins there and checks only the word's tail from c.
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
            while (pos < len && inWordAt(line, pos)) pos = nextRuneStart(line, pos);
            const std::string word(
                line.substr(static_cast<size_t>(start), static_cast<size_t>(pos - start)));
            if (isMisspelled(word)) return {true, row, start, pos};
        }
    }
    return {};
}

// The cursor goes to the word's start, and its end is kept in gSpellEnd for replaceSpellRange.
bool findSpellWord(i64 r, i64 c) {
    const WordSpan hit = nextMisspelled(r, c);
    if (!hit.found) return false;
    gRow = hit.row;
    gCol = hit.start;
    gSpellEnd = hit.end;
    gSpellWord = spanText(hit);
    gSpellSugg.clear();
    // The choices are shown as they will be written, each once.
    for (const std::string& s : genSuggestions(gSpellWord)) {
        // Recasing can merge suggestions: for "TEH", both "the" and "The" become "THE", which is
        // listed once.
        std::string cased = withCaseOf(gSpellWord, s);
        if (std::find(gSpellSugg.begin(), gSpellSugg.end(), cased) == gSpellSugg.end())
            gSpellSugg.push_back(std::move(cased));
    }
    return true;
}

// The first character of `s`, its length in bytes.
static std::string_view firstChar(std::string_view s) {
    return s.substr(0, s.empty() ? 0 : static_cast<size_t>(nextRuneStart(s, 0)));
}

static bool hasUpper(std::string_view s) {
    return utf8Lower(s) != s;
}

static bool hasLower(std::string_view s) {
    return utf8Upper(s) != s;
}

// Worked cases: model "HAPPY" turns "joyful" into "JOYFUL"; model "I" is a single capital, so "me"
// becomes "Me" through the first-letter rule; a word with a capital of its own, such as "Paris",
// comes back unchanged.
std::string withCaseOf(const std::string& model, const std::string& word) {
    const std::string_view head = firstChar(model);
    // One capital letter alone ("I", "A") says nothing of the words around it.
    if (hasUpper(model) && !hasLower(model) && model.size() > head.size()) return utf8Upper(word);
    if (word.empty() || hasUpper(word)) return word;
    if (hasUpper(head)) {
        const std::string_view first = firstChar(word);
        return utf8Upper(first) + word.substr(first.size());
    }
    return word;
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

// The end is clamped between the cursor and the line's length, so the replaced length is never
// negative. Example: gCol 4, gSpellEnd 7 and repl "their" replace three bytes and return 9.
i64 replaceSpellRange(const std::string& repl) {
    clampCursor();
    const i64 end = std::clamp<i64>(gSpellEnd, gCol, byteLen(curLine()));
    replaceInLine(gRow, gCol, end - gCol, repl);
    gModified = true;
    return gCol + byteLen(repl);
}

// Because the backward walk looks at the character before gCol, a cursor on the space after "cat"
// in "cat dog" (byte 3) still gives the span 0 to 3.
WordSpan wordAtCursor() {
    clampCursor();
    const std::string_view line = curLine();
    i64 start = gCol;
    i64 end = gCol;
    while (start > 0 && inWordAt(line, prevRuneStart(line, start)))
        start = prevRuneStart(line, start);
    while (inWordAt(line, end)) end = nextRuneStart(line, end);
    if (start == end) return {};
    return {true, gRow, start, end};
}

// startDownload returns true when it starts fetching missing sources (the callback then reruns
// this check once they are cached) and also when another download is already running; either way
// this returns now. With nothing to fetch it returns false and loading goes on.
void checkWordAtCursor() {
    if (!gDictLoaded && startDownload("dictionary", uncachedAddresses(dictionarySources()),
                                      [] { checkWordAtCursor(); }))
        return;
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
    // Unlike findSpellWord, these suggestions are shown as the dictionary gives them, not recased.
    const std::vector<std::string> sugg = genSuggestions(word);
    if (sugg.empty()) {
        gMessage = "Misspelled '" + word + "' (no suggestions)";
        return;
    }
    gMessage = "Misspelled '" + word + "' — try: ";
    for (size_t i = 0; i < sugg.size(); ++i) gMessage += (i > 0 ? ", " : "") + sugg[i];
}
