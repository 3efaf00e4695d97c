// The thesaurus: the built-in table when no file can be read, MyThes files, and the choice keys.
#include "tools/thesaurus.h"

#include <gtest/gtest.h>

#include "document/buffer.h"
#include "input/keys.h"
#include "input/mouse.h"
#include "input/writing_tools.h"
#include "screen/editor_screen.h"
#include "support/document_support.h"
#include "support/scratch_home.h"
#include "support/screen_support.h"

namespace {

// Each test starts from reset globals and a gThesPath that names no file in the scratch home, so
// the built-in table is used unless a test writes its own file.
class ThesaurusTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        gThesPath = home.file("missing.dat");
    }
    ScratchHome home;
};

TEST_F(ThesaurusTest, BuiltInTableWhenTheFileIsMissing) {
    // Column 8 is just past "Happy": "So " takes 3 columns and "Happy" 5.
    loadDocument({"So Happy today"}, {}, 0, 8);  // just after the word
    startThesaurus();
    EXPECT_TRUE(gThesInit);
    EXPECT_EQ(gPromptMode, "thes");
    // Offered, and put in, with the case of the word they replace.
    EXPECT_EQ(gThesSyn,
              (std::vector<std::string>{"Glad", "Joyful", "Content", "Cheerful", "Pleased"}));
    // "0", the out-of-range "9" and a non-digit leave the prompt open and the text as it was.
    for (const char* k : {"0", "9", "x"}) Form_Key(k);
    EXPECT_EQ(gPromptMode, "thes");
    EXPECT_EQ(gLines[0], "So Happy today");
    Form_Key("2");
    EXPECT_EQ(gLines[0], "So Joyful today");
    // The cursor lands after the word put in: 3 columns for "So " plus 6 for "Joyful".
    EXPECT_EQ(gCol, 9);
    EXPECT_TRUE(gModified);
    EXPECT_EQ(gPromptMode, "");
    EXPECT_EQ(gMessage, "Replaced with 'Joyful'");
}

TEST_F(ThesaurusTest, MessagesWhenThereIsNothingToOffer) {
    // Column 6 falls between the two trailing spaces, so no word is there; column 2 lies inside
    // "zebra".
    loadDocument({"zebra  "}, {}, 0, 6);
    startThesaurus();
    EXPECT_EQ(gMessage, "No word at cursor");
    gCol = 2;
    startThesaurus();
    EXPECT_EQ(gMessage, "No thesaurus entry for 'zebra'");
    EXPECT_EQ(gPromptMode, "");
}

// A thesaurus in the MyThes layout: an encoding line, then each head word with "|count" and that
// many meaning lines. It has a CRLF line, a meaning made only of notes, a stray line with no
// count, an entry "empty" whose only meaning is a bare "(antonym)", and "late" claiming five
// meanings though one follows.
const char* const kLight =
    "UTF-8\n"
    "Light|4\n"
    "(adj)|bright|well-lighted (similar term)|dark (antonym)|illuminated (related term)\n"
    "(adj)|weightless (similar term)|airy|heavy (antonym)\n"
    "(verb)|illuminate|ignite|light up|(generic term)| \r\n"
    "(noun)|(antonym)\n"
    "stray line without count\n"
    "walk|1\n"
    "(verb)|stroll|amble|saunter\n"
    "empty|1\n"
    "(noun)|(antonym)\n"
    "late|5\n"
    "(adj)|tardy\n";

