/*
 * Drives the editor's two-key commands through pressKeys: a ^K, ^O, ^Q or ^P prefix followed by a
 * second key, plus the Alt menus that write side files. Each test starts from a three-line
 * document with the cursor at row 1, column 3 and ten unset place markers. Results are read from
 * the editor's globals and, for the saving commands, from files in a scratch folder. Several tests
 * chain their steps, so later expectations depend on the cursor, marks and saved state that
 * earlier steps left.
 */
#include "input/prefix_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "document/buffer.h"
#include "document/undo.h"
#include "input/keys.h"
#include "input/prompt.h"
#include "support/key_support.h"
#include "support/no_desktop.h"
#include "support/scratch_dir.h"

namespace {

class PrefixTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        // Ten place-marker slots with row -1 as unset, which is why ^Q 5 below first reports the
        // marker as not set.
        gMarkRow.assign(10, -1);
        gMarkCol.assign(10, 0);
        setDoc("first line\nsecond line\nthird");
        // Records the loaded text as the undo baseline before any command runs.
        syncUndoBaseline();
        // Row 1, column 3 sits just after "sec" in "second line"; the block, marker and delete
        // tests below measure from there.
        gRow = 1;
        gCol = 3;
    }
};

TEST_F(PrefixTest, KeysOutsideTheTablesAreNotInThisBuild) {
    struct Case {
        const char* prefix;
        const char* key;
        const char* message;
    } cases[] = {
        {"ctrl+k", "shift+x", "^KSHIFT+X — not in this build"},
        {"ctrl+k", "f1", "^KF1 — not in this build"},
        {"ctrl+o", "z", "^OZ — not in this build"},
        {"ctrl+o", "ctrl+z", "^OZ — not in this build"},
        {"ctrl+q", "j", "^QJ — not in this build"},
        {"ctrl+p", "q", "^PQ — not in this build"},
    };
    // An unbound second key is reported with the prefix and key in upper case, with ctrl+ dropped
    // as in ctrl+z, and it clears the pending prefix and leaves the text untouched.
    for (const Case& c : cases) {
        pressKeys({c.prefix, c.key});
        EXPECT_EQ(gMessage, c.message);
        EXPECT_EQ(gPrefix, "");
        EXPECT_EQ(joinDoc(), "first line\nsecond line\nthird");
    }
}

TEST_F(PrefixTest, BlockMarksAndToggles) {
    // The second key matches in either case and with Ctrl held; gBBRow is reset each pass so that
    // each spelling must set the mark itself.
    for (const char* second : {"b", "B", "ctrl+b"}) {
        gBBRow = -1;
        pressKeys({"ctrl+k", second});
        EXPECT_EQ(gBBRow, 1) << second;
        EXPECT_EQ(gBBCol, 3);
        EXPECT_EQ(gMessage, "Block begin marked");
    }
    gRow = 2;
    gCol = 1;
    gBlockShow = false;
    // Marking the end also turns block display on, which ^K H then toggles off.
    pressKeys({"ctrl+k", "k"});
    EXPECT_EQ(gBERow, 2);
    EXPECT_EQ(gBECol, 1);
    EXPECT_TRUE(gBlockShow);
    pressKeys({"ctrl+k", "h"});
    EXPECT_FALSE(gBlockShow);
    EXPECT_EQ(gMessage, "Block display toggled");
    pressKeys({"ctrl+k", ","});
    EXPECT_EQ(gBBRow, -1);
    EXPECT_EQ(gBERow, -1);
    EXPECT_EQ(gMessage, "Block unmarked");
    // ^K N flips column mode, so two presses leave it off again.
    pressKeys({"ctrl+k", "n"});
    EXPECT_EQ(gMessage, "Column (rectangular) block mode ON");
    pressKeys({"ctrl+k", "n"});
    EXPECT_EQ(gMessage, "Column block mode OFF (stream)");
    EXPECT_FALSE(gColumnMode);
}

