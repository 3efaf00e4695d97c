// The spelling dictionary: plain and affixed word lists, the personal dictionary, suggestions
// and the download cache (against a loopback server).
#include "tools/dictionary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/files.h"
#include "support/local_http_server.h"
#include "support/scratch_home.h"

namespace {

// Every dictionary file lives in a scratch home, so HOME and the personal dictionary point inside
// it. TearDown drops any fake fetcher so that it cannot reach the next test.
class DictionaryTest : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }
    void TearDown() override { setDataFetcher(nullptr); }

    // Loads a main dictionary written into the scratch home under `name`.
    void loadMain(const std::string& name, const std::string& text) {
        gDictPath = home.write(name, text);
        loadDictionary();
    }
    void useAffixes(const std::string& dic, const std::string& aff) {
        home.write("t.aff", aff);
        loadMain("t.dic", dic);
    }
    // Looks straight into the word set, bypassing isMisspelled's handling of case, digits and
    // non-ASCII words.
    static bool known(const std::string& w) { return gDict.contains(w); }
    static int mode(const std::string& path) {
        struct stat st {};
        // Only the permission bits are kept, so a regular file created with 0644 compares equal to
        // 0644.
        return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }

    ScratchHome home;
};

TEST_F(DictionaryTest, PlainListIgnoresCaseDigitsAndNonAscii) {
    loadMain("words", "Apple\r\n12345\n\n  pear tree\nzebra/S\n");
    for (const char* w : {"apple", "APPLE", "Apple", "pear", "R2D2", "café", "3rd", "", "12345"})
        EXPECT_FALSE(isMisspelled(w)) << w;
    EXPECT_TRUE(isMisspelled("tree"));
    EXPECT_TRUE(isMisspelled("aple"));
    // A plain list has no flags: the slash and what follows are not part of the word.
    EXPECT_TRUE(known("zebra"));
    // The four are apple, 12345, pear and zebra. The CR is dropped, the empty line is skipped, and
    // only the first word of "  pear tree" is taken, which is why "tree" counts as misspelled.
    EXPECT_EQ(gDictCount, 4);
}

TEST_F(DictionaryTest, NonAsciiWordsAreCheckedWhenTheListHoldsSuch) {
    loadMain("words", "Müller\nrésumé\nstraße\n");
    for (const char* w : {"Müller", "MÜLLER", "résumé", "Résumé", "straße"})
        EXPECT_FALSE(isMisspelled(w)) << w;
    // Once the list holds non-ASCII words, they are compared with case folded ("MÜLLER"), and
    // "strasse" does not match "straße".
    for (const char* w : {"Mülller", "résumè", "strasse"}) EXPECT_TRUE(isMisspelled(w)) << w;
}

// The affix file's rules in full: a prefix and a suffix on one stem together, stripping at
// either end, morphological fields after the flags.
TEST_F(DictionaryTest, HunspellFormIsCheckedWithItsAffixRules) {
    useAffixes("7\ntry/ST\ncat/S\nplay/S\ndo/U\nwork/S\tpo:verb\ntell/RG\nthe\n",
               "SET UTF-8\n"
               "TRY esiarntolcdugmphbyfvkw\n"
               "SFX S Y 3\n"
               "SFX S y ies [^aeiou]y\n"
               "SFX S 0 s [^y]\n"
               "SFX S 0 s [aeiou]y\n"
               "SFX T Y 1\n"
               "SFX T y 0 y\n"
               "PFX U Y 2\n"
               "PFX U 0 un .\n"
               "PFX U d re d\n"
               "PFX R Y 1\n"
               "PFX R 0 re .\n"
               "SFX G Y 1\n"
               "SFX G 0 ing .\n");
    // Traced from the rules: "tries" uses S's y-to-ies after a consonant, and "plays" adds s after
    // a vowel plus y. T strips the final y of "try" to give "tr". U replaces the leading d of "do"
    // to give "reo". "retelling" puts prefix R and suffix G on "tell". "work" keeps its S despite
    // the tab and field after it.
    for (const char* w : {"try", "tries", "tr", "cat", "cats", "play", "plays", "do", "undo", "reo",
                          "work", "works", "retelling", "Retelling", "RETELLING", "telling"})
        EXPECT_FALSE(isMisspelled(w)) << w;
    // "dos" fails because "do" has only U. "trys" fails because [^y] excludes a final y. "caties"
    // and "plaies" fail because their conditions do not match.
    for (const char* w : {"trys", "caties", "plaies", "dos", "workp", "retel"})
        EXPECT_TRUE(isMisspelled(w)) << w;
    // The leading "7" of the .dic is a count and not a word, so the seven stems are try, cat,
    // play, do, work, tell and the.
    EXPECT_EQ(gDictCount, 7);  // the stems of the list
    EXPECT_EQ(genSuggestions("teh").front(), "the");

    addToPersonalDict("Zorblax");
    // The word was given capitalised but is found in lower case.
    EXPECT_FALSE(isMisspelled("zorblax"));
}

