// Telling key names apart: text that types itself, the named keys, and prefix letters.
#include "input/key_names.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/text.h"

// Key names longer than one character that isTextKey refuses as text; a longer name that is absent
// here and has no '+' counts as typed text.
static constexpr std::array<std::string_view, 27> kNamedKeys = {
    "enter", "esc",   "tab",  "backspace", "delete", "insert", "space", "up",  "down",
    "left",  "right", "home", "end",       "pgup",   "pgdown", "f1",    "f2",  "f3",
    "f4",    "f5",    "f6",   "f7",        "f8",     "f9",     "f10",   "f11", "f12"};

bool isNamedKey(const std::string& key) {
    return std::find(kNamedKeys.begin(), kNamedKeys.end(), key) != kNamedKeys.end();
}

bool isTextKey(const std::string& key) {
    if (key.empty()) return false;
    // A single byte always types itself, so "+" alone is text rather than a combination.
    if (key.size() == 1) return true;
    if (key.find('+') != std::string::npos) return false;
    return !isNamedKey(key);
}

std::string secondKey(const std::string& key) {
    // rfind from position 0 tests for a leading "ctrl+": "ctrl+K" keeps "K" and "alt+k" stays
    // whole before utf8Lower.
    std::string rest = key.rfind("ctrl+", 0) == 0 ? key.substr(5) : key;
    return utf8Lower(rest);
}
