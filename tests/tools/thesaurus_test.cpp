// The thesaurus: the built-in table when no file can be read, MyThes files, and the choice keys.
#include "tools/thesaurus.h"

#include <gtest/gtest.h>

#include "document/buffer.h"
#include "input/keys.h"
#include "input/writing_tools.h"
#include "support/document_support.h"
#include "support/scratch_home.h"

namespace {

class ThesaurusTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        gThesPath = home.file("missing.dat");
    }
    ScratchHome home;
};

TEST_F(ThesaurusTest, BuiltInTableWhenTheFileIsMissing) {
    loadDocument({"So Happy today"}, {}, 0, 8);  // just after the word
    startThesaurus();
    EXPECT_TRUE(gThesInit);
    EXPECT_EQ(gPromptMode, "thes");
    EXPECT_EQ(gPromptLabel,
              "Synonyms for 'Happy': 1)glad 2)joyful 3)content 4)cheerful 5)pleased  (#=replace, "
              "Esc)");
    for (const char* k : {"0", "9", "x", "enter"}) Form_Key(k);
    EXPECT_EQ(gPromptMode, "thes");
    EXPECT_EQ(gLines[0], "So Happy today");
    Form_Key("2");
    EXPECT_EQ(gLines[0], "So joyful today");
    EXPECT_EQ(gCol, 9);
    EXPECT_TRUE(gModified);
    EXPECT_EQ(gPromptMode, "");
    EXPECT_EQ(gMessage, "Replaced with 'joyful'");
}

TEST_F(ThesaurusTest, MessagesWhenThereIsNothingToOffer) {
    loadDocument({"zebra  "}, {}, 0, 6);
    startThesaurus();
    EXPECT_EQ(gMessage, "No word at cursor");
    gCol = 2;
    startThesaurus();
    EXPECT_EQ(gMessage, "No thesaurus entry for 'zebra'");
    EXPECT_EQ(gPromptMode, "");
}

TEST_F(ThesaurusTest, ReadsMythesEntries) {
    gThesPath = home.write("th.dat",
                           "UTF-8\n"
                           "Run|2\n"
                           "(verb)|sprint|dash (fast)|(generic term)| \n"
                           "(noun)|jog\r\n"
                           "stray line without count\n"
                           "walk|1\n"
                           "(verb)|stroll|amble|saunter\n"
                           "empty|1\n"
                           "(noun)|(antonym)\n"
                           "late|5\n"
                           "(adj)|tardy\n");
    loadThesaurus();
    EXPECT_FALSE(gThesInit);
    EXPECT_EQ(gThes["run"], "sprint,dash (fast),jog");
    EXPECT_EQ(gThes["late"], "tardy");
    EXPECT_FALSE(gThes.contains("empty"));
    EXPECT_FALSE(gThes.contains("happy"));

    loadDocument({"walk"});
    startThesaurus();
    Form_Key("3");
    EXPECT_EQ(gLines[0], "saunter");
    startThesaurus();
    EXPECT_EQ(gMessage, "No thesaurus entry for 'saunter'");
    Form_Key("esc");
    EXPECT_EQ(gMessage, "");
}

}  // namespace
