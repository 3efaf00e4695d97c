// The spelling dictionary. A dictionary in Hunspell form (".dic" with its ".aff" beside it) is
// checked by libhunspell, the engine office suites and browsers check with, so that affixes,
// compounds and suggestions are as good as theirs; a plain word list is a set of words.
#include "tools/dictionary.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/spelling_library.h"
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

static bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           startsWithNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// The cache file's name: a hash of the whole address (two addresses that end alike, or one
// ending in "/", get files of their own), then the last segment of its path for a person
// looking into the folder. The segment keeps only characters safe in any file name.
static std::string cacheName(std::string_view url) {
    std::string_view path = url.substr(0, url.find_first_of("?#"));
    const size_t hostStart = path.find("://");
    path = hostStart == std::string_view::npos ? "" : path.substr(hostStart + 3);
    const size_t slash = path.find('/');
    path = slash == std::string_view::npos ? "" : path.substr(slash);
    std::string segment;
    for (char c : path.substr(path.rfind('/') + 1)) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (segment.size() < 64) segment += safe ? c : '_';
    }
    if (segment.empty() || segment.find_first_not_of('.') == std::string::npos)
        segment = "download";
    // 64-bit FNV-1a: no security rests on it, only telling addresses apart.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : url) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(hex) + "-" + segment;
}

std::string resolveDataPath(const std::string& p) {
    if (!isDataAddress(p)) return p;
    const std::string dir = cacheDir();
    const std::string file = dir + "/" + cacheName(p);
    if (pathExists(file)) return file;
    if (!makeDirs(dir, 0755)) return p;
    const HttpResult got = fetch(p);
    if (!got.ok()) return p;
    if (!replaceFile(file, got.body)) return p;
    return file;
}

bool isDataAddress(const std::string& p) {
    return startsWithNoCase(p, "http://") || startsWithNoCase(p, "https://");
}

std::string cachedDataPath(const std::string& url) {
    return cacheDir() + "/" + cacheName(url);
}

std::vector<std::string> uncachedAddresses(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& p : paths)
        if (isDataAddress(p) && !pathExists(cachedDataPath(p))) out.push_back(p);
    return out;
}

std::vector<std::string> dictionarySources() {
    std::vector<std::string> paths = {gDictPath};
    if (endsWithNoCase(gDictPath, ".dic"))
        paths.push_back(gDictPath.substr(0, gDictPath.size() - 4) + ".aff");
    return paths;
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

// --- The Hunspell engine ---------------------------------------------------------------------

// The engine's library, loaded by the first Hunspell dictionary; every handle comes from it.
static const LibHunspell* hunspellLib = nullptr;

namespace {
struct HunspellFree {
    void operator()(Hunhandle* h) const { hunspellLib->Hunspell_destroy(h); }
};
}  // namespace

// The engine of the loaded Hunspell dictionary; null for a plain list. It belongs to one load:
// gDictLoaded going false (a new dictionary, or the start values restored) retires it.
static std::unique_ptr<Hunhandle, HunspellFree> gHunspell;
static bool gHunspellLoad = false;
// A plain list that holds a word with a non-ASCII letter can judge such words; one without any
// would call every accented word wrong.
static bool gListHasNonAscii = false;

static Hunhandle* hunspell() {
    if (!gDictLoaded) gHunspellLoad = false;
    return gHunspellLoad ? gHunspell.get() : nullptr;
}

static std::vector<std::string> hunspellSuggestions(Hunhandle* h, const std::string& word) {
    std::vector<std::string> out;
    char** list = nullptr;
    const int n = hunspellLib->Hunspell_suggest(h, &list, word.c_str());
    for (int i = 0; i < n; ++i) out.emplace_back(list[i]);
    if (list != nullptr) hunspellLib->Hunspell_free_list(h, &list, n);
    return out;
}

static bool hasDigit(std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Hunspell's limit on a word's length; a longer run of letters is no word anyone meant.
static constexpr size_t kMaxCheckedBytes = 360;

bool isMisspelled(const std::string& word) {
    if (word.empty() || hasDigit(word)) return false;
    if (Hunhandle* h = hunspell()) {
        if (word.size() > kMaxCheckedBytes) return true;
        return hunspellLib->Hunspell_spell(h, word.c_str()) == 0;
    }
    // The typographic apostrophe is the one lists are written with.
    std::string plain = word;
    if (plain.find("\u2019") != std::string::npos) {
        std::string apostrophes;
        for (size_t i = 0; i < plain.size();) {
            if (plain.compare(i, 3, "\u2019") == 0) {
                apostrophes += '\'';
                i += 3;
            } else {
                apostrophes += plain[i++];
            }
        }
        plain.swap(apostrophes);
    }
    if (!isAscii(plain) && !gListHasNonAscii) return false;
    return gDict.find(lowerWord(plain)) == gDict.end();
}

// Suggestions offered for one word: as many as the choice keys and the prompt row can show.
static constexpr size_t kMaxSuggestions = 5;

// Words up to this long are cheap to try every edit of.
static constexpr size_t kShortWordBytes = 64;

// The byte length of the longest known word.
static size_t longestKnownWord() {
    size_t longest = 0;
    for (const std::string& known : gDict) longest = std::max(longest, known.size());
    return longest;
}

std::vector<std::string> genSuggestions(const std::string& word) {
    if (Hunhandle* h = hunspell()) {
        if (word.size() > kMaxCheckedBytes) return {};
        std::vector<std::string> found = hunspellSuggestions(h, word);
        if (found.size() > kMaxSuggestions) found.resize(kMaxSuggestions);
        return found;
    }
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
    for (size_t i = 0; i < n && found.size() < kMaxSuggestions; ++i)
        consider(w.substr(0, i) + w.substr(i + 1));
    for (size_t i = 0; i + 1 < n && found.size() < kMaxSuggestions; ++i) {
        std::string cand = w;
        std::swap(cand[i], cand[i + 1]);
        consider(cand);
    }
    for (size_t i = 0; i < n && found.size() < kMaxSuggestions; ++i) {
        for (char letter : kLetters) {
            std::string cand = w;
            cand[i] = letter;
            consider(cand);
            if (found.size() == kMaxSuggestions) break;
        }
    }
    for (size_t i = 0; i <= n && found.size() < kMaxSuggestions; ++i) {
        for (char letter : kLetters) {
            std::string cand = w;
            cand.insert(cand.begin() + static_cast<std::ptrdiff_t>(i), letter);
            consider(cand);
            if (found.size() == kMaxSuggestions) break;
        }
    }
    return found;
}

SysStatus addToPersonalDict(const std::string& word) {
    const std::string w = lowerWord(word);
    gDict.insert(w);
    if (Hunhandle* h = hunspell()) hunspellLib->Hunspell_add(h, w.c_str());
    const std::string path = personalDictPath();
    std::string text;
    if (const SysStatus read = readWholeFile(path, text); !read) {
        // Only a missing file may be started afresh: anything else would be overwritten.
        if (read.err != ENOENT) return read;
        text.clear();
    }
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += w;
    text += '\n';
    return replaceFile(path, text);
}

// --- Loading --------------------------------------------------------------------------------

static void forEachLine(std::string_view text, const std::function<void(std::string_view)>& fn) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        fn(text.substr(pos, end - pos));
        pos = end + 1;
    }
}

