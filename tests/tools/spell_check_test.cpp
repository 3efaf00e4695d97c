// The spell check driven as the user drives it: ^Q N walks the document, the prompt's keys
// ignore, add and replace; ^Q L checks one word.
#include "tools/spell_check.h"

#include <gtest/gtest.h>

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

TEST_F(SpellCheckTest, WalksPastDotLinesAndSplitsAtApostrophes) {
    useWords("don\nstop\nthe\ncat\n");
    loadDocument({".he xyzzy header", "don't stop", "the cat\x02sat"});
    startCheck();
    EXPECT_EQ(gPromptMode, "spell");
    EXPECT_EQ(gSpellWord, "t");
    EXPECT_EQ(gRow, 1);
    EXPECT_EQ(gCol, 4);
    EXPECT_EQ(gSpellEnd, 5);
    // No suggestions: the label runs straight on to the choices.
    EXPECT_EQ(gPromptLabel, "Misspelled 't'   I)gnore A)dd R)eplace Esc");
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
    EXPECT_EQ(gPromptLabel, "Misspelled 'Teh'  1)the 2)tea 3)ten  I)gnore A)dd R)eplace Esc");
    Form_Key("7");  // beyond the three offered
    EXPECT_EQ(gLines[0], "Teh cat teh");
    EXPECT_EQ(gPromptMode, "spell");
    Form_Key("1");
    EXPECT_EQ(gLines[0], "the cat teh");
    EXPECT_TRUE(gModified);
    EXPECT_EQ(gCol, 8);  // ignoring is not remembered: the next "teh" is offered
    Form_Key("3");
    EXPECT_EQ(gLines[0], "the cat ten");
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

TEST_F(SpellCheckTest, StartsInsideTheCursorWordAndCompletesOnDotOnlyDocuments) {
    useWords("word\n");
    loadDocument({"xxword"}, {}, 0, 2);
    startCheck();
    EXPECT_EQ(gMessage, "Spell check complete");  // only "word" is looked at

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
