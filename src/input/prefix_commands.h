// The two-key commands: ^K blocks and files, ^Q quick movement, ^O on-screen format, ^P print
// controls. The dispatcher hands over the key that follows the prefix.
#pragma once

#include <string>

void handlePrefixK(const std::string& key);
void handlePrefixQ(const std::string& key);
void handlePrefixO(const std::string& key);
void handlePrefixP(const std::string& key);

// Inserts the print control that ^P and `letter` ("b", "y", "s", …) stand for, with its message;
// false, changing nothing, for a letter that names none.
bool insertPrintControl(const std::string& letter);
