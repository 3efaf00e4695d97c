// The spelling dictionary. Affix rules are kept as text in gAffRules (one "kind|strip|add|cond"
// line per rule) and compiled on first use per flag, so expanding a large ".dic" list parses each
// rule once instead of once per stem.
#include "tools/dictionary.h"

#include <algorithm>
#include <bitset>
#include <string_view>

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"

// --- Locations and downloads ----------------------------------------------------------------

std::string personalDictPath() {
    return homeFilePath(".quillory.dict");
}

std::string cacheDir() {
    return homeFilePath(".quillory-cache");
}

static DataFetcher gFetcher;

void setDataFetcher(DataFetcher fetcher) {
    gFetcher = std::move(fetcher);
}

static HttpResult fetch(const std::string& url) {
    return gFetcher ? gFetcher(url) : httpGet(url);
}

static bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The last segment of the address's path, without query or fragment: the cache file's name.
static std::string cacheName(std::string_view url) {
    url = url.substr(0, url.find('#'));
    url = url.substr(0, url.find('?'));
    const size_t hostStart = url.find("://");
    const size_t pathStart =
        hostStart == std::string_view::npos ? url.size() : url.find('/', hostStart + 3);
    if (pathStart == std::string_view::npos) return "";
    const std::string_view path = url.substr(pathStart);
    return std::string(path.substr(path.rfind('/') + 1));
}

std::string resolveDataPath(const std::string& p) {
    if (!startsWithNoCase(p, "http://") && !startsWithNoCase(p, "https://")) return p;
    const std::string name = cacheName(p);
    // Such a name would make the cache file the cache directory or its parent.
    if (name.empty() || name == "." || name == "..") return p;
    const std::string dir = cacheDir();
    const std::string file = dir + "/" + name;
    if (pathExists(file)) return file;
    if (!makeDirs(dir, 0755)) return p;
    const HttpResult got = fetch(p);
    if (!got.ok()) return p;
    if (!replaceFile(file, got.body)) return p;
    return file;
}

// --- Words ----------------------------------------------------------------------------------