TEST_F(PrefixTest, PlaceMarkersAndPrompts) {
    pressKeys({"ctrl+q", "5"});
    EXPECT_EQ(gMessage, "Marker 5 not set");
    // ^K 5 stores the cursor (1,3) in slot 5, and ^Q 5 then returns there from (0,0).
    pressKeys({"ctrl+k", "5"});
    EXPECT_EQ(gMessage, "Place marker 5 set");
    gRow = 0;
    gCol = 0;
    pressKeys({"ctrl+q", "5"});
    EXPECT_EQ(gRow, 1);
    EXPECT_EQ(gCol, 3);

    struct Case {
        const char* prefix;
        const char* key;
        const char* mode;
        const char* label;
    } prompts[] = {
        {"ctrl+k", "r", "insfile", "Read file into document: "},
        {"ctrl+q", "i", "goto", "Go to line (P# = page): "},
        {"ctrl+q", "q", "repeatcount", "Repeat next command how many times: "},
        {"ctrl+o", "s", "linespacing", "Line spacing (1=single, 2=double): "},
        {"ctrl+o", "l", "lmargin", "Left margin: "},
        {"ctrl+o", "r", "rmargin", "Right margin: "},
    };
    // Each prompt opens with empty text and is closed with Esc, so the next prefix is read as a
    // command rather than typed into the prompt.
    for (const Case& c : prompts) {
        pressKeys({c.prefix, c.key});
        EXPECT_EQ(gPromptMode, c.mode);
        EXPECT_EQ(gPromptLabel, c.label);
        EXPECT_EQ(gPromptText, "");
        pressKeys({"esc"});
    }
}

TEST_F(PrefixTest, QuickMoves) {
    std::string doc;
    // Forty lines each ending in a newline give 41 rows, the last one empty, so ^Q C lands on row
    // 40.
    for (int i = 0; i < 40; ++i) doc += "line " + std::to_string(i) + "\n";
    setDoc(doc);
    gH = 24;
    gTop = 0;
    gRow = 5;
    gCol = 2;
    struct Case {
        const char* key;
        i64 row, col;
    } cases[] = {{"d", 5, 6}, {"s", 5, 0}, {"x", 19, 0}, {"c", 40, 0}, {"e", 0, 0}, {"r", 0, 0}};
    for (const Case& c : cases) {
        pressKeys({"ctrl+q", c.key});
        EXPECT_EQ(gRow, c.row) << c.key;
        EXPECT_EQ(gCol, c.col) << c.key;
    }
    setDoc("1\n2\n3\n4\n5");
    gTop = 0;
    // With only five lines the window's bottom lies past the text, so ^Q X stops on the last row,
    // 4.
    pressKeys({"ctrl+q", "x"});
    EXPECT_EQ(gRow, 4);

    gBBRow = 2;
    gBBCol = 1;
    pressKeys({"ctrl+q", "b", "ctrl+q", "k"});  // no end mark: stays at the begin mark
    EXPECT_EQ(gRow, 2);
    EXPECT_EQ(gCol, 1);

    // A mark left inside a character by later typing: the cursor goes to that character's start.
    setDoc("x\xC3\xA9\xC3\xA9");
    // The bytes are x, C3 A9, C3 A9; column 2 is the second byte of the first é, so ^Q B lands on
    // column 1, where that character starts.
    gBBRow = 0;
    gBBCol = 2;
    pressKeys({"ctrl+q", "b"});
    EXPECT_EQ(gCol, 1);
}

TEST_F(PrefixTest, QuickDeletesAndAutoScroll) {
    // ^Q Y deletes from column 3 to the line's end, turning "second line" into "sec"; ^Q Backspace
    // then deletes from column 1 back to the start, leaving "ec" with the cursor at 0.
    pressKeys({"ctrl+q", "y"});
    EXPECT_EQ(gLines[1], "sec");
    gCol = 1;
    pressKeys({"ctrl+q", "backspace"});
    EXPECT_EQ(gLines[1], "ec");
    EXPECT_EQ(gCol, 0);

    // ^Q Z sets gAutoScroll to 1 and starts one timer; the next key only stops the scroll, which
    // is why "x" is not typed into the line.
    pressKeys({"ctrl+q", "z"});
    EXPECT_EQ(gAutoScroll.load(), 1);
    EXPECT_EQ(startedTimers().size(), 1u);  // the ticker
    EXPECT_EQ(gMessage, "Auto-scroll down (any key stops)");
    pressKeys({"x"});
    EXPECT_EQ(gAutoScroll.load(), 0);
    EXPECT_EQ(gMessage, "Scroll stopped");
    EXPECT_EQ(gLines[1], "ec");
}

