// The menu bar: titles, items, and the drawing of the bar and its drop-down boxes.
#pragma once

#include <string>
#include <vector>

#include "platform/styled.h"
#include "shell/globals.h"

std::string menuTitle(i64 i);
i64 menuTitleX(i64 i);
std::vector<std::string> menuItems(i64 i);
std::string itemField(const std::string& item, i64 n);
i64 menuBoxWidth(i64 i);
StyledRow renderMenuBar(i64 w);
StyledRow menuBoxLine(i64 menuIdx, i64 lineIdx, i64 inner, i64 selIdx);
i64 menuAtX(i64 x);
i64 altMenuIndex(const std::string& key);
