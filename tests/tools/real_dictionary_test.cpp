// The real Debian dictionaries: en_US.dic with its affix file, the plain word list and the
// MyThes thesaurus. Skipped, with the reason, where the packages are not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "document/buffer.h"
#include "input/keys.h"
#include "input/writing_tools.h"
#include "platform/files.h"
#include "support/scratch_home.h"
#include "tools/dictionary.h"
#include "tools/spell_check.h"
#include "tools/thesaurus.h"

namespace {

// Runs the command through the shell with popen and returns all it wrote to standard output, read
// in chunks of up to 4096 bytes until fread gives zero. If popen fails the result is empty. The
// exit status from pclose is dropped, so callers judge the command only by its output.
std::string runCommand(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Splits text at each newline. A trailing newline adds no empty last piece, because the loop stops
// once pos passes the end, but a blank line in the middle stays as an empty string: "a\n\nb" gives
// "a", "", "b", and "a\n" gives just "a".
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        // With no newline left, find returns npos and min clamps it to the size, so the last piece
        // runs to the end of the text.
        const size_t end = std::min(text.find('\n', pos), text.size());
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

// The places where the Debian packages put these files; each test that needs one checks for it
// first and skips with the package name.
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
    EXPECT_GT(gDictCount, 50000);  // stems, as the list holds them
    for (const char* w : {"walked", "cities", "happier", "unhappy", "quickly", "opportunities"})
        EXPECT_FALSE(isMisspelled(w)) << w;
    // A transposed "walked" must still be caught, so the counts and acceptances above do not come
    // from a check that accepts everything.
    EXPECT_TRUE(isMisspelled("wlaked"));

    setDoc(kProse);
    std::vector<std::string> alarms;
    // Each search goes on from the row and end column of the word just found, so the walk only
    // moves forward and stops once at each word; it ends when a search reports nothing found.
    for (WordSpan w = nextMisspelled(0, 0); w.found; w = nextMisspelled(w.row, w.end))
        alarms.push_back(spanText(w));
    // The British spelling is outside en_US; a prefix and a suffix on one stem together
    // (re+store+d, dis+play+s, re+tell+ing) are words.
    const std::vector<std::string> expected = {"travellers"};
    EXPECT_EQ(alarms, expected);
}

// The words the check stops at on a page of prose, set beside what the hunspell command finds
// with the same dictionary: the same false alarms and misses, and the right word offered first
// at least as often as the command's first suggestion.
TEST(RealDictionary, HeldOutPageMatchesTheHunspellCommand) {
    if (!pathExists(kHunspellDic)) GTEST_SKIP() << kHunspellDic << " missing (hunspell-en-us)";
    // std::system gives nonzero when the shell's command -v finds no hunspell on PATH; without it
    // there is nothing to compare with.
    if (std::system("command -v hunspell >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no hunspell command to compare with";
    ScratchHome home;
    resetGlobals();
    gDictPath = kHunspellDic;
    // Each misspelling with the word the writer meant.
    const std::vector<std::pair<std::string, std::string>> meant = {
        {"recieve", "receive"},   {"accomodate", "accommodate"}, {"definately", "definitely"},
        {"seperate", "separate"}, {"occured", "occurred"},       {"untill", "until"},
        {"wich", "which"},        {"beleive", "believe"},        {"goverment", "government"},
        {"Teh", "The"},           {"enviroment", "environment"}, {"tommorow", "tomorrow"},
    };
    const std::string page =
        "Teh committee did not recieve the letters until late in the autumn. Nobody could "
        "accomodate so many visitors, and the clerk definately wanted to seperate the files.\n"
        "What occured next was surprising: the town's goverment waited untill spring, wich "
        "nobody expected. I beleive the enviroment will change tommorow, although the "
        "Retelling of the story is rarely accurate and the re-elected mayor didn't agree.\n";
    // The page is written to a file so that the hunspell command reads the very text that setDoc
    // puts in the editor.
    const std::string file = home.write("page.txt", page);

    loadDictionary();
    setDoc(page);
    std::vector<std::string> ours;
    // Counts the misspellings whose first suggestion is the word meant. findSpellWord is called at
    // the word's start, and gSpellSugg is read only after it returns true.
    i64 oursRight = 0;
    for (WordSpan w = nextMisspelled(0, 0); w.found; w = nextMisspelled(w.row, w.end)) {
        const std::string word = spanText(w);
        ours.push_back(word);
        for (const auto& [wrong, right] : meant)
            if (word == wrong && findSpellWord(w.row, w.start) && !gSpellSugg.empty() &&
                gSpellSugg[0] == right)
                ++oursRight;
    }

    // The command's -d takes the dictionary path without its extension, so the four characters of
    // ".dic" are cut, leaving "/usr/share/hunspell/en_US".
    const std::string dict =
        std::string(kHunspellDic).substr(0, std::string(kHunspellDic).size() - 4);
    std::vector<std::string> theirs;
    // With -l the command prints each misspelled word of its input on a line of its own; blank
    // lines are dropped, and the words must match ours in the same order.
    for (const std::string& line : splitLines(runCommand("hunspell -l -d " + dict + " < " + file)))
        if (!line.empty()) theirs.push_back(line);
    EXPECT_EQ(ours, theirs);

    i64 theirsRight = 0;
    // With -a the command answers for each word; only lines that begin with "& " carry a
    // misspelling together with its suggestions.
    for (const std::string& line :
         splitLines(runCommand("hunspell -a -d " + dict + " < " + file))) {
        // "& word count offset: first, second, ..."
        if (line.rfind("& ", 0) != 0) continue;
        // The word runs from just after "& " to the next space, so "& wich 5 60: which, ..." gives
        // "wich".
        const std::string word = line.substr(2, line.find(' ', 2) - 2);
        const size_t colon = line.find(": ");
        // The first suggestion lies between ": " and the next comma; with a single suggestion,
        // find returns npos and substr takes the rest of the line.
        const std::string first = line.substr(colon + 2, line.find(',', colon) - colon - 2);
        for (const auto& [wrong, right] : meant)
            if (word == wrong && first == right) ++theirsRight;
    }
    EXPECT_GE(oursRight, theirsRight);
    // Besides matching the command, at most two of the twelve meant words may be missed as first
    // suggestions.
    EXPECT_GE(oursRight, static_cast<i64>(meant.size()) - 2);
}

TEST(RealDictionary, PlainWordListLoads) {
    if (!pathExists("/usr/share/dict/words")) GTEST_SKIP() << "/usr/share/dict/words missing";
    ScratchHome home;
    resetGlobals();
    loadDictionary();
    EXPECT_GT(gDictCount, 50000);
    EXPECT_FALSE(isMisspelled("Valley"));
    // With no gDictPath set the plain word list is loaded; its first suggestion for "teh" is
    // pinned to "eh".
    EXPECT_EQ(genSuggestions("teh").front(), "eh");
}

TEST(RealDictionary, MythesThesaurusLoads) {
    if (!pathExists(kMythes)) GTEST_SKIP() << kMythes << " missing (mythes-en-us)";
    ScratchHome home;
    resetGlobals();
    loadThesaurus();
    // gThesInit stays false when the file was read; the built-in table sets it, as
    // BuiltInTableWhenTheFileIsMissing checks.
    EXPECT_FALSE(gThesInit);
    EXPECT_GT(gThes.size(), 100000u);
    // "happy" by meaning: synonyms without their notes, the opposite apart.
    const std::vector<ThesMeaning> happy = thesMeanings(gThes["happy"]);
    ASSERT_FALSE(happy.empty());
    EXPECT_EQ(happy[0].pos, "(adj)");
    bool opposite = false;
    for (const ThesMeaning& m : happy) {
        for (const std::string& syn : m.synonyms)
            EXPECT_EQ(syn.find('('), std::string::npos) << syn;
        opposite = opposite || std::find(m.opposites.begin(), m.opposites.end(), "unhappy") !=
                                   m.opposites.end();
    }
    EXPECT_TRUE(opposite);

    // Every one of the synonyms of "run" can be reached, and Enter puts in a plain word.
    setDoc("Run");
    startThesaurus();
    EXPECT_GT(gThesSyn.size(), 50u);
    // One press fewer than the number of synonyms lands on index size-1, so the last synonym is
    // reachable.
    for (size_t k = 0; k + 1 < gThesSyn.size(); ++k) Form_Key("down");
    EXPECT_EQ(gThesSel, static_cast<i64>(gThesSyn.size()) - 1);
    // Home brings the choice back to the first synonym. The word put in must carry no note in
    // parentheses and must take the capital of "Run".
    Form_Key("home");
    Form_Key("enter");
    const std::string put(docLine(0));
    EXPECT_EQ(put.find('('), std::string::npos) << put;
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(put[0]))) << put;
}

}  // namespace