TEST_F(DictionaryTest, SuggestionsFollowEditOrderAndStopAtFive) {
    for (const char* w : {"ten", "tea", "the", "eth", "te", "th", "eh"}) gDict.insert(w);
    // For "teh", the deletions come first in position order (eh, th, te), then the transpositions
    // (eth, the). The limit of five cuts off the substitutions tea and ten.
    EXPECT_EQ(genSuggestions("teh"), (std::vector<std::string>{"eh", "th", "te", "eth", "the"}));
    gDict = {"the", "tea", "ten", "teh"};
    // The input is folded to "teh", and "teh" itself is never suggested even though it is in the
    // dictionary. The transposition "the" comes before the substitutions "tea" and "ten".
    EXPECT_EQ(genSuggestions("Teh"), (std::vector<std::string>{"the", "tea", "ten"}));
    gDict = {"a", "ab"};
    EXPECT_EQ(genSuggestions("a"), (std::vector<std::string>{"ab"}));
    // A word of a hundred thousand letters has no known word within one edit, and finding
    // that out must not try its five million edits.
    EXPECT_EQ(genSuggestions(std::string(100000, 'w')), std::vector<std::string>{});
}

TEST_F(DictionaryTest, PersonalDictionaryIsReadAndAppendedTo) {
    const std::string path = personalDictPath();
    EXPECT_EQ(path, home.file(".quillory.dict"));
    home.write(".quillory.dict", "alpha\r\nbeta");
    gDictPath = home.file("no-such-list");
    // With the main list missing, the personal dictionary still loads, and its CRLF line ending is
    // handled: alpha and beta.
    loadDictionary();
    EXPECT_EQ(gDictCount, 2);
    EXPECT_TRUE(known("beta"));

    addToPersonalDict("Zorblax");
    // The existing bytes are kept, a newline goes before the new word because the file had no
    // final one, and the word is stored in lower case.
    EXPECT_EQ(ScratchDir::read(path), "alpha\r\nbeta\nzorblax\n");
    EXPECT_TRUE(known("zorblax"));
    // Adding a word leaves gDictCount unchanged.
    EXPECT_EQ(gDictCount, 2);
    EXPECT_EQ(mode(path), 0644);
}

TEST_F(DictionaryTest, PersonalDictionaryIsCreatedWhenMissing) {
    EXPECT_TRUE(addToPersonalDict("Qux"));
    EXPECT_EQ(ScratchDir::read(personalDictPath()), "qux\n");
}

TEST_F(DictionaryTest, PersonalDictionaryThatCannotBeWrittenSaysWhy) {
    // A directory where the file belongs makes the append fail with EISDIR, and the status
    // converts to false.
    ASSERT_EQ(mkdir(personalDictPath().c_str(), 0755), 0);
    const SysStatus added = addToPersonalDict("Qux");
    EXPECT_FALSE(added);
    EXPECT_EQ(added.err, EISDIR);
    EXPECT_FALSE(isMisspelled("qux"));  // known for this run all the same
}

