// The real Debian dictionaries: en_US.dic with its affix file, the plain word list and the
// MyThes thesaurus. Skipped, with the reason, where the packages are not installed.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/buffer.h"
#include "platform/files.h"
#include "support/scratch_home.h"
#include "tools/dictionary.h"
#include "tools/spell_check.h"
#include "tools/thesaurus.h"

namespace {

const char* const kHunspellDic = "/usr/share/hunspell/en_US.dic";
const char* const kMythes = "/usr/share/mythes/th_en_US_v2.dat";

// A page of ordinary prose, with plurals, tenses, comparatives, adverbs and prefixes.
const char* const kProse =
    "When the first settlers arrived in the valley, they found the rivers running high and the "
    "forests thicker than anything they had imagined. The families who stayed built houses from "
    "the timber they cleared, planted wheat and barley on the flatter ground, and traded furs "
    "with the travellers who passed through each autumn. Winters were harder than expected: "
    "several children became ill, and the older people remembered those months as the darkest "
    "of their lives.\n"
    "Over the following decades the village grew steadily. A school was opened, then a "
    "library, and the roads that connected the farms were widened and paved. Newspapers "
    "reported that the town's population had doubled, although many of the younger residents "
    "were leaving for the cities, where wages were higher and opportunities seemed endless. "
    "Those who remained were proud of what they had achieved, and they quietly insisted that "
    "life in the countryside was healthier, calmer and more meaningful.\n"
    "Today visitors walk along the restored paths, reading the signs that describe the history "
    "of every building. The museum displays tools, photographs and letters written by the "
    "founders, carefully preserved by volunteers. Nobody can say exactly how the community will "
    "change in the coming years, but most people agree that its story is worth telling and "
    "retelling, and that forgetting it would be unwise.\n";

TEST(RealDictionary, HunspellEnglishLoadsAndAcceptsOrdinaryProse) {
    if (!pathExists(kHunspellDic)) GTEST_SKIP() << kHunspellDic << " missing (hunspell-en-us)";
    ScratchHome home;
    resetGlobals();
    gDictPath = kHunspellDic;
    loadDictionary();
    EXPECT_GT(gDictCount, 100000);
    for (const char* w : {"walked", "cities", "happier", "unhappy", "quickly", "opportunities"})
        EXPECT_FALSE(isMisspelled(w)) << w;
    EXPECT_TRUE(isMisspelled("wlaked"));

    setDoc(kProse);
    std::vector<std::string> alarms;
    for (WordSpan w = nextMisspelled(0, 0); w.found; w = nextMisspelled(w.row, w.end))
        alarms.push_back(spanText(w));
    // The British spelling is outside en_US; the other three need a prefix and a suffix on one
    // stem together (re+store+d, dis+play+s, re+tell+ing), which the affix subset does not form.
    const std::vector<std::string> expected = {"travellers", "restored", "displays", "retelling"};
    EXPECT_EQ(alarms, expected);
}

TEST(RealDictionary, PlainWordListLoads) {
    if (!pathExists("/usr/share/dict/words")) GTEST_SKIP() << "/usr/share/dict/words missing";
    ScratchHome home;
    resetGlobals();
    loadDictionary();
    EXPECT_GT(gDictCount, 50000);
    EXPECT_FALSE(isMisspelled("Valley"));
    EXPECT_EQ(genSuggestions("teh").front(), "eh");
}

TEST(RealDictionary, MythesThesaurusLoads) {
    if (!pathExists(kMythes)) GTEST_SKIP() << kMythes << " missing (mythes-en-us)";
    ScratchHome home;
    resetGlobals();
    loadThesaurus();
    EXPECT_FALSE(gThesInit);
    EXPECT_GT(gThes.size(), 100000u);
    const std::string& happy = gThes["happy"];
    // Fields starting with "(" (the part of speech) are dropped; notes after a synonym stay.
    EXPECT_EQ(happy.substr(0, 30), "blessed (similar term),blissfu");
    EXPECT_NE(happy.find(",felicitous,fortunate (similar term),glad,"), std::string::npos);
}

}  // namespace
