// Word breaks from the word lists: the words a sentence of each script is made of, and which
// characters are sent to the word lists at all.
#include "platform/word_breaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WordBreaks, SplitsRunsOfEachScriptIntoItsWords) {
    const std::vector<std::vector<std::string>> sentences = {
        {"ภาษา", "ไทย", "เป็น", "ภาษา", "ที่", "สวยงาม"},
        {"ພາສາ", "ລາວ", "ເປັນ", "ພາສາ", "ທີ່", "ສວຍງາມ"},
        {"ភាសាខ្មែរ", "គឺជា", "ភាសា", "ដ៏", "ស្រស់", "ស្អាត"},
        {"မြန်မာဘာသာ", "စကား", "သည်", "လှပ", "သည်"},
    };
    for (const auto& words : sentences) {
        std::string run;
        std::vector<size_t> want;
        for (const std::string& word : words) {
            if (!run.empty()) want.push_back(run.size());
            run += word;
        }
        SCOPED_TRACE(run);
        std::vector<size_t> found = {999};  // appended to, never cleared
        dictionaryWordBreaks(run, found);
        want.insert(want.begin(), 999);
        EXPECT_EQ(found, want);
    }
    std::vector<size_t> none;
    dictionaryWordBreaks("ก", none);
    dictionaryWordBreaks("", none);
    EXPECT_TRUE(none.empty());
}

TEST(WordBreaks, OnlyScriptsWithoutWordSeparatorsGoToTheWordLists) {
    const struct {
        int32_t cp;
        bool dictionary;
    } cases[] = {
        {0x0E01, true},   // Thai ko kai
        {0x0E31, true},   // Thai vowel mark: part of the run
        {0x0E50, false},  // Thai digit zero breaks like any digit
        {0x0E81, true},   // Lao
        {0x1000, true},   // Myanmar
        {0x1780, true},   // Khmer
        {0x17E0, false},  // Khmer digit
        {0x1A20, true},   // Tai Tham
        {0x11700, true},  // Ahom
        {'a', false},     {0x65E5, false},  // Latin, Han
        {0x0E3B, false},  // unassigned inside the Thai block
        {-1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isDictionaryScriptChar(c.cp), c.dictionary) << c.cp;
}

}  // namespace
