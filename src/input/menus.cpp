// The menu bar's table: titles, items with their hot letters and shortcut texts, and where each
// title stands on the bar. Choosing items runs commands owned by the editing, file and tool
// modules; the drawing is screen/menu_bar's.
#include "input/menus.h"

#include "platform/text.h"

static const char* const kTitles[8] = {"File",  "Edit",   "View",      "Insert",
                                       "Style", "Layout", "Utilities", "Help"};

static const std::vector<std::string> kItems[8] = {
    {"O|Open/Switch|Alt+F O", "S|Save|Alt+F S", "A|Save As|Alt+F A", "P|Print|Alt+F P",
     "D|Print to PDF|Alt+F D", "V|Change Dir|Alt+F V", "R|Run DOS|Alt+F R",
     "X|Exit Quillory|Alt+F X"},
    {"U|Undo|Alt+E U", "Y|Redo|Alt+E Y", "B|Mark Block Begin|Alt+E B", "E|Mark Block End|Alt+E E",
     "V|Move Block|Alt+E V", "C|Copy Block|Alt+E C", "D|Delete Block|Alt+E D", "F|Find|Alt+E F",
     "R|Find and Replace|Alt+E R", "N|Next Find|Alt+E N", "O|Column Block Mode|Alt+E O",
     "M|Block Math|Alt+E M"},
    {"B|Block Highlighting|Alt+V B", "C|Command Tags|Alt+V C", "P|Preview|Alt+V P",
     "S|Screen Settings|Alt+V S", "F|Flag Column|Alt+V F"},
    {"P|Page Break|Alt+I P", "T|Todays Date|Alt+I T", "F|File|Alt+I F", "N|Footnote|Alt+I N",
     "X|Index Entry|Alt+I X", "C|Contents Entry|Alt+I C", "I|Make Index|Alt+I I",
     "G|Make Contents|Alt+I G"},
    {"B|Bold|Alt+S B", "I|Italic|Alt+S I", "U|Underline|Alt+S U", "C|Convert Case|Alt+S C"},
    {"C|Center Line|Alt+L C", "R|Ruler Line|Alt+L R", "P|Page|Alt+L P", "S|Line Spacing|Alt+L S",
     "F|Print to Printer|Alt+L F", "D|Print to PDF|Alt+L D"},
    {"W|Word Count|Alt+U W", "S|Spell Check|Alt+U S", "T|Thesaurus|Alt+U T", "G|Mail Merge|Alt+U G",
     "C|Calculator|Alt+U C", "M|Macros|Alt+U M"},
    {"H|Help|Alt+H H", "W|Whats New?|Alt+H W", "A|About|Alt+H A", "C|Change Help Level|Alt+H C"},
};

static bool validMenu(i64 i) {
    return i >= 0 && i < 8;
}

std::string menuTitle(i64 i) {
    return validMenu(i) ? kTitles[i] : "";
}

i64 menuTitleX(i64 i) {
    i64 x = 1;
    for (i64 k = 0; k < i && k < 8; ++k) x += static_cast<i64>(menuTitle(k).size()) + 2;
    return x;
}

std::vector<std::string> menuItems(i64 i) {
    return validMenu(i) ? kItems[i] : std::vector<std::string>{};
}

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
    i64 inner = 8;
    for (const std::string& it : menuItems(i)) {
        i64 w = static_cast<i64>(itemField(it, 1).size() + itemField(it, 2).size()) + 3;
        if (w > inner) inner = w;
    }
    return inner;
}

i64 menuAtX(i64 x) {
    for (i64 i = 0; i < 8; ++i) {
        i64 tx = menuTitleX(i);
        if (tx <= x && x < tx + static_cast<i64>(menuTitle(i).size())) return i;
    }
    return -1;
}

i64 altMenuIndex(const std::string& key) {
    if (key.size() <= 3 || key.rfind("alt+", 0) != 0) return -1;
    const std::string rest = utf8Upper(key.substr(4));
    for (i64 i = 0; i < 8; ++i) {
        if (rest == utf8Upper(menuTitle(i).substr(0, 1))) return i;
    }
    return -1;
}
