// The ^K, ^Q, ^O and ^P commands. Each handler reduces the second key to a letter (so ^K B,
// ^K b and ^K ^B agree), acts by its table and always ends the prefix.
#include "input/prefix_commands.h"

#include "document/blocks.h"
#include "document/buffer.h"
#include "document/editing.h"
#include "document/movement.h"
#include "input/dialog_keys.h"
#include "input/key_names.h"
#include "input/prompt.h"
#include "input/save_commands.h"
#include "input/writing_tools.h"
#include "platform/text.h"
#include "state/globals.h"
#include "state/requests.h"
#include "tools/spell_check.h"
#include "wrap/wrap_modes.h"

// Every prefix handler ends here for a key it does not know; the letter is shown in upper case, so
// ^K followed by "z" reads "^KZ — not in this build".
static void notInThisBuild(const char* prefix, const std::string& letter) {
    gMessage = std::string(prefix) + utf8Upper(letter) + " — not in this build";
}

// A single byte from '0' to '9' gives its number and anything else gives -1, so ^K 3 sets place
// marker 3, ^Q 3 goes to it, and -1 lets the handlers fall through to the letter branches.
static i64 digitLetter(const std::string& letter) {
    return letter.size() == 1 && letter[0] >= '0' && letter[0] <= '9' ? letter[0] - '0' : -1;
}

// A block mark left inside a character by later edits is taken at that character's start, so
// that typing there cannot split it.
static void goToMark(i64 row, i64 col) {
    gRow = row;
    gCol = col;
    // The clamp comes before the snap so that snapToRune reads the line the cursor was actually
    // brought onto.
    clampCursor();
    gCol = snapToRune(curLine(), gCol);
}

static void autoScroll(i64 direction, const char* message) {
    startAutoScroll(direction);
    gMessage = message;
}

void handlePrefixK(const std::string& key) {
    // The prefix is cleared first, so it ends whatever the second key turns out to be, even one
    // that opens a prompt or names no command.
    gPrefix.clear();
    const std::string k = secondKey(key);
    if (const i64 d = digitLetter(k); d >= 0) {
        setPlaceMarker(d);
    } else if (k == "b") {
        markBlockBegin();
    } else if (k == "k") {
        markBlockEnd();
    } else if ((k == "c" || k == "v" || k == "y") && !blockMarked()) {
        gMessage = "No block marked";
    } else if (k == "c") {
        blockCopyTo(gRow, gCol);
    } else if (k == "v") {
        blockMoveTo(gRow, gCol);
    } else if (k == "y") {
        blockDelete();
    } else if (k == "m") {
        blockMath();
    } else if (k == "w") {
        openPrompt("blockwrite", "Write block to file: ");
    } else if (k == "h") {
        gBlockShow = !gBlockShow;
        gMessage = "Block display toggled";
    } else if (k == "<" || k == ",") {
        // Only the rows are reset. The ^Q B and ^Q K jumps test these rows for >= 0, so after
        // unmarking they do nothing.
        gBBRow = -1;
        gBERow = -1;
        gMessage = "Block unmarked";
    } else if (k == "s") {
        // ^K S, ^K D and ^K X differ only in what saveDocument does once the save succeeds: stay,
        // go to the opening menu, or quit.
        saveDocument(AfterSave::Stay);
    } else if (k == "d") {
        // Only a document that is safely on disk may be left for the menu, where N or opening
        // another file would replace it without a question.
        saveDocument(AfterSave::OpeningMenu);
    } else if (k == "x") {
        saveDocument(AfterSave::Quit);
    } else if (k == "q") {
        // ^K Q leaves through requestExit, with no save first.
        requestExit();
    } else if (k == "n") {
        toggleColumnMode();
    } else if (k == "r") {
        openPrompt("insfile", "Read file into document: ");
    } else {
        notInThisBuild("^K", k);
    }
}

