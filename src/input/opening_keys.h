// The keys of the opening menu: moving the selection, opening, and the letters that start a
// document, change the listed directory, work on files, configure or leave.
#pragma once

#include <string>

// Every key while the opening menu shows and no prompt is open.
void handleOpenKey(const std::string& key);
