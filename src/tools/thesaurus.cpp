// Thesaurus data. The MyThes format lists entries "word|count" each followed by `count` meaning
// lines "(pos)|term|term (note)|…". A word keeps its meaning lines; they are taken apart only
// when the word is looked up.
#include "tools/thesaurus.h"

#include <algorithm>
#include <string>

#include "document/buffer.h"
#include "document/undo.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "tools/dictionary.h"
#include "tools/spell_check.h"

// The entries loadThesaurus falls back to when the thesaurus file cannot be read: a lower-case
// headword and its synonyms, separated by commas.
static const char* const kBuiltIn[][2] = {
    {"good", "fine,excellent,great,superb,worthy"},
    {"bad", "poor,inferior,awful,terrible,deficient"},
    {"big", "large,huge,enormous,vast,great"},
    {"small", "little,tiny,compact,minor,slight"},
    {"happy", "glad,joyful,content,cheerful,pleased"},
    {"sad", "unhappy,sorrowful,gloomy,downcast"},
    {"fast", "quick,rapid,swift,speedy,brisk"},
    {"slow", "sluggish,gradual,leisurely,unhurried"},
    {"important", "significant,crucial,vital,key,major"},
    {"want", "desire,wish,crave,need,covet"},
    {"make", "create,build,produce,form,construct"},
    {"show", "display,reveal,present,exhibit,demonstrate"},
    {"use", "employ,utilize,apply,operate"},
    {"get", "obtain,acquire,receive,gain,fetch"},
    {"say", "state,declare,utter,mention,remark"},
    {"think", "believe,consider,reckon,ponder,suppose"},
    {"help", "aid,assist,support,abet"},
    {"start", "begin,commence,initiate,launch"},
    {"end", "finish,conclude,terminate,cease,close"},
    {"change", "alter,modify,vary,adjust,transform"},
    {"new", "fresh,recent,modern,novel,current"},
    {"old", "aged,ancient,former,outdated,elderly"},
    {"easy", "simple,effortless,straightforward,plain"},
    {"hard", "difficult,tough,arduous,demanding"},
    {"nice", "pleasant,agreeable,kind,lovely,delightful"},
};

// Each synonym list becomes one meaning line with an empty part of speech, "good" giving
// "|fine|excellent|great|superb|worthy", so thesMeanings reads built-in entries just as it reads
// file entries. gThesInit makes repeat calls do nothing.
void initThesaurus() {
    if (gThesInit) return;
    gThesInit = true;
    for (const auto& entry : kBuiltIn) {
        std::string line = "|";
        for (const char* c = entry[1]; *c != 0; ++c) line += *c == ',' ? '|' : *c;
        gThes[entry[0]] = line;
    }
}

// Splits at "|"; a line without one is a single field.
static std::vector<std::string_view> splitBars(std::string_view line) {
    // Empty fields are kept: "a||b" gives three fields and "" gives one empty field, so fields[0]
    // always exists.
    std::vector<std::string_view> fields;
    size_t pos = 0;
    for (;;) {
        const size_t bar = line.find('|', pos);
        fields.push_back(line.substr(pos, bar == std::string_view::npos ? bar : bar - pos));
        if (bar == std::string_view::npos) return fields;
        pos = bar + 1;
    }
}

static bool allDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

static std::pair<std::string_view, std::string_view> splitNote(std::string_view field);

// A meaning line names at least one term after its part of speech.
static bool hasTerm(std::string_view line) {
    // Field 0 is the part of speech and never a term; a line such as "(noun)|(antonym)" holds only
    // a note, so it fails.
    const std::vector<std::string_view> fields = splitBars(line);
    for (size_t f = 1; f < fields.size(); ++f)
        if (!splitNote(fields[f]).first.empty()) return true;
    return false;
}

void parseThesaurusText(std::string_view text) {
    gThes.clear();
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    size_t i = 1;
    while (i < lines.size()) {
        const std::vector<std::string_view> head = splitBars(lines[i]);
        const std::string_view countText = head.size() >= 2 ? trimSpace(head[1]) : "";
        if (!allDigits(countText)) {
            ++i;
            continue;
        }
        const std::string word = utf8Lower(trimSpace(head[0]));
        // Saturating: a count beyond the file just means "to the end".
        const size_t count =
            static_cast<size_t>(std::min<i64>(Int(Val(countText)), static_cast<i64>(lines.size())));
        std::string meanings;
        for (size_t k = i + 1; k <= i + count && k < lines.size(); ++k) {
            std::string_view line = lines[k];
            // A CRLF file's carriage return is stripped so that it does not stick to the last
            // term.
            if (line.ends_with('\r')) line.remove_suffix(1);
            if (!hasTerm(line)) continue;
            if (!meanings.empty()) meanings += '\n';
            meanings += line;
        }
        // A word with no usable meaning line is not stored; a headword that repeats replaces the
        // earlier entry.
        if (!word.empty() && !meanings.empty()) gThes[word] = std::move(meanings);
        i += count + 1;
    }
}

// The note MyThes puts after a term, "(antonym)", and the term without it.
static std::pair<std::string_view, std::string_view> splitNote(std::string_view field) {
    // Only a note that closes the field counts: "huge (similar term)" gives "huge" and "(similar
    // term)", while "a)" without an opening parenthesis stays whole with an empty note.
    field = trimSpace(field);
    if (!field.ends_with(')')) return {field, {}};
    const size_t open = field.rfind('(');
    if (open == std::string_view::npos) return {field, {}};
    return {trimSpace(field.substr(0, open)), field.substr(open)};
}