TEST_F(ThesaurusTest, MeaningsKeepTheirGroupsAndSetOppositesApart) {
    gThesPath = home.write("th.dat", kLight);
    loadThesaurus();
    EXPECT_FALSE(gThesInit);
    // "empty" has nothing usable and so gets no entry; "happy" is absent because the built-in
    // table is not used once a file is read.
    EXPECT_FALSE(gThes.contains("empty"));
    EXPECT_FALSE(gThes.contains("happy"));
    const std::vector<ThesMeaning> light = thesMeanings(gThes["light"]);
    // "Light|4" has four meaning lines, but the fourth, "(noun)|(antonym)", yields nothing,
    // leaving three; the entry is found under the lowercase "light".
    ASSERT_EQ(light.size(), 3u);
    const struct {
        std::string pos;
        std::vector<std::string> synonyms, opposites, related;
    } expected[] = {
        {"(adj)", {"bright", "well-lighted"}, {"dark"}, {"illuminated"}},
        {"(adj)", {"weightless", "airy"}, {"heavy"}, {}},
        {"(verb)", {"illuminate", "ignite", "light up"}, {}, {}},
    };
    for (size_t k = 0; k < light.size(); ++k) {
        EXPECT_EQ(light[k].pos, expected[k].pos);
        EXPECT_EQ(light[k].synonyms, expected[k].synonyms);
        EXPECT_EQ(light[k].opposites, expected[k].opposites);
        EXPECT_EQ(light[k].related, expected[k].related);
    }
    // "late" promises five meanings, but the file ends after one, and that one is still kept.
    EXPECT_EQ(thesMeanings(gThes["late"]).at(0).synonyms, std::vector<std::string>{"tardy"});
}

// Every synonym can be reached with the keys; the rows of opposites and related terms are never
// put in, and the list scrolls to the choice.
TEST_F(ThesaurusTest, ListReachesEverySynonymAndNeverInsertsAnOpposite) {
    gThesPath = home.write("th.dat", kLight);
    loadDocument({"LIGHT"});
    startThesaurus();
    EXPECT_EQ(gPromptMode, "thes");
    // Each meaning gets a numbered header, then a row per synonym in the word's case (all capitals
    // for "LIGHT"), then rows for opposites and related terms.
    EXPECT_EQ(gThesRows, (std::vector<std::string>{
                             "1. (adj) bright, well-lighted", "   BRIGHT", "   WELL-LIGHTED",
                             "   Opposite: dark", "   Related: illuminated",
                             "2. (adj) weightless, airy", "   WEIGHTLESS", "   AIRY",
                             "   Opposite: heavy", "3. (verb) illuminate, ignite, light up",
                             "   ILLUMINATE", "   IGNITE", "   LIGHT UP"}));
    // The seven synonyms have indices 0 to 6, and gThesSel counts synonyms, not rows, so twenty
    // presses stop at 6, "LIGHT UP".
    for (int k = 0; k < 20; ++k) Form_Key("down");  // held at the last
    EXPECT_EQ(gThesSel, 6);
    const Screen s = qy_Render(40, 12);  // a list too long for the screen: scrolled to the choice
    EXPECT_GT(gThesTop, 0);
    bool shown = false;
    for (const StyledRow& row : s)
        shown = shown || textOf(row).find("LIGHT UP") != std::string::npos;
    EXPECT_TRUE(shown);
    // Up from "LIGHT UP" selects "IGNITE", the one before it.
    Form_Key("up");
    Form_Key("enter");
    EXPECT_EQ(gLines[0], "IGNITE");
    EXPECT_EQ(gPromptMode, "");
}

TEST_F(ThesaurusTest, ClickPutsInTheSynonymOfItsRowOnly) {
    gThesPath = home.write("th.dat", kLight);
    loadDocument({"a light touch"}, {}, 0, 3);
    startThesaurus();
    qy_Render(80, 24);
    ASSERT_GE(gThesBoxY, 0);
    const i64 opposite = 3;  // "Opposite: dark"
    // List row r appears on screen at gThesBoxY + r - gThesTop. Clicking the opposite's row must
    // leave the prompt open and the text unchanged.
    qy_Click(5, gThesBoxY + opposite - gThesTop);
    EXPECT_EQ(gPromptMode, "thes");
    EXPECT_EQ(gLines[0], "a light touch");
    qy_Click(5, gThesBoxY + 2 - gThesTop);  // "well-lighted"
    EXPECT_EQ(gLines[0], "a well-lighted touch");
    EXPECT_EQ(gPromptMode, "");

    loadDocument({"walk"});
    startThesaurus();
    // "walk" has three synonyms, so "3" puts in "saunter", in the lowercase of "walk".
    Form_Key("3");
    EXPECT_EQ(gLines[0], "saunter");
    startThesaurus();
    EXPECT_EQ(gMessage, "No thesaurus entry for 'saunter'");
    // Esc on the message with no prompt open clears it.
    Form_Key("esc");
    EXPECT_EQ(gMessage, "");
}

}  // namespace
