// The spell check driven as the user drives it: ^Q N walks the document, the prompt's keys
// ignore, add and replace; ^Q L checks one word.
#include "tools/spell_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "document/buffer.h"
#include "input/keys.h"
#include "input/writing_tools.h"
#include "support/document_support.h"
#include "support/scratch_home.h"
#include "tools/dictionary.h"

namespace {

class SpellCheckTest : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }

    // A main list of these words, loaded on the first check.
    void useWords(const std::string& words) { gDictPath = home.write("words", words); }
    static void keys(std::initializer_list<const char*> ks) {
        for (const char* k : ks) Form_Key(k);
    }
    static void startCheck() { keys({"ctrl+q", "n"}); }

    ScratchHome home;
};

// "didn't" is one word, as the dictionaries have it; quotation marks around a word are not.
TEST_F(SpellCheckTest, WalksPastDotLinesAndKeepsApostrophesInsideWords) {
    useWords("don\ncan't\nstop\nthe\ncat\n");
    loadDocument({".he xyzzy header", "'stop' can\u2019t don't stop", "the cat\x02sat"});
    startCheck();
    EXPECT_EQ(gPromptMode, "spell");
    EXPECT_EQ(gSpellWord, "don't");
    EXPECT_EQ(gRow, 1);
    EXPECT_EQ(gCol, 15);
    EXPECT_EQ(gSpellEnd, 20);
    // No suggestions: the label runs straight on to the choices.
    EXPECT_EQ(gPromptLabel, "Misspelled 'don't'   I)gnore A)dd R)eplace Esc");
    Form_Key("I");
    EXPECT_EQ(gSpellWord, "sat");  // a print control ends a word
    EXPECT_EQ(gRow, 2);
    Form_Key("i");
    EXPECT_EQ(gPromptMode, "");
    EXPECT_EQ(gMessage, "Spell check complete");
}

TEST_F(SpellCheckTest, DigitsReplaceWithSuggestionsAndTheWalkGoesOn) {
    useWords("the\ntea\nten\ncat\n");
    loadDocument({"Teh cat teh"});
    startCheck();
    // The choices are written as they will be put in: with the case of the word they replace.
    EXPECT_EQ(gPromptLabel, "Misspelled 'Teh'  1)The 2)Tea 3)Ten  I)gnore A)dd R)eplace Esc");
    Form_Key("7");  // beyond the three offered
    EXPECT_EQ(gLines[0], "Teh cat teh");
    EXPECT_EQ(gPromptMode, "spell");
    Form_Key("1");
    EXPECT_EQ(gLines[0], "The cat teh");
    EXPECT_TRUE(gModified);
    EXPECT_EQ(gCol, 8);  // ignoring is not remembered: the next "teh" is offered
    Form_Key("3");
    EXPECT_EQ(gLines[0], "The cat ten");
    EXPECT_EQ(gMessage, "Spell check complete");
}

TEST_F(SpellCheckTest, ReplacePromptAddAndStop) {
    useWords("alpha\n");
    loadDocument({"foo bar alpha baz"});
    startCheck();
    keys({"r"});
    EXPECT_EQ(gPromptMode, "spellrepl");
    EXPECT_EQ(gPromptLabel, "Replace 'foo' with: ");
    Form_Key("enter");  // an empty replacement deletes the word
    EXPECT_EQ(gLines[0], " bar alpha baz");
    EXPECT_EQ(gSpellWord, "bar");
    Form_Key("A");
    EXPECT_EQ(ScratchDir::read(personalDictPath()), "bar\n");
    EXPECT_EQ(gSpellWord, "baz");
    Form_Key("esc");
    EXPECT_EQ(gPromptMode, "");
    EXPECT_EQ(gMessage, "Spell check stopped");
    gRow = 0;
    gCol = 0;
    startCheck();
    EXPECT_EQ(gSpellWord, "baz");  // "bar" is known now
    keys({"r", "esc"});
    EXPECT_EQ(gPromptMode, "");
    EXPECT_EQ(gMessage, "Cancelled");
}

