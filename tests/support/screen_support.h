// Helpers for asserting on styled rows: their plain text and the style of every cell.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/styled.h"

// One entry per cell, left to right: the cell's bytes and its style.
std::vector<std::pair<std::string, Style>> cellsOf(const StyledRow& row);

// The row's characters without styles.
std::string textOf(const StyledRow& row);
