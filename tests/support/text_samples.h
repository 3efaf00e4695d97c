// Characters whose byte lengths tests depend on, spelt as bytes so the source shows them.
#pragma once

#include <string>

inline const std::string kKelvin = "\xE2\x84\xAA";  // Kelvin sign, three bytes; lower-cases to "k"
inline const std::string kIDot = "\xC4\xB0";        // İ, two bytes; lower-cases to "i"
inline const std::string kCapSharpS = "\xE1\xBA\x9E";  // ẞ, three bytes; lower-cases to ß
inline const std::string kSharpS = "\xC3\x9F";         // ß, two bytes
