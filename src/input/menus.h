// The menu bar's table: titles, items and where they stand. Drawing it is screen/menu_bar's.
#pragma once

#include <string>
#include <vector>

#include "platform/measures.h"

std::string menuTitle(i64 i);
i64 menuTitleX(i64 i);
std::vector<std::string> menuItems(i64 i);
std::string itemField(const std::string& item, i64 n);
i64 menuBoxWidth(i64 i);
i64 menuAtX(i64 x);
i64 altMenuIndex(const std::string& key);
