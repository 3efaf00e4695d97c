// Print controls written legibly in test texts: { bold, } italic, _ underline, | strike-out,
// ^ superscript, ` subscript, & double-strike.
#pragma once

#include <string>
#include <utility>

inline std::string withControls(std::string s) {
    static const std::pair<char, char> kSigns[] = {{'{', '\x02'}, {'}', '\x19'}, {'_', '\x13'},
                                                   {'|', '\x18'}, {'^', '\x14'}, {'`', '\x16'},
                                                   {'&', '\x04'}};
    for (char& c : s) {
        for (const auto& [sign, control] : kSigns) {
            if (c == sign) {
                c = control;
                break;
            }
        }
    }
    return s;
}