TEST_F(DictionaryTest, DownloadsAreCachedOnlyWhenSuccessful) {
    LocalHttpServer server;
    server.route("/dict/en.dic", {200, "1\nwalk/D\n", "", false});
    server.route("/dict/en.aff", {200, "SFX D Y 1\nSFX D 0 ed .\n", "", false});
    server.route("/dict/broken.dic", {500, "Internal error\n", "", false});

    // A local path comes back untouched.
    EXPECT_EQ(resolveDataPath("/usr/share/dict/words"), "/usr/share/dict/words");
    const std::string missing = server.url("/dict/gone.dic");
    EXPECT_EQ(resolveDataPath(missing), missing);
    EXPECT_EQ(resolveDataPath(missing), missing);
    // A failed fetch (a 404 here) is not cached, so asking twice fetches twice.
    EXPECT_EQ(server.hits("/dict/gone.dic"), 2);
    EXPECT_EQ(resolveDataPath(server.url("/dict/broken.dic")), server.url("/dict/broken.dic"));
    EXPECT_FALSE(pathExists(cachedDataPath(missing)));
    EXPECT_FALSE(pathExists(cachedDataPath(server.url("/dict/broken.dic"))));

    gDictPath = server.url("/dict/en.dic");
    // Loading the .dic address also fetches the .aff beside it, whose D rule turns "walk" into
    // "walked".
    loadDictionary();
    EXPECT_FALSE(isMisspelled("walked"));
    const std::string cached = cachedDataPath(server.url("/dict/en.dic"));
    EXPECT_EQ(ScratchDir::read(cached), "1\nwalk/D\n");
    EXPECT_EQ(mode(cacheDir()), 0755);
    EXPECT_EQ(mode(cached), 0644);

    // Cached: never fetched again.
    EXPECT_EQ(resolveDataPath(server.url("/dict/en.dic")), cached);
    EXPECT_EQ(server.hits("/dict/en.dic"), 1);
}

// Two addresses that end alike must not share a file, and an address ending in "/" is a file
// like any other.
TEST_F(DictionaryTest, CacheFilesBelongToTheWholeAddress) {
    std::vector<std::string> fetched;
    // The fake fetcher stands in for the network. Each body names its URL, so a file's content
    // shows which address filled it.
    setDataFetcher([&fetched](const std::string& url) {
        fetched.push_back(url);
        HttpResult r;
        r.transferred = true;
        r.status = 200;
        r.body = "from " + url;
        return r;
    });
    const std::string addresses[] = {"https://example.org/en/words", "https://example.org/fr/words",
                                     "https://example.org/dir/",     "https://example.org",
                                     "http://example.org?q=/a/../x", "https://example.org/a/.."};
    std::vector<std::string> files;
    for (const std::string& url : addresses) {
        const std::string file = resolveDataPath(url);
        EXPECT_EQ(file, cachedDataPath(url));
        EXPECT_EQ(file.rfind(cacheDir() + "/", 0), 0u) << file;
        // Every cache file sits directly in cacheDir, with no subfolders, even for addresses
        // holding "/..", "?" or a trailing "/".
        EXPECT_EQ(file.find('/', cacheDir().size() + 1), std::string::npos) << file;
        EXPECT_EQ(ScratchDir::read(file), "from " + url);
        // All six addresses get distinct files.
        EXPECT_EQ(std::count(files.begin(), files.end(), file), 0) << file;
        files.push_back(file);
    }
    // A file name ends with the address's last path segment, or with "-download" when the address
    // ends in "/".
    EXPECT_TRUE(files[0].ends_with("-words"));
    EXPECT_TRUE(files[2].ends_with("-download"));
    // Each address is fetched exactly once.
    EXPECT_EQ(fetched.size(), std::size(addresses));
}

}  // namespace
