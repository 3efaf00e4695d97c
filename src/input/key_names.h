// Key names as the terminal layer delivers them: typed text ("a", "é"), the named keys
// ("enter", "pgup", "f5") and modified keys ("ctrl+k", "alt+u").
#pragma once

#include <string>

// A key that types itself: one character, or text without a "+" that is no named key.
bool isTextKey(const std::string& key);
bool isNamedKey(const std::string& key);
// The key that follows a control prefix as the letter it stands for: "ctrl+b", "B" and "b" all
// give "b", so the prefix tables need only one entry per command.
std::string secondKey(const std::string& key);