// Started inside a word, the check takes the whole word: a replacement never keeps the part
// before the cursor.
TEST_F(SpellCheckTest, StartsAtTheStartOfTheCursorWordAndCompletesOnDotOnlyDocuments) {
    useWords("receive\nword\n");
    loadDocument({"we recieve word"}, {}, 0, 6);
    startCheck();
    EXPECT_EQ(gSpellWord, "recieve");
    EXPECT_EQ(gCol, 3);
    ASSERT_FALSE(gSpellSugg.empty());
    EXPECT_EQ(gSpellSugg[0], "receive");
    Form_Key("1");
    EXPECT_EQ(gLines[0], "we receive word");
    EXPECT_EQ(gMessage, "Spell check complete");

    loadDocument({".pa nonsense"});
    startCheck();
    EXPECT_EQ(gMessage, "Spell check complete");
}

TEST_F(SpellCheckTest, WithoutAnyDictionaryTheCheckRefusesAndTheWordCheckStillAnswers) {
    gDictPath = home.file("missing");
    loadDocument({"hello there"}, {}, 0, 5);
    startCheck();
    EXPECT_EQ(gMessage, "No dictionary found (set 'dictionary' in the config)");
    EXPECT_EQ(gPromptMode, "");
    keys({"ctrl+q", "l"});
    EXPECT_EQ(gMessage, "Misspelled 'hello' (no suggestions)");
}

TEST_F(SpellCheckTest, ReplacementsTakeTheCaseOfTheWord) {
    const struct {
        const char *model, *word, *result;
    } cases[] = {
        {"happy", "joyful", "joyful"},
        {"Happy", "joyful", "Joyful"},
        {"HAPPY", "joyful", "JOYFUL"},
        {"HAPPY", "Joyful", "JOYFUL"},
        {"Teh", "the", "The"},
        {"teh", "Paris", "Paris"},
        {"I", "me", "Me"},
        {"ÉCOLE", "école", "ÉCOLE"},
        {"ünter", "über", "über"},
        {"Ünter", "über", "Über"},
        {"hAPPY", "joyful", "joyful"},
        {"", "x", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(withCaseOf(c.model, c.word), c.result) << c.model;
}

TEST_F(SpellCheckTest, AddingToAPersonalDictionaryThatCannotBeWrittenSaysSo) {
    useWords("alpha\n");
    ASSERT_EQ(mkdir(personalDictPath().c_str(), 0755), 0);
    loadDocument({"zorb alpha zorb"});
    startCheck();
    Form_Key("a");
    EXPECT_EQ(gPromptMode, "");
    EXPECT_EQ(gMessage.rfind("Cannot add 'zorb' to " + personalDictPath() + ": ", 0), 0u)
        << gMessage;
    gRow = 0;
    gCol = 0;
    startCheck();
    EXPECT_EQ(gMessage, "Spell check complete");  // known for the rest of the run
}

TEST_F(SpellCheckTest, WordCheckAnswersInTheMessageLine) {
    useWords("the\ncat\n");
    struct Case {
        const char* line;
        i64 col;
        const char* message;
    } cases[] = {
        {"teh cat", 3, "Misspelled 'teh' — try: the"},
        {"teh cat", 5, "'cat' is correct"},
        {"  ", 1, "No word at cursor"},
        {"zzzq", 0, "Misspelled 'zzzq' (no suggestions)"},
    };
    for (const Case& c : cases) {
        loadDocument({c.line}, {}, 0, c.col);
        keys({"ctrl+q", "l"});
        EXPECT_EQ(gMessage, c.message) << c.line;
        EXPECT_EQ(gLines[0], c.line);
        EXPECT_EQ(gCol, c.col);
    }
}

}  // namespace