void handlePrefixQ(const std::string& key) {
    gPrefix.clear();
    const std::string k = secondKey(key);
    if (const i64 d = digitLetter(k); d >= 0) {
        gotoPlaceMarker(d);
    } else if (k == "s") {
        // ^Q S and ^Q D set the column to 0 or to the line's byte length, which is just past its
        // last character.
        gCol = 0;
    } else if (k == "d") {
        gCol = static_cast<i64>(curLine().size());
    } else if (k == "e") {
        gotoScreenTop();
    } else if (k == "x") {
        gotoScreenBottom();
    } else if (k == "r") {
        gRow = 0;
        gCol = 0;
    } else if (k == "c") {
        // ^Q C puts the cursor after the last character of the last line.
        gRow = lastRow();
        gCol = static_cast<i64>(curLine().size());
    } else if (k == "b") {
        // The jump happens only when the mark exists; an unmarked begin or end leaves the cursor
        // where it is.
        if (gBBRow >= 0) goToMark(gBBRow, gBBCol);
    } else if (k == "k") {
        if (gBERow >= 0) goToMark(gBERow, gBECol);
    } else if (k == "y") {
        deleteToLineEnd();
    } else if (k == "delete" || k == "backspace") {
        deleteToLineStart();
    } else if (k == "f") {
        openPrompt("find", "Find: ");
    } else if (k == "a") {
        openPrompt("rfind", "Replace - find: ");
    } else if (k == "i") {
        openPrompt("goto", "Go to line (P# = page): ");
    } else if (k == "l") {
        checkWordAtCursor();
    } else if (k == "n") {
        startSpell();
    } else if (k == "q") {
        openPrompt("repeatcount", "Repeat next command how many times: ");
    } else if (k == "p") {
        gotoPrevPos();
    } else if (k == "v") {
        gotoLastFind();
    } else if (k == "w") {
        autoScroll(-1, "Auto-scroll up (any key stops)");
    } else if (k == "z") {
        autoScroll(1, "Auto-scroll down (any key stops)");
    } else {
        notInThisBuild("^Q", k);
    }
}

void handlePrefixO(const std::string& key) {
    gPrefix.clear();
    const std::string k = secondKey(key);
    if (k == "d") {
        gShowTags = !gShowTags;
        gMessage = "Command tags display toggled";
    } else if (k == "i") {
        setTabStop();
    } else if (k == "n") {
        clearTabStop();
    } else if (k == "s") {
        openPrompt("linespacing", "Line spacing (1=single, 2=double): ");
    } else if (k == "c") {
        centerLine();
    } else if (k == "j") {
        gJustify = !gJustify;
        gMessage = "Justification toggled";
    } else if (k == "l") {
        openPrompt("lmargin", "Left margin: ");
    } else if (k == "r") {
        openPrompt("rmargin", "Right margin: ");
    } else if (k == "w") {
        cycleWrapMode();
    } else {
        notInThisBuild("^O", k);
    }
}

// One row for each ^P letter: the control code inserted into the text and the message shown after
// it.
struct PrintControl {
    const char* letter;
    i64 code;
    const char* message;
};

// The code is the control character named in the message and need not match the ^P letter: ^P Y
// inserts ^Y, but ^P S inserts ^S for underline.
static const PrintControl kPrintControlKeys[] = {
    {"b", 0x02, "Bold toggle inserted (^B)"},
    {"y", 0x19, "Italic toggle inserted (^Y)"},
    {"s", 0x13, "Underline toggle inserted (^S)"},
    {"x", 0x18, "Strikeout toggle inserted (^X)"},
    {"d", 0x04, "Double-strike toggle inserted (^D)"},
    {"t", 0x14, "Superscript toggle inserted (^T)"},
    {"v", 0x16, "Subscript toggle inserted (^V)"},
};

// The table is searched in order and the first row whose letter matches is used.
bool insertPrintControl(const std::string& letter) {
    for (const PrintControl& pc : kPrintControlKeys) {
        if (letter == pc.letter) {
            insertMarker(pc.code);
            gMessage = pc.message;
            return true;
        }
    }
    return false;
}

void handlePrefixP(const std::string& key) {
    gPrefix.clear();
    const std::string k = secondKey(key);
    // A letter with no print control changes nothing, and the shared message says so.
    if (!insertPrintControl(k)) notInThisBuild("^P", k);
}
