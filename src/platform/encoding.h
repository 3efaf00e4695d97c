// Text encodings of files other programs wrote: telling UTF-8 from legacy 8-bit text, guessing
// which legacy encoding it is, and converting both ways without losing a byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How the bytes read as UTF-8: valid sequences of two to four bytes, and bytes with the top bit
// set that start no valid sequence and belong to none.
struct Utf8Census {
    size_t multiByte = 0;
    size_t stray = 0;
};
Utf8Census utf8Census(std::string_view bytes);

// The legacy encoding (an iconv name) the bytes are most likely written in: uchardet's guess when
// there are enough top-bit bytes to go on, it converts the bytes and back to the very same bytes
// and it reads them otherwise than Windows-1252 does; else WINDOWS-1252, or ISO-8859-1 (which
// holds every byte) for bytes Windows-1252 leaves undefined.
std::string guessLegacyEncoding(std::string_view bytes);

// The bytes, written in `encoding`, as UTF-8. False (and `out` unspecified) when they do not
// convert, or would not convert back to the same bytes.
bool legacyToUtf8(std::string_view bytes, const std::string& encoding, std::string& out);

// UTF-8 text written in `encoding`. False when a character cannot be held (or the text is not
// valid UTF-8 there); `badAt` is then the byte offset in `text` where conversion stopped.
bool utf8ToLegacy(std::string_view text, const std::string& encoding, std::string& out,
                  size_t& badAt);

// How the status line and messages name an encoding: "UTF-8", "Windows-1252", "ISO-8859-1".
std::string encodingDisplayName(const std::string& encoding);
