// The menu bar's table: titles, items with their hot letters, shortcut texts and commands, and
// where each title stands on the bar; the keys of an open menu. The commands themselves belong
// to the editing, file, print and tool modules; the drawing is screen/menu_bar's.
#include "input/menus.h"

#include <algorithm>

#include "config/settings.h"
#include "document/blocks.h"
#include "document/editing.h"
#include "document/find.h"
#include "document/undo.h"
#include "files/document_files.h"
#include "input/dialog_keys.h"
#include "input/macro_record.h"
#include "input/prefix_commands.h"
#include "input/prompt.h"
#include "input/save_commands.h"
#include "input/writing_tools.h"
#include "platform/text.h"
#include "print/dot_commands.h"
#include "print/mail_merge.h"
#include "print/pdf_output.h"
#include "print/printer.h"
#include "screen/preview.h"
#include "state/globals.h"
#include "tools/calculator.h"
#include "tools/utilities.h"
#include "wrap/wrap_modes.h"

// The order here is the menu index used everywhere: kMenus[i] holds the items of title i, and
// menuTitleX lays the titles out in this order. Each title's first letter is its Alt key, and all
// eight first letters differ.
static const char* const kTitles[8] = {"File",  "Edit",   "View",      "Insert",
                                       "Style", "Layout", "Utilities", "Help"};

namespace {
// itemField splits text at the bars. Field 0, the hot letter, is compared exactly, so it is
// written in capitals and typed letters are upper-cased before matching.
struct MenuItem {
    const char* text;  // "letter|label|shortcut"
    void (*run)();     // null: the macro command the caller hands in
};
}  // namespace

// Flips the setting and reports its new state in the message line.
static void toggleMessage(bool& flag, const char* onMessage, const char* offMessage) {
    flag = !flag;
    gMessage = flag ? onMessage : offMessage;
}

// The block commands say why they did nothing rather than leave the user guessing.
static void withBlock(void (*run)()) {
    if (!blockMarked())
        gMessage = "No block marked";
    else
        run();
}

// Steps through levels 0 to 3 and wraps, so level 3 goes back to 0.
static void cycleHelpLevel() {
    gHelpLevel = (gHelpLevel + 1) % 4;
    gMessage = "Help level = " + std::to_string(gHelpLevel);
}