// An entry holds one meaning per line; a trailing newline or an empty entry yields a line without
// terms, which is dropped below.
std::vector<ThesMeaning> thesMeanings(std::string_view entry) {
    std::vector<ThesMeaning> out;
    size_t pos = 0;
    while (pos <= entry.size()) {
        size_t end = entry.find('\n', pos);
        if (end == std::string_view::npos) end = entry.size();
        const std::vector<std::string_view> fields = splitBars(entry.substr(pos, end - pos));
        pos = end + 1;
        ThesMeaning m;
        m.pos = std::string(trimSpace(fields[0]));
        for (size_t f = 1; f < fields.size(); ++f) {
            const auto [term, note] = splitNote(fields[f]);
            if (term.empty()) continue;
            // Only the exact notes "(antonym)", "(related term)" and "(generic term)" are sorted
            // out; any other note, or none, makes a synonym.
            if (note == "(antonym)")
                m.opposites.emplace_back(term);
            else if (note == "(related term)" || note == "(generic term)")
                m.related.emplace_back(term);
            else
                m.synonyms.emplace_back(term);
        }
        if (!m.synonyms.empty() || !m.opposites.empty() || !m.related.empty())
            out.push_back(std::move(m));
    }
    return out;
}

// gThesLoaded is set before the read, so a failed read is not retried in this run. An http(s)
// address goes through resolveDataPath, which may download it on this thread.
void loadThesaurus() {
    if (gThesLoaded) return;
    gThesLoaded = true;
    std::string text;
    if (!readWholeFile(resolveDataPath(gThesPath), text)) {
        initThesaurus();
        return;
    }
    parseThesaurusText(text);
}

static std::string joined(const std::vector<std::string>& terms) {
    std::string text;
    for (const std::string& t : terms) text += (text.empty() ? "" : ", ") + t;
    return text;
}

// The list: each meaning under a heading, its synonyms one to a row, then its opposites and
// related terms on rows of their own that stand for no synonym.
static void buildThesList(const std::vector<ThesMeaning>& meanings) {
    // gThesRows and gThesRowSyn stay parallel: each row's entry is its index in gThesSyn, or -1
    // for headings and opposite or related rows, which choose nothing.
    gThesSyn.clear();
    gThesRows.clear();
    gThesRowSyn.clear();
    auto row = [](std::string text, i64 syn) {
        gThesRows.push_back(std::move(text));
        gThesRowSyn.push_back(syn);
    };
    for (size_t k = 0; k < meanings.size(); ++k) {
        const ThesMeaning& m = meanings[k];
        // Example: one meaning "(adj)" with synonyms large, huge, vast and great and the antonym
        // small gives six rows: "1. (adj) large, huge, vast", four synonym rows numbered 0 to 3,
        // then "Opposite: small".
        row(std::to_string(k + 1) + ". " + (m.pos.empty() ? "" : m.pos + " ") +
                joined(std::vector<std::string>(
                    m.synonyms.begin(),
                    m.synonyms.begin() + std::min<ptrdiff_t>(3, m.synonyms.size()))),
            -1);
        for (const std::string& syn : m.synonyms) {
            // Synonyms take the case of the looked-up word, so the list shows what applySynonym
            // will write.
            row("   " + withCaseOf(gThesWord, syn), static_cast<i64>(gThesSyn.size()));
            gThesSyn.push_back(withCaseOf(gThesWord, syn));
        }
        if (!m.opposites.empty()) row("   Opposite: " + joined(m.opposites), -1);
        if (!m.related.empty()) row("   Related: " + joined(m.related), -1);
    }
    gThesSel = 0;
    gThesTop = 0;
}

// The lookup ignores case, but gThesWord keeps the word as written so that synonyms can copy its
// case. An entry with only opposites or related terms counts as no entry. gThesStart and gThesEnd
// are set only on success and name the span applySynonym replaces.
bool lookupThesaurusAtCursor() {
    loadThesaurus();
    const WordSpan span = wordAtCursor();
    if (!span.found) {
        gMessage = "No word at cursor";
        return false;
    }
    const std::string word = spanText(span);
    const auto it = gThes.find(utf8Lower(word));
    const std::vector<ThesMeaning> meanings =
        it == gThes.end() ? std::vector<ThesMeaning>{} : thesMeanings(it->second);
    gThesWord = word;
    buildThesList(meanings);
    if (gThesSyn.empty()) {
        gMessage = "No thesaurus entry for '" + word + "'";
        return false;
    }
    gThesStart = span.start;
    gThesEnd = span.end;
    return true;
}

std::string thesPromptLabel() {
    return "Thesaurus: '" + gThesWord + "' \u2014 Up/Down or a click chooses, Enter replaces, Esc ";
}

void moveThesChoice(i64 delta) {
    // With no synonyms the upper bound would be -1, below the lower bound, which std::clamp does
    // not allow.
    if (gThesSyn.empty()) return;
    gThesSel = std::clamp<i64>(gThesSel + delta, 0, static_cast<i64>(gThesSyn.size()) - 1);
}

bool applySynonym(i64 choice) {
    // choice counts from 1: the first synonym is choice 1, one more than its index in gThesSyn.
    if (choice < 1 || choice > static_cast<i64>(gThesSyn.size())) return false;
    clampCursor();
    const std::string& syn = gThesSyn[static_cast<size_t>(choice - 1)];
    // The span is clamped to the current line, its end never before its start, so an edited line
    // cannot give a negative length or reach past its end; the cursor then lands just after the
    // synonym.
    const i64 start = std::clamp<i64>(gThesStart, 0, byteLen(curLine()));
    const i64 end = std::clamp<i64>(gThesEnd, start, byteLen(curLine()));
    replaceInLine(gRow, start, end - start, syn);
    gCol = start + byteLen(syn);
    gModified = true;
    gMessage = "Replaced with '" + syn + "'";
    return true;
}
