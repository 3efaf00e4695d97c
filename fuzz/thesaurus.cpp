// MyThes data through the thesaurus reader, then a lookup and every choice on offer for a word
// of it: the document stays sound and only the looked-up word changes.
#include "tools/thesaurus.h"

#include <cstdint>

#include "document/buffer.h"
#include "fuzz_check.h"
#include "state/globals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = bytesOf(data, size);
    resetGlobals();
    parseThesaurusText(text);
    gThesLoaded = true;  // the data above stands for the file
    gThesInit = true;

    // Look up the first entry's word, in a sentence.
    const size_t lineStart = text.find('\n');
    std::string word(text.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1));
    word = word.substr(0, word.find_first_of("|\n"));
    for (char& c : word)
        if (c == '\r' || c == '\0') c = ' ';
    setDoc("see " + word + " here");
    gCol = 4;
    ensureHardLen();
    if (lookupThesaurusAtCursor()) {
        FUZZ_CHECK(gThesStart >= 0 && gThesStart <= gThesEnd && gThesEnd <= byteLen(docLine(0)),
                   "the word's range lies outside its line");
        (void)thesPromptLabel();
        const std::string before(docLine(0));
        for (i64 choice = 0; choice <= static_cast<i64>(gThesSyn.size()) + 1; ++choice) {
            setDoc(before);
            gCol = gThesStart;
            ensureHardLen();
            (void)applySynonym(choice);
            FUZZ_CHECK(documentInvariantError().empty(), "a synonym broke the document");
        }
    }
    FUZZ_CHECK(documentInvariantError().empty(), "a lookup broke the document");
    return 0;
}
