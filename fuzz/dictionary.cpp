// A Hunspell affix file and word list through the dictionary loader: the input is the .aff text,
// a line "====", and the .dic text. Every plain stem it lists is then a known word, and every
// suggestion is a known word, at most five of them.
#include "tools/dictionary.h"

#include <cstdint>
#include <cstdlib>

#include "fuzz_check.h"
#include "fuzz_files.h"
#include "platform/numbers.h"
#include "state/globals.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No personal dictionary of the machine's user joins in.
    setenv("HOME", "/nonexistent-quillory-fuzz-home", 1);
    return 0;
}

static bool plainAscii(std::string_view w) {
    for (unsigned char c : w)
        if (c >= 0x80 || c <= ' ') return false;
    return !w.empty();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = bytesOf(data, size);
    const size_t cut = input.find("\n====\n");
    const std::string_view aff = cut == std::string_view::npos ? "" : input.substr(0, cut);
    const std::string_view dic = cut == std::string_view::npos ? input : input.substr(cut + 6);
    resetGlobals();
    scratchFile("words.aff", aff);
    gDictPath = scratchFile("words.dic", dic);
    loadDictionary();

    size_t pos = 0;
    bool first = true;
    while (pos < dic.size()) {
        size_t end = dic.find('\n', pos);
        if (end == std::string_view::npos) end = dic.size();
        std::string_view line = trimSpace(dic.substr(pos, end - pos));
        pos = end + 1;
        const std::string_view stem = line.substr(0, line.find_first_of("/ \t"));
        if (first) {
            first = false;
            continue;  // may be the word count
        }
        if (!plainAscii(stem)) continue;
        FUZZ_CHECK(!isMisspelled(std::string(stem)), "a listed word is reported");
        const std::vector<std::string> sugg = genSuggestions(std::string(stem) + "q");
        FUZZ_CHECK(sugg.size() <= 5, "more than five suggestions");
        for (const std::string& s : sugg)
            FUZZ_CHECK(gDict.count(s) == 1, "a suggestion that is not a known word");
    }
    return 0;
}
