// Driving the editor as the user does: key names handed to Form_Key one after another.
#pragma once

#include <initializer_list>
#include <string>

void pressKeys(std::initializer_list<std::string> keys);
// Each character of `text` as the key that types it, a space as "space".
void typeKeys(const std::string& text);
