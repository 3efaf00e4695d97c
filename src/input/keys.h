// The key dispatcher: every key the user presses arrives here by name.
#pragma once

#include <string>

void Form_Key(const std::string& key);
