// The writing tools on real data: loading Debian's en_US dictionary with its affix rules (the
// bar: under 0.5 s), checking a document of 100,000 words (the bar: under a second) and reading
// the English thesaurus. Skipped when the packages are not installed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "document/buffer.h"
#include "platform/files.h"
#include "tools/dictionary.h"
#include "tools/spell_check.h"
#include "tools/thesaurus.h"

namespace {

const char* const kDic = "/usr/share/hunspell/en_US.dic";

void useRealDictionary() {
    // No personal dictionary from the real home directory.
    setenv("HOME", "/nonexistent-quillory-bench-home", 1);
    gDictLoaded = false;
    gDictCount = 0;
    gDictPath = kDic;
}

void BM_LoadEnUsWithAffixes(benchmark::State& state) {
    if (!pathExists(kDic)) {
        state.SkipWithError("hunspell-en-us is not installed");
        return;
    }
    for (auto _ : state) {
        useRealDictionary();
        loadDictionary();
        benchmark::DoNotOptimize(gDict.size());
    }
    state.counters["words"] = static_cast<double>(gDictCount);
}
BENCHMARK(BM_LoadEnUsWithAffixes)->Unit(benchmark::kMillisecond);

// 100,000 words of prose, ten per line, with one misspelling per line: the walk stops at each
// one as the spell check does and goes on after it.
void BM_Check100kWords(benchmark::State& state) {
    if (!pathExists(kDic)) {
        state.SkipWithError("hunspell-en-us is not installed");
        return;
    }
    useRealDictionary();
    loadDictionary();
    std::string doc;
    const char* line = "The quick brown fox jumps over the lazy dog's wrnog kennel\n";
    for (int i = 0; i < 10'000; ++i) doc += line;
    setDoc(doc);
    i64 stops = 0;
    for (auto _ : state) {
        stops = 0;
        for (WordSpan w = nextMisspelled(0, 0); w.found; w = nextMisspelled(w.row, w.end)) ++stops;
    }
    state.counters["stops"] = static_cast<double>(stops);
}
BENCHMARK(BM_Check100kWords)->Unit(benchmark::kMillisecond);

// The thesaurus is read on its first use; the editor waits meanwhile.
void BM_LoadMythesThesaurus(benchmark::State& state) {
    const char* const dat = "/usr/share/mythes/th_en_US_v2.dat";
    if (!pathExists(dat)) {
        state.SkipWithError("mythes-en-us is not installed");
        return;
    }
    for (auto _ : state) {
        gThesLoaded = false;
        gThesPath = dat;
        loadThesaurus();
        benchmark::DoNotOptimize(gThes.size());
    }
    state.counters["words"] = static_cast<double>(gThes.size());
}
BENCHMARK(BM_LoadMythesThesaurus)->Unit(benchmark::kMillisecond);

}  // namespace