TEST_F(PrefixTest, FormatAndPrintControls) {
    // After reset, command tags start hidden and justification on, so one toggle of each gives
    // true and false.
    pressKeys({"ctrl+o", "d"});
    EXPECT_TRUE(gShowTags);
    EXPECT_EQ(gMessage, "Command tags display toggled");
    pressKeys({"ctrl+o", "j"});
    EXPECT_FALSE(gJustify);
    EXPECT_EQ(gMessage, "Justification toggled");
    // The tab stop follows the cursor at column index 3, which the message reports as column 4.
    pressKeys({"ctrl+o", "i"});
    EXPECT_EQ(gMessage, "Tab stop set at column 4");

    struct Case {
        const char* key;
        char byte;
        const char* message;
    } cases[] = {{"b", 0x02, "Bold toggle inserted (^B)"},
                 {"ctrl+y", 0x19, "Italic toggle inserted (^Y)"},
                 {"s", 0x13, "Underline toggle inserted (^S)"},
                 {"x", 0x18, "Strikeout toggle inserted (^X)"},
                 {"d", 0x04, "Double-strike toggle inserted (^D)"},
                 {"t", 0x14, "Superscript toggle inserted (^T)"},
                 {"v", 0x16, "Subscript toggle inserted (^V)"}};
    // Each ^P key inserts its control byte at column 1, between "a" and "b", in insert mode; the
    // ctrl+y case shows the second key may also be given with Ctrl.
    for (const Case& c : cases) {
        setDoc("ab");
        gRow = 0;
        gCol = 1;
        pressKeys({"ctrl+p", c.key});
        EXPECT_EQ(curLine(), std::string("a") + c.byte + "b") << c.key;
        EXPECT_EQ(gMessage, c.message);
    }
    // In overtype mode the control replaces the character under the cursor.
    setDoc("ab");
    gCol = 0;
    gInsert = false;
    pressKeys({"ctrl+p", "b"});
    EXPECT_EQ(curLine(),
              "\x02"
              "b");
}

TEST_F(PrefixTest, SaveAndQuit) {
    ScratchDir dir;
    gFileName = dir.file("out.txtu");
    // With gIsUnicode set and a .txtu name, the save below writes the lines joined by bare
    // newlines.
    gIsUnicode = true;
    gModified = true;
    pressKeys({"ctrl+k", "q"});  // unsaved work: the exit question instead of quitting
    EXPECT_FALSE(quitRequested);
    EXPECT_EQ(gDialog, "exit");
    pressKeys({"esc"});
    EXPECT_EQ(gMessage, "Exit cancelled");
    // ^K S clears gModified, so the next ^K Q quits without the dialog.
    pressKeys({"ctrl+k", "s"});
    EXPECT_EQ(ScratchDir::read(gFileName), "first line\nsecond line\nthird");
    EXPECT_FALSE(gModified);
    pressKeys({"ctrl+k", "q"});
    EXPECT_TRUE(quitRequested);

    quitRequested = false;
    // A path under missing folders makes the save fail, so ^K X reports it and does not quit; a
    // writable name afterwards lets it quit.
    gFileName = dir.file("missing/dir/x.txt");
    gModified = true;
    pressKeys({"ctrl+k", "x"});
    EXPECT_FALSE(quitRequested);
    EXPECT_EQ(gMessage.rfind("Save FAILED: ", 0), 0u);
    gFileName = dir.file("x.txt");
    pressKeys({"ctrl+k", "x"});
    EXPECT_TRUE(quitRequested);
}

