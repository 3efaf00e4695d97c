// Thesaurus data. The MyThes format lists entries "word|count" each followed by `count` meaning
// lines "(pos)|synonym|synonym…"; only the synonyms are kept, joined with commas per word.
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

void initThesaurus() {
    if (gThesInit) return;
    gThesInit = true;
    for (const auto& entry : kBuiltIn) gThes[entry[0]] = entry[1];
}

// Splits at "|"; a line without one is a single field.
static std::vector<std::string_view> splitBars(std::string_view line) {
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
        std::string synonyms;
        size_t k = i + 1;
        for (; k <= i + count && k < lines.size(); ++k) {
            const std::vector<std::string_view> fields = splitBars(lines[k]);
            for (size_t f = 1; f < fields.size(); ++f) {
                const std::string_view syn = trimSpace(fields[f]);
                if (syn.empty() || syn[0] == '(') continue;
                if (!synonyms.empty()) synonyms += ',';
                synonyms += syn;
            }
        }
        if (!word.empty() && !synonyms.empty()) gThes[word] = std::move(synonyms);
        i += count + 1;
    }
}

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

bool lookupThesaurusAtCursor() {
    loadThesaurus();
    const WordSpan span = wordAtCursor();
    if (!span.found) {
        gMessage = "No word at cursor";
        return false;
    }
    const std::string word = spanText(span);
    const auto it = gThes.find(utf8Lower(word));
    if (it == gThes.end()) {
        gMessage = "No thesaurus entry for '" + word + "'";
        return false;
    }
    gThesWord = word;
    gThesStart = span.start;
    gThesEnd = span.end;
    gThesSyn.clear();
    std::string_view rest = it->second;
    for (;;) {
        const size_t comma = rest.find(',');
        gThesSyn.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return true;
}

std::string thesPromptLabel() {
    return "Synonyms for '" + gThesWord + "': " + numberedChoices(gThesSyn) + " (#=replace, Esc)";
}

bool applySynonym(i64 choice) {
    if (choice < 1 || choice > 9 || choice > static_cast<i64>(gThesSyn.size())) return false;
    clampCursor();
    const std::string& syn = gThesSyn[static_cast<size_t>(choice - 1)];
    const i64 start = std::clamp<i64>(gThesStart, 0, byteLen(curLine()));
    const i64 end = std::clamp<i64>(gThesEnd, start, byteLen(curLine()));
    replaceInLine(gRow, start, end - start, syn);
    gCol = start + byteLen(syn);
    gModified = true;
    gMessage = "Replaced with '" + syn + "'";
    return true;
}
