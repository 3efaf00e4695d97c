// Byte-level UTF-8 and display-width primitives shared by the document helpers, the styled-text
// layer and the terminal writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Length of the UTF-8 sequence a lead byte announces, by the lead byte alone: 1 below 0x80,
// 2 below 0xE0 (continuation bytes included), 3 up to 0xEF, 4 above.
inline int utf8SeqLen(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead <= 0xEF) return 3;
    return 4;
}

// The code point of a well-formed, shortest-form UTF-8 sequence that fills `bytes` exactly,
// or -1 when the bytes are anything else.
int32_t decodeUtf8Char(std::string_view bytes);

// Cells a terminal gives one character: 0 for combining and zero-width characters, 2 for wide
// ones, 1 otherwise. -1 for control characters and code points that are not characters.
int charDisplayWidth(int32_t codepoint);

// Code point to UTF-8; invalid code points give U+FFFD.
std::string encodeUtf8(int32_t codepoint);

// Unicode simple case mapping over a whole UTF-8 string; invalid bytes pass through unchanged.
std::string utf8Lower(std::string_view s);
std::string utf8Upper(std::string_view s);

// Unicode white space: the separators (Zs, Zl, Zp), the C0 spaces tab to carriage return, and
// NEL. Word splitting uses it.
bool isUnicodeSpace(int32_t codepoint);

// `s` written n times (nothing for n below 1): the box-drawing runs of frames and boxes.
std::string repeatText(std::string_view s, long long n);
