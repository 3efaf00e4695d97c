// The spelling dictionary, loaded once per run: a ".dic" list with its ".aff" file checked by
// Hunspell, or a plain list of words; the personal dictionary and the words added during a check
// join either. The misspelling test and the suggestions. Main dictionaries and thesaurus files
// given as http(s) addresses are downloaded once into a cache.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/http.h"
#include "platform/status.h"
#include "state/globals.h"

std::string personalDictPath();
std::string cacheDir();

// A local path for p: p itself unless it is an http(s) address; for an address, its cached
// copy, fetched now when there is none. A failed or refused download returns p unchanged (the
// caller's read of it then fails) and caches nothing.
std::string resolveDataPath(const std::string& p);

// Whether p is an http(s) address, and where its download is cached (whether or not it is yet).
bool isDataAddress(const std::string& p);
std::string cachedDataPath(const std::string& url);
// Those of `paths` that are addresses without a cached copy yet.
std::vector<std::string> uncachedAddresses(const std::vector<std::string>& paths);
// The files the main dictionary is read from: the list, and its affix file for a ".dic".
std::vector<std::string> dictionarySources();

// The fetcher resolveDataPath uses; tests put a bounded or local one in place. Null restores
// the real one.
using DataFetcher = std::function<HttpResult(const std::string& url)>;
void setDataFetcher(DataFetcher fetcher);

void loadDictionary();
void addWord(const std::string& w);
// Adds the word to the dictionary in use and appends it to the personal dictionary file; the
// status says why the file could not be written (the word is known for this run all the same).
SysStatus addToPersonalDict(const std::string& word);
// Words with a digit are never misspelled; words with non-ASCII letters are checked when the
// dictionary can judge them (Hunspell, or a list that holds such words).
bool isMisspelled(const std::string& word);
// Up to five, best first.
std::vector<std::string> genSuggestions(const std::string& word);