// The PDF and the merge output ask from the menus before they replace a file this run did not
// write, and a link is named with where it leads.
TEST_F(PrefixTest, SideFilesAskFromTheMenusNamingALinksTarget) {
    // The .df line names people.csv as merge data, and its one record, Ann, gives "Merged 1
    // records".
    ScratchDir dir;
    const std::string data = dir.write("people.csv", "Ann\n");
    setDoc("Dear reader\n.df " + data);
    gFileName = dir.file("notes.WSu");
    // An existing notes.pdf beside notes.WSu is the target that Alt+F D would replace.
    const std::string pdf = dir.write("notes.pdf", "theirs");
    pressKeys({"alt+f", "d"});
    EXPECT_EQ(gPromptLabel, pdf + " exists \u2014 overwrite? (Y/N)");
    pressKeys({"n"});
    EXPECT_EQ(gMessage, "PDF not written");
    EXPECT_EQ(ScratchDir::read(pdf), "theirs");

    const std::string mrg = dir.file("notes.mrg");
    // notes.mrg becomes a link to profile, which does not exist yet; answering Y writes through
    // the link, so the merged text appears in profile.
    ASSERT_EQ(symlink(dir.file("profile").c_str(), mrg.c_str()), 0);
    pressKeys({"alt+u", "g"});
    EXPECT_EQ(gPromptLabel, mrg + " is a link to " + dir.file("profile") +
                                " \u2014 overwrite? (Y/N)");
    pressKeys({"y"});
    EXPECT_EQ(gMessage, "Merged 1 records to " + mrg);
    EXPECT_EQ(ScratchDir::read(dir.file("profile")).substr(0, 11), "Dear reader");
}

// A file the document was neither read from nor saved to is replaced only after a Y to the
// question on the prompt line: by ^K S, ^K X and Save As, and by ^K W onto any existing file,
// the document's own included.
TEST_F(PrefixTest, ReplacingAnExistingFileAsksFirst) {
    ScratchDir dir;
    const std::string theirs = dir.write("untitled.WSu", "theirs");
    const std::string question = theirs + " exists \u2014 overwrite? (Y/N)";
    // untitled.WSu already holds other text and this run has neither read it nor saved to it, so
    // the first ^K S must ask.
    gFileName = theirs;
    gModified = true;

    pressKeys({"ctrl+k", "s"});
    EXPECT_EQ(gPromptMode, "overwrite");
    EXPECT_EQ(gPromptLabel, question);
    pressKeys({"n"});
    EXPECT_EQ(gPromptMode, "");
    EXPECT_EQ(gMessage, "Not saved");
    EXPECT_TRUE(gModified);
    EXPECT_EQ(ScratchDir::read(theirs), "theirs");

    // Y answers the question that ^K X raises, saving over the file and then quitting.
    pressKeys({"ctrl+k", "x", "Y"});
    EXPECT_EQ(ScratchDir::read(theirs), "first line\nsecond line\nthird");
    EXPECT_TRUE(quitRequested);
    quitRequested = false;
    gModified = true;
    pressKeys({"ctrl+k", "s"});  // saved to it once: the document's own file
    EXPECT_EQ(gMessage, "Saved " + theirs);

    // The block runs from (1,3) to the end of "second line", which is "ond line", the text ^K W
    // writes below; even the document's own file gets the question for a block write.
    pressKeys({"ctrl+k", "b", "end", "ctrl+k", "k", "ctrl+k", "w"});
    typeKeys(theirs);
    pressKeys({"enter"});
    EXPECT_EQ(gPromptLabel, question);
    pressKeys({"esc"});
    EXPECT_EQ(gMessage, "Block not written");
    EXPECT_EQ(ScratchDir::read(theirs), "first line\nsecond line\nthird");
    pressKeys({"ctrl+k", "w"});
    typeKeys(theirs);
    pressKeys({"enter", "y"});
    EXPECT_EQ(gMessage, "Block written to " + theirs);
    EXPECT_EQ(ScratchDir::read(theirs), "ond line");

    const std::string other = dir.write("other.txt", "other");
    // Save As keeps gFileName until the Y, and its write to other.txt uses CRLF line ends, unlike
    // the earlier writes to the .WSu name.
    openPrompt("saveas", "Save as: ");
    typeKeys(other);
    pressKeys({"enter"});
    EXPECT_EQ(gPromptLabel, other + " exists \u2014 overwrite? (Y/N)");
    EXPECT_EQ(gFileName, theirs);
    pressKeys({"y"});
    EXPECT_EQ(gFileName, other);
    EXPECT_EQ(ScratchDir::read(other), "first line\r\nsecond line\r\nthird");
}

}  // namespace
