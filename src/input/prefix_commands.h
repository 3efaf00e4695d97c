// The two-key commands: ^K blocks and files, ^Q quick movement, ^O on-screen format, ^P print
// controls. The dispatcher hands over the key that follows the prefix.
#pragma once

#include <string>

void handlePrefixK(const std::string& key);
void handlePrefixQ(const std::string& key);
void handlePrefixO(const std::string& key);
void handlePrefixP(const std::string& key);
