// The spelling dictionary: plain and affixed word lists, the personal dictionary, suggestions
// and the download cache (against a loopback server).
#include "tools/dictionary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "support/local_http_server.h"
#include "support/scratch_home.h"

namespace {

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
    static bool known(const std::string& w) { return gDict.contains(w); }
    static int mode(const std::string& path) {
        struct stat st {};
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
    EXPECT_EQ(gDictCount, 4);
}

TEST_F(DictionaryTest, AffixRulesExpandStems) {
    useAffixes("12345\ntry/ST\ncat/S\nplay/S\ndo/U\nwork/S\tpo:verb\n",
               "SET UTF-8\n"
               "SFX S Y 3\n"
               "SFX S y ies [^aeiou]y\n"
               "SFX S 0 s [^y]\n"
               "SFX S 0 s/XY [aeiou]y\n"
               "SFX T Y 1\n"
               "SFX T y 0 y\n"
               "PFX U Y 2\n"
               "PFX U 0 un .\n"
               "PFX U d re d # strip at the front\n"
               "SFX p Y 1\n"
               "SFX p 0 p .\n");
    for (const char* w : {"try", "tries", "tr", "cat", "cats", "play", "plays", "do", "undo", "reo",
                          "work", "works"})
        EXPECT_TRUE(known(w)) << w;
    for (const char* w : {"trys", "12345", "caties", "plaies", "dos", "workp"})
        EXPECT_FALSE(known(w)) << w;
    // The .dic word count line is no word; expansions count.
    EXPECT_EQ(gDictCount, 12);
}

TEST_F(DictionaryTest, ConditionsMatchAtTheEndOrTheStart) {
    EXPECT_EQ(parseCondAtoms("[^aeiou]y"), (std::vector<std::string>{"-aeiou", "=y"}));
    EXPECT_EQ(parseCondAtoms(".[ab"), (std::vector<std::string>{".", "+ab"}));
    struct Case {
        const char* stem;
        const char* cond;
        bool atEnd;
        bool match;
    } cases[] = {
        {"try", "[^aeiou]y", true, true}, {"play", "[^aeiou]y", true, false},
        {"y", "[^aeiou]y", true, false},  {"cat", ".", true, true},
        {"", ".", true, false},           {"", "", true, true},
        {"undo", "un", false, true},      {"undo", "un", true, false},
        {"bad", "[abc]a", false, true},   {"x", "[]", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(condMatch(c.stem, c.cond, c.atEnd), c.match) << c.stem << " " << c.cond;
    EXPECT_TRUE(isAllDigits("0123"));
    EXPECT_FALSE(isAllDigits(""));
    EXPECT_FALSE(isAllDigits("12a"));
}

TEST_F(DictionaryTest, SuggestionsFollowEditOrderAndStopAtFive) {
    for (const char* w : {"ten", "tea", "the", "eth", "te", "th", "eh"}) gDict.insert(w);
    EXPECT_EQ(genSuggestions("teh"), (std::vector<std::string>{"eh", "th", "te", "eth", "the"}));
    gDict = {"the", "tea", "ten", "teh"};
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
    loadDictionary();
    EXPECT_EQ(gDictCount, 2);
    EXPECT_TRUE(known("beta"));

    addToPersonalDict("Zorblax");
    EXPECT_EQ(ScratchDir::read(path), "alpha\r\nbeta\nzorblax\n");
    EXPECT_TRUE(known("zorblax"));
    EXPECT_EQ(gDictCount, 2);
    EXPECT_EQ(mode(path), 0644);
}

TEST_F(DictionaryTest, PersonalDictionaryIsCreatedWhenMissing) {
    addToPersonalDict("Qux");
    EXPECT_EQ(ScratchDir::read(personalDictPath()), "qux\n");
}

TEST_F(DictionaryTest, DownloadsAreCachedOnlyWhenSuccessful) {
    LocalHttpServer server;
    server.route("/dict/en.dic", {200, "1\nwalk/D\n", "", false});
    server.route("/dict/en.aff", {200, "SFX D Y 1\nSFX D 0 ed .\n", "", false});
    server.route("/dict/broken.dic", {500, "Internal error\n", "", false});

    EXPECT_EQ(resolveDataPath("/usr/share/dict/words"), "/usr/share/dict/words");
    const std::string missing = server.url("/dict/gone.dic");
    EXPECT_EQ(resolveDataPath(missing), missing);
    EXPECT_EQ(resolveDataPath(missing), missing);
    EXPECT_EQ(server.hits("/dict/gone.dic"), 2);
    EXPECT_EQ(resolveDataPath(server.url("/dict/broken.dic")), server.url("/dict/broken.dic"));
    EXPECT_FALSE(pathExists(cacheDir() + "/gone.dic"));
    EXPECT_FALSE(pathExists(cacheDir() + "/broken.dic"));

    gDictPath = server.url("/dict/en.dic");
    loadDictionary();
    EXPECT_TRUE(known("walked"));
    EXPECT_EQ(ScratchDir::read(cacheDir() + "/en.dic"), "1\nwalk/D\n");
    EXPECT_EQ(mode(cacheDir()), 0755);
    EXPECT_EQ(mode(cacheDir() + "/en.dic"), 0644);

    // Cached: never fetched again, even with the scheme in capitals.
    const std::string upper = "HTTP" + server.url("/dict/en.dic").substr(4);
    EXPECT_EQ(resolveDataPath(upper), cacheDir() + "/en.dic");
    EXPECT_EQ(server.hits("/dict/en.dic"), 1);
}

TEST_F(DictionaryTest, CacheNamesComeFromTheLastPathSegment) {
    std::vector<std::string> fetched;
    setDataFetcher([&fetched](const std::string& url) {
        fetched.push_back(url);
        HttpResult r;
        r.transferred = true;
        r.status = 200;
        r.body = "word\n";
        return r;
    });
    EXPECT_EQ(resolveDataPath("https://example.org/a/words.txt?x=1#top"),
              cacheDir() + "/words.txt");
    for (const char* refused :
         {"https://example.org/dir/", "https://example.org/a/..", "https://example.org/.",
          "https://example.org", "http://example.org?q=/a/"})
        EXPECT_EQ(resolveDataPath(refused), refused);
    EXPECT_EQ(fetched, std::vector<std::string>{"https://example.org/a/words.txt?x=1#top"});
}

}  // namespace
