// Drawing the menu bar from the table of input/menus: the bar on the top row and the lines of
// the open menu's drop-down box.
#pragma once

#include "platform/measures.h"
#include "platform/styled.h"

// The bar, `w` cells wide (wider when the titles need more).
StyledRow renderMenuBar(i64 w);
// Line `lineIdx` of menu `menuIdx`'s box: 0 the top border, items from 1, then the bottom
// border; `inner` cells between the borders, item `selIdx` highlighted.
StyledRow menuBoxLine(i64 menuIdx, i64 lineIdx, i64 inner, i64 selIdx);
