// The menu bar: its table of titles and items, where each title stands on the bar, the keys
// inside an open menu and the command each item runs. Drawing it is screen/menu_bar's.
#pragma once

#include <string>
#include <vector>

#include "platform/measures.h"

std::string menuTitle(i64 i);
i64 menuTitleX(i64 i);
// Items as "letter|label|shortcut".
std::vector<std::string> menuItems(i64 i);
std::string itemField(const std::string& item, i64 n);
i64 menuBoxWidth(i64 i);
// The column of menu i's drop-down box on a screen w cells wide: under its title, pushed left to
// fit, never before the first column. The box is menuBoxWidth(i) + 4 cells wide.
i64 menuBoxX(i64 i, i64 w);
i64 menuAtX(i64 x);
i64 altMenuIndex(const std::string& key);

// Utilities > Macros plays keys back through the key dispatcher, which sits above the menus
// and hands the command in.
using MacroCommand = void (*)();

// A key while a menu is open.
void handleMenuKey(const std::string& key, MacroCommand macroCommand);
// Closes the menu and runs the item with letter `hk` of menu `menuIdx`.
void doMenuItem(i64 menuIdx, const std::string& hk, MacroCommand macroCommand);