static bool isAscii(std::string_view s) {
    for (unsigned char c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

static std::string lowerWord(std::string_view s) {
    if (!isAscii(s)) return utf8Lower(s);
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

void addWord(const std::string& w) {
    std::string word = lowerWord(trimSpace(w));
    if (word.empty()) return;
    if (gDict.insert(std::move(word)).second) ++gDictCount;
}

bool isAllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool isMisspelled(const std::string& word) {
    if (word.empty()) return false;
    for (unsigned char c : word) {
        if ((c >= '0' && c <= '9') || c >= 0x80) return false;
    }
    return gDict.find(lowerWord(word)) == gDict.end();
}

// Words up to this long are cheap to try every edit of.
static constexpr size_t kShortWordBytes = 64;

// The byte length of the longest known word.
static size_t longestKnownWord() {
    size_t longest = 0;
    for (const std::string& known : gDict) longest = std::max(longest, known.size());
    return longest;
}

std::vector<std::string> genSuggestions(const std::string& word) {
    const std::string w = lowerWord(word);
    const size_t n = w.size();
    std::vector<std::string> found;
    // Every candidate is one byte shorter than the word at the least. Trying the word's edits
    // costs the square of its length, a wait without end for a pasted line of letters, and
    // when it is longer than any known word by two bytes none of them can be known. Finding the
    // longest known word costs a pass over the dictionary, so only long words pay for it.
    if (n > kShortWordBytes && n > longestKnownWord() + 1) return found;
    auto consider = [&](const std::string& cand) {
        if (cand.empty() || cand == w || !gDict.contains(cand)) return;
        for (const std::string& f : found) {
            if (f == cand) return;
        }
        found.push_back(cand);
    };
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
    for (size_t i = 0; i < n && found.size() < 5; ++i) consider(w.substr(0, i) + w.substr(i + 1));
    for (size_t i = 0; i + 1 < n && found.size() < 5; ++i) {
        std::string cand = w;
        std::swap(cand[i], cand[i + 1]);
        consider(cand);
    }
    for (size_t i = 0; i < n && found.size() < 5; ++i) {
        for (char letter : kLetters) {
            std::string cand = w;
            cand[i] = letter;
            consider(cand);
            if (found.size() == 5) break;
        }
    }
    for (size_t i = 0; i <= n && found.size() < 5; ++i) {
        for (char letter : kLetters) {
            std::string cand = w;
            cand.insert(cand.begin() + static_cast<std::ptrdiff_t>(i), letter);
            consider(cand);
            if (found.size() == 5) break;
        }
    }
    return found;
}

void addToPersonalDict(const std::string& word) {
    const std::string w = lowerWord(word);
    gDict.insert(w);
    const std::string path = personalDictPath();
    std::string text;
    if (!readWholeFile(path, text)) text.clear();
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += w;
    text += '\n';
    (void)replaceFile(path, text);
}

// --- Affix conditions -----------------------------------------------------------------------

std::vector<std::string> parseCondAtoms(const std::string& cond) {
    std::vector<std::string> atoms;
    for (size_t i = 0; i < cond.size(); ++i) {
        const char c = cond[i];
        if (c == '.') {
            atoms.emplace_back(".");
        } else if (c == '[') {
            size_t j = i + 1;
            std::string atom = "+";
            if (j < cond.size() && cond[j] == '^') {
                atom = "-";
                ++j;
            }
            const size_t close = cond.find(']', j);
            const size_t stop = close == std::string::npos ? cond.size() : close;
            atom += cond.substr(j, stop - j);
            atoms.push_back(std::move(atom));
            i = stop;
        } else {
            atoms.push_back(std::string("=") + c);
        }
    }
    return atoms;
}

bool matchAtom(const std::string& atom, const std::string& ch) {
    if (atom.empty() || ch.empty()) return false;
    const char b = ch[0];
    switch (atom[0]) {
        case '.':
            return true;
        case '=':
            return atom.size() > 1 && atom[1] == b;
        case '+':
            return atom.find(b, 1) != std::string::npos;
        case '-':
            return atom.find(b, 1) == std::string::npos;
        default:
            return false;
    }
}

// An atom compiled to the set of bytes it accepts.
using ByteSet = std::bitset<256>;

static ByteSet compileAtom(const std::string& atom) {
    ByteSet set;
    for (int b = 0; b < 256; ++b) set[b] = matchAtom(atom, std::string(1, static_cast<char>(b)));
    return set;
}

static bool matchCompiled(std::string_view s, const std::vector<ByteSet>& atoms, bool atEnd) {
    if (s.size() < atoms.size()) return false;
    const size_t offset = atEnd ? s.size() - atoms.size() : 0;
    for (size_t k = 0; k < atoms.size(); ++k) {
        if (!atoms[k][static_cast<unsigned char>(s[offset + k])]) return false;
    }
    return true;
}

bool condMatch(const std::string& s, const std::string& cond, bool atEnd) {
    std::vector<ByteSet> atoms;
    for (const std::string& atom : parseCondAtoms(cond)) atoms.push_back(compileAtom(atom));
    return matchCompiled(s, atoms, atEnd);
}

// --- Affix rules ----------------------------------------------------------------------------

// Splits at runs of white space.
static std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

void loadAffix(const std::string& affPath) {
    gAffRules.clear();
    std::string text;
    if (!readWholeFile(affPath, text)) return;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::vector<std::string_view> f =
            fieldsOf(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (f.size() < 5 || (f[0] != "SFX" && f[0] != "PFX")) continue;
        const std::string_view add = f[3].substr(0, f[3].find('/'));
        std::string rule;
        rule.append(f[0]).append("|").append(f[2]).append("|").append(add).append("|").append(f[4]);
        std::string& rules = gAffRules[std::string(f[1])];
        if (!rules.empty()) rules += '\n';
        rules += rule;
    }
}

struct CompiledRule {
    bool suffix = true;
    std::string strip;  // "" for the format's "0"
    std::string add;    // likewise
    std::vector<ByteSet> atoms;
};

struct CompiledFlag {
    std::string source;  // the gAffRules text these were compiled from
    std::vector<CompiledRule> rules;
};

static std::unordered_map<std::string, CompiledFlag> gCompiledFlags;

static std::vector<CompiledRule> compileRules(std::string_view text) {
    std::vector<CompiledRule> rules;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        std::string_view parts[4];
        for (int k = 0; k < 3; ++k) {
            const size_t bar = line.find('|');
            parts[k] = line.substr(0, bar);
            line = bar == std::string_view::npos ? std::string_view() : line.substr(bar + 1);
        }
        parts[3] = line;
        CompiledRule r;
        r.suffix = parts[0] == "SFX";
        if (!r.suffix && parts[0] != "PFX") continue;
        r.strip = parts[1] == "0" ? "" : std::string(parts[1]);
        r.add = parts[2] == "0" ? "" : std::string(parts[2]);
        for (const std::string& atom : parseCondAtoms(std::string(parts[3])))
            r.atoms.push_back(compileAtom(atom));
        rules.push_back(std::move(r));
    }
    return rules;
}

static const std::vector<CompiledRule>* rulesFor(const std::string& flag) {
    const auto it = gAffRules.find(flag);
    if (it == gAffRules.end()) return nullptr;
    CompiledFlag& compiled = gCompiledFlags[flag];
    if (compiled.source != it->second) {
        compiled.source = it->second;
        compiled.rules = compileRules(it->second);
    }
    return &compiled.rules;
}

void applyFlag(const std::string& stem, const std::string& flag) {
    const std::vector<CompiledRule>* rules = rulesFor(flag);
    if (rules == nullptr) return;
    for (const CompiledRule& r : *rules) {
        if (!matchCompiled(stem, r.atoms, r.suffix)) continue;
        std::string_view base = stem;
        if (r.suffix) {
            if (!r.strip.empty() && base.ends_with(r.strip)) base.remove_suffix(r.strip.size());
            addWord(std::string(base) + r.add);
        } else {
            if (!r.strip.empty() && base.starts_with(r.strip)) base.remove_prefix(r.strip.size());
            addWord(r.add + std::string(base));
        }
    }
}

// --- Loading --------------------------------------------------------------------------------

static bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           startsWithNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// One line of the main list: its stem, and in Hunspell form the stem's flags.
static void addDictLine(std::string_view line, bool hunspell) {
    const size_t slash = line.find('/');
    std::string_view stem = line.substr(0, slash);
    stem = stem.substr(0, stem.find_first_of(" \t"));
    addWord(std::string(stem));
    if (!hunspell || slash == std::string_view::npos) return;
    // Morphological fields follow the flags after white space; their letters are not flags.
    std::string_view flags = line.substr(slash + 1);
    flags = flags.substr(0, flags.find_first_of(" \t"));
    const std::string stemText(stem);
    for (char flag : flags) applyFlag(stemText, std::string(1, flag));
}

static void forEachLine(std::string_view text, const std::function<void(std::string_view)>& fn) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        fn(text.substr(pos, end - pos));
        pos = end + 1;
    }
}

void loadDictionary() {
    if (gDictLoaded) return;
    gDictLoaded = true;
    gDict.clear();
    std::string text;
    if (readWholeFile(resolveDataPath(gDictPath), text)) {
        const bool hunspell = endsWithNoCase(gDictPath, ".dic");
        if (hunspell)
            loadAffix(resolveDataPath(gDictPath.substr(0, gDictPath.size() - 4) + ".aff"));
        bool first = true;
        forEachLine(text, [&](std::string_view raw) {
            const std::string_view line = trimSpace(raw);
            const bool wasFirst = first;
            first = false;
            if (hunspell && wasFirst && isAllDigits(std::string(line))) return;
            if (line.empty()) return;
            addDictLine(line, hunspell);
        });
    }
    std::string personal;
    if (readWholeFile(personalDictPath(), personal))
        forEachLine(personal, [](std::string_view line) { addWord(std::string(line)); });
}
