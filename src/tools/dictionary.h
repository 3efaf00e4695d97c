// The spelling dictionary: the set of known words built once per run from the main word list
// (a plain list, or a ".dic" list expanded by the affix rules of its ".aff" file), the personal
// dictionary and the words added during a check; the misspelling test and the suggestions. Main
// dictionaries and thesaurus files given as http(s) addresses are downloaded once into a cache.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/http.h"
#include "shell/globals.h"

std::string personalDictPath();
std::string cacheDir();

// A local path for p: p itself unless it is an http(s) address; for an address, its cached
// copy, fetched now when there is none. A failed or refused download returns p unchanged (the
// caller's read of it then fails) and caches nothing.
std::string resolveDataPath(const std::string& p);

// The fetcher resolveDataPath uses; tests put a bounded or local one in place. Null restores
// the real one.
using DataFetcher = std::function<HttpResult(const std::string& url)>;
void setDataFetcher(DataFetcher fetcher);

void loadDictionary();
void addWord(const std::string& w);
void addToPersonalDict(const std::string& word);
bool isMisspelled(const std::string& word);
std::vector<std::string> genSuggestions(const std::string& word);

// --- Affix rules ----------------------------------------------------------------------------
void loadAffix(const std::string& affPath);
void applyFlag(const std::string& stem, const std::string& flag);
std::vector<std::string> parseCondAtoms(const std::string& cond);
bool matchAtom(const std::string& atom, const std::string& ch);
bool condMatch(const std::string& s, const std::string& cond, bool atEnd);
bool isAllDigits(const std::string& s);