// The only item with a null command is Utilities > Macros. doMenuItem runs the MacroCommand handed
// in by the caller in its place, which is macroToggle from both the key and the mouse dispatchers.
static const std::vector<MenuItem> kMenus[8] = {
    {
        {"O|Open/Switch|Alt+F O", [] { openPrompt("open", "Open file: "); }},
        {"S|Save|Alt+F S", [] { saveDocument(AfterSave::Stay); }},
        {"A|Save As|Alt+F A", [] { openPrompt("saveas", "Save as: "); }},
        {"P|Print|Alt+F P", printAsking},
        {"D|Print to PDF|Alt+F D", printPdfAsking},
        {"V|Change Dir|Alt+F V", [] { openPrompt("chdir", "Change to directory: "); }},
        {"R|Run DOS|Alt+F R", [] { openPrompt("rundos", "Run command: "); }},
        {"E|Export…|Alt+F E", [] { openPrompt("export", "Export to (.odt .docx .html .md): "); }},
        {"I|Import…|Alt+F I", [] { openPrompt("import", "Import file (Markdown, ODT, DOCX, HTML): "); }},
        {"X|Exit Quillory|Alt+F X", requestExit},
    },
    {
        {"U|Undo|Alt+E U", doUndo},
        {"Y|Redo|Alt+E Y", doRedo},
        {"B|Mark Block Begin|Alt+E B", markBlockBegin},
        {"E|Mark Block End|Alt+E E", markBlockEnd},
        {"V|Move Block|Alt+E V", [] { withBlock([] { blockMoveTo(gRow, gCol); }); }},
        {"C|Copy Block|Alt+E C", [] { withBlock([] { blockCopyTo(gRow, gCol); }); }},
        {"D|Delete Block|Alt+E D", [] { withBlock(blockDelete); }},
        {"F|Find|Alt+E F", [] { openPrompt("find", "Find: "); }},
        {"R|Find and Replace|Alt+E R", [] { openPrompt("rfind", "Replace - find: "); }},
        {"N|Next Find|Alt+E N", doFindNext},
        {"O|Column Block Mode|Alt+E O", toggleColumnMode},
        {"M|Block Math|Alt+E M", blockMath},
    },
    {
        {"B|Block Highlighting|Alt+V B",
         [] {
             gBlockShow = !gBlockShow;
             gMessage = "Block highlighting toggled";
         }},
        {"C|Command Tags|Alt+V C",
         [] {
             gShowTags = !gShowTags;
             gMessage = "Command tags display toggled";
         }},
        {"P|Preview|Alt+V P", openPreview},
        {"S|Screen Settings|Alt+V S", enterConfig},
        {"F|Flag Column|Alt+V F",
         [] {
             toggleMessage(gShowFlags, "Flag column shown (< hard return, + soft/wrap)",
                           "Flag column hidden");
         }},
        {"W|Word Wrap Mode|Alt+V W", cycleWrapMode},
    },
    {
        {"P|Page Break|Alt+I P", insertPageBreak},
        {"T|Todays Date|Alt+I T", insertTodaysDate},
        {"F|File|Alt+I F", [] { openPrompt("insfile", "Insert file: "); }},
        {"N|Footnote|Alt+I N", [] { openPrompt("insfn", "Footnote text: "); }},
        {"X|Index Entry|Alt+I X", [] { openPrompt("insix", "Index entry: "); }},
        {"C|Contents Entry|Alt+I C", [] { openPrompt("instc", "Contents entry: "); }},
        {"I|Make Index|Alt+I I",
         [] { insertDotLine(".index", "Index will be generated here on print/preview"); }},
        {"G|Make Contents|Alt+I G",
         [] { insertDotLine(".toc", "Contents will be generated here on print/preview"); }},
    },
    {
        {"B|Bold|Alt+S B", [] { insertPrintControl("b"); }},
        {"I|Italic|Alt+S I", [] { insertPrintControl("y"); }},
        {"U|Underline|Alt+S U", [] { insertPrintControl("s"); }},
        {"C|Convert Case|Alt+S C", convertCaseWord},
    },
    {
        {"C|Center Line|Alt+L C", centerLine},
        {"R|Ruler Line|Alt+L R", [] { toggleMessage(gShowRuler, "Ruler shown", "Ruler hidden"); }},
        {"P|Page|Alt+L P", [] { openPrompt("pagelen", "Page length (lines): "); }},
        {"S|Line Spacing|Alt+L S",
         [] { openPrompt("linespacing", "Line spacing (1=single, 2=double): "); }},
        {"F|Print to Printer|Alt+L F", printAsking},
        {"D|Print to PDF|Alt+L D", printPdfAsking},
    },
    {
        {"W|Word Count|Alt+U W", wordCount},
        {"S|Spell Check|Alt+U S", startSpell},
        {"T|Thesaurus|Alt+U T", startThesaurus},
        {"G|Mail Merge|Alt+U G", mailMergeAsking},
        {"C|Calculator|Alt+U C", openCalculator},
        {"M|Macros|Alt+U M", nullptr},
        {"R|Record Macro|Alt+U R", recordMacroAgain},
    },
    {
        {"H|Help|Alt+H H", [] { openHelpDocument("help.html", "Help"); }},
        {"W|Whats New?|Alt+H W", [] { openHelpDocument("whatsnew.html", "What's New"); }},
        {"A|About|Alt+H A",
         [] {
             // Opening a dialog is enough: while gDialog is set, keys go to handleDialogKey and
             // clicks to dialogClick.
             gDialog = "about";
             gDialogSel = 0;
         }},
        {"C|Change Help Level|Alt+H C", cycleHelpLevel},
    },
};

// --- The table --------------------------------------------------------------------------------

static bool validMenu(i64 i) {
    // gMenuOpen is -1 when no menu is open, so it fails here like any index outside 0 to 7.
    return i >= 0 && i < 8;
}

static const std::vector<MenuItem>& menuTable(i64 i) {
    // An empty table for a bad index. Callers then find no items, and handleMenuKey closes the
    // menu when the count is zero.
    static const std::vector<MenuItem> none;
    return validMenu(i) ? kMenus[i] : none;
}

std::string menuTitle(i64 i) {
    return validMenu(i) ? kTitles[i] : "";
}

i64 menuTitleX(i64 i) {
    // Titles start at column 1, each followed by two cells of gap. File sits at 1, Edit at 1 + 4 +
    // 2 = 7 and View at 13, through to Help at 53.
    i64 x = 1;
    for (i64 k = 0; k < i && k < 8; ++k) x += static_cast<i64>(menuTitle(k).size()) + 2;
    return x;
}

std::vector<std::string> menuItems(i64 i) {
    std::vector<std::string> items;
    for (const MenuItem& it : menuTable(i)) items.emplace_back(it.text);
    return items;
}