// A list in Hunspell form with its affix file: handed to the engine whole. Its word count is
// the number of stems the list holds.
static bool loadHunspell(const std::string& dicPath, const std::string& affPath) {
    std::string dic, aff;
    if (!readWholeFile(dicPath, dic) || !readWholeFile(affPath, aff)) return false;
    // Without the engine the .dic is read as a plain list: its stems still check.
    hunspellLib = loadLibHunspell();
    if (hunspellLib == nullptr) return false;
    gHunspell.reset(hunspellLib->Hunspell_create(affPath.c_str(), dicPath.c_str()));
    if (!gHunspell) return false;
    gHunspellLoad = true;
    i64 stems = 0;
    forEachLine(dic, [&](std::string_view line) {
        if (!trimSpace(line).empty()) ++stems;
    });
    gDictCount = std::max<i64>(stems - 1, 0);  // the first line is the count
    return true;
}

static void addListLine(std::string_view line) {
    // A plain list has no flags: the slash and what follows are not part of the word.
    std::string_view word = line.substr(0, line.find('/'));
    word = word.substr(0, word.find_first_of(" \t"));
    if (!isAscii(word)) gListHasNonAscii = true;
    addWord(std::string(word));
}

void loadDictionary() {
    if (gDictLoaded) return;
    gDictLoaded = true;
    gDict.clear();
    gHunspell.reset();
    gHunspellLoad = false;
    gListHasNonAscii = false;
    const std::string dicPath = resolveDataPath(gDictPath);
    bool engine = false;
    if (endsWithNoCase(gDictPath, ".dic"))
        engine = loadHunspell(dicPath,
                              resolveDataPath(gDictPath.substr(0, gDictPath.size() - 4) + ".aff"));
    std::string text;
    if (!engine && readWholeFile(dicPath, text)) {
        forEachLine(text, [&](std::string_view raw) {
            const std::string_view line = trimSpace(raw);
            if (!line.empty()) addListLine(line);
        });
    }
    std::string personal;
    if (readWholeFile(personalDictPath(), personal)) {
        forEachLine(personal, [](std::string_view raw) {
            const std::string word(trimSpace(raw));
            if (word.empty()) return;
            if (Hunhandle* h = hunspell()) hunspellLib->Hunspell_add(h, word.c_str());
            if (!isAscii(word)) gListHasNonAscii = true;
            addWord(word);
        });
    }
}