// Skips n bars, then takes the text up to the next bar or the end. For "O|Open/Switch|Alt+F O", n
// = 1 gives "Open/Switch" and n = 2 gives "Alt+F O", while n = 3 runs out of bars and gives "".
std::string itemField(const std::string& item, i64 n) {
    size_t start = 0;
    for (i64 k = 0; k < n; ++k) {
        size_t bar = item.find('|', start);
        if (bar == std::string::npos) return "";
        start = bar + 1;
    }
    size_t end = item.find('|', start);
    return item.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

i64 menuBoxWidth(i64 i) {
    // The inner width is the widest label plus shortcut plus 3 cells, and never under 8. Sizes are
    // byte counts. For Help, "Change Help Level" (17) + "Alt+H H" (7) + 3 = 27.
    i64 inner = 8;
    for (const std::string& it : menuItems(i)) {
        i64 w = static_cast<i64>(itemField(it, 1).size() + itemField(it, 2).size()) + 3;
        if (w > inner) inner = w;
    }
    return inner;
}

i64 menuBoxX(i64 i, i64 w) {
    const i64 inner = menuBoxWidth(i);
    i64 boxX = menuTitleX(i);
    // The box spans inner + 4 cells. For Help on an 80-cell screen, 80 < 27 + 53 + 4, so the box
    // moves to 80 - 27 - 4 = 49.
    if (w < inner + boxX + 4) boxX = w - inner - 4;
    return std::max<i64>(boxX, 0);
}

i64 menuAtX(i64 x) {
    // Only the cells of a title's own text count; the two-cell gaps between titles hit no menu.
    for (i64 i = 0; i < 8; ++i) {
        i64 tx = menuTitleX(i);
        if (tx <= x && x < tx + static_cast<i64>(menuTitle(i).size())) return i;
    }
    return -1;
}

i64 altMenuIndex(const std::string& key) {
    // The key must begin with "alt+". The rest is upper-cased and matched against each title's
    // first letter, so "alt+u" gives 6 (Utilities). A bare "alt+" leaves an empty rest, which no
    // title matches.
    if (key.size() <= 3 || key.rfind("alt+", 0) != 0) return -1;
    const std::string rest = utf8Upper(key.substr(4));
    for (i64 i = 0; i < 8; ++i) {
        if (rest == utf8Upper(menuTitle(i).substr(0, 1))) return i;
    }
    return -1;
}

// --- Choosing items ---------------------------------------------------------------------------

// The last item of the menu with letter `hk` (letters are unique within a menu), or null.
static const MenuItem* itemWithLetter(i64 menuIdx, const std::string& hk) {
    // The letter is compared as given, so a lower-case "o" finds nothing.
    const MenuItem* found = nullptr;
    for (const MenuItem& it : menuTable(menuIdx))
        if (itemField(it.text, 0) == hk) found = &it;
    return found;
}

void doMenuItem(i64 menuIdx, const std::string& hk, MacroCommand macroCommand) {
    const MenuItem* item = itemWithLetter(menuIdx, hk);
    // Closed first: the command may open a dialog, a prompt or another screen.
    gMenuOpen = -1;
    // A letter with no item still closes the menu and only leaves a message.
    if (item == nullptr) {
        gMessage = " — coming in a later Quillory build";
        return;
    }
    // An item's own command comes first. When it has none, the caller's macro command runs, and
    // with neither present the item's label goes into the message.
    void (*run)() = item->run != nullptr ? item->run : macroCommand;
    if (run != nullptr)
        run();
    else
        gMessage = itemField(item->text, 1) + " — coming in a later Quillory build";
}

static void openMenu(i64 menuIdx) {
    // Each newly opened menu starts with its first item selected.
    gMenuOpen = menuIdx;
    gMenuSel = 0;
}

void handleMenuKey(const std::string& key, MacroCommand macroCommand) {
    const std::vector<MenuItem>& items = menuTable(gMenuOpen);
    const i64 n = static_cast<i64>(items.size());
    // Esc closes the menu. So does a menu with no items, which covers a gMenuOpen outside 0 to 7.
    if (key == "esc" || n == 0) {
        gMenuOpen = -1;
    } else if (key == "up") {
        // The selection wraps at both ends. C++ gives -1 % n = -1, hence the added n: from 0 with
        // 10 items, up gives (-1 + 10) % 10 = 9.
        gMenuSel = ((gMenuSel - 1) % n + n) % n;
    } else if (key == "down") {
        gMenuSel = ((gMenuSel + 1) % n + n) % n;
    } else if (key == "left") {
        // Adding 7 modulo 8 steps back one title with wrap, so left from File (0) opens Help (7).
        openMenu((gMenuOpen + 7) % 8);
    } else if (key == "right") {
        openMenu((gMenuOpen + 1) % 8);
    } else if (key == "enter") {
        // Enter runs the selected item through its hot letter, the same path as typing that
        // letter.
        if (gMenuSel >= 0 && gMenuSel < n)
            doMenuItem(gMenuOpen, itemField(items[static_cast<size_t>(gMenuSel)].text, 0),
                       macroCommand);
    } else if (const i64 other = altMenuIndex(key); other >= 0) {
        // Another menu's Alt key switches straight to that menu.
        openMenu(other);
    } else if (key.size() == 1) {
        // A typed letter runs the matching item at once. A letter no item has is ignored, and the
        // menu stays open.
        const std::string letter = utf8Upper(key);
        if (itemWithLetter(gMenuOpen, letter) != nullptr)
            doMenuItem(gMenuOpen, letter, macroCommand);
    }
}
