// Byte-level UTF-8 and display-width primitives shared by the document helpers, the styled-text
// layer and the terminal writer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/measures.h"

// Length of the UTF-8 sequence a lead byte announces, by the lead byte alone: 1 below 0x80,
// 2 below 0xE0 (continuation bytes included), 3 up to 0xEF, 4 above.
inline int utf8SeqLen(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead <= 0xEF) return 3;
    return 4;
}

// Length of the character at `p` (with `avail` bytes from there to the end of the text): the
// length of a well-formed, shortest-form UTF-8 sequence, else 1. A byte that starts no valid
// sequence is a character of its own, so a stray Latin-1 byte never swallows the text after it.
inline int utf8CharLen(const unsigned char* p, size_t avail) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return 1;
    auto cont = [&](size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return i < avail && p[i] >= lo && p[i] <= hi;
    };
    if (lead >= 0xC2 && lead <= 0xDF) return cont(1) ? 2 : 1;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const bool second = lead == 0xE0 ? cont(1, 0xA0) : lead == 0xED ? cont(1, 0x80, 0x9F)
                                                                        : cont(1);
        return second && cont(2) ? 3 : 1;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const bool second = lead == 0xF0 ? cont(1, 0x90) : lead == 0xF4 ? cont(1, 0x80, 0x8F)
                                                                        : cont(1);
        return second && cont(2) && cont(3) ? 4 : 1;
    }
    return 1;
}
inline int utf8CharLen(std::string_view text, size_t pos) {
    return utf8CharLen(reinterpret_cast<const unsigned char*>(text.data()) + pos,
                       text.size() - pos);
}

// The start of the character that ends just before byte `pos` (a character boundary) of `text`.
inline size_t utf8CharStartBefore(std::string_view text, size_t pos) {
    if (pos == 0) return 0;
    pos = std::min(pos, text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if ((bytes[pos - 1] & 0xC0) != 0x80) return pos - 1;
    for (size_t back = 2; back <= 4 && back <= pos; ++back) {
        const unsigned char b = bytes[pos - back];
        if ((b & 0xC0) != 0x80) {
            return static_cast<size_t>(utf8CharLen(bytes + pos - back, text.size() - pos + back)) ==
                           back
                       ? pos - back
                       : pos - 1;
        }
    }
    return pos - 1;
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
// Unicode full case folding, the form caseless matching compares: "Straße" and "STRASSE" both
// give "strasse", "ΟΔΟΣ" and "οδος" both "οδοσ". The dotted capital I folds to a plain "i", so
// that it matches what a user types for it. Invalid bytes pass through unchanged.
std::string utf8CaseFold(std::string_view s);

// Unicode white space: the separators (Zs, Zl, Zp), the C0 spaces tab to carriage return, and
// NEL. Word splitting uses it.
bool isUnicodeSpace(int32_t codepoint);

// ---- Grapheme clusters as a terminal draws them ----

// The end of the grapheme cluster that starts at byte `pos` of `text`: a base character with the
// marks, joiners and variation selectors that go with it. A control character and a byte that
// starts no valid UTF-8 sequence are clusters of their own, as is a mark with nothing before it
// to join.
size_t clusterEnd(std::string_view text, size_t pos);

// How terminals draw one cluster.
struct ClusterShape {
    int width = 1;      // cells it takes: 1 or 2; 0 when it cannot be drawn as it stands
    bool exact = true;  // every terminal moves on exactly `width` cells after it
    int overflow = 0;   // cells beyond `width` that a terminal of other width rules may cover
};
// A cluster of width 0 (a control, invalid bytes, a lone mark or zero-width character,
// something unassigned) has to be shown by a stand-in. Wide and emoji-presentation clusters
// take two cells; a combining sequence takes the cells of its spacing characters. Only ASCII
// and the ideographs, kana and Hangul syllables every terminal has drawn two cells wide for
// decades count as exact: terminals disagree about ambiguous-width letters, emoji, and how
// sequences combine.
ClusterShape clusterShape(std::string_view cluster);

// Cells the text takes on a terminal, a stand-in counting one.
i64 textCellWidth(std::string_view text);

// ---- Line breaks in scripts written without spaces ----

// The places a line may break other than at a space: flags[p] is 1 when a line may start at byte
// p, which the Unicode line-breaking rules allow there and the characters on both sides of it
// are of scripts written without spaces between words (ideographs, kana, Hangul syllables, the
// full-width forms and punctuation; Thai and its neighbours). Never inside a grapheme cluster.
// Text without such characters gets no flags at all (`flags` left empty), so that text in the
// scripts that space their words breaks at its spaces and nowhere else; and since a line that
// ends and a line that starts with such characters can be joined without a space, a break
// between them loses nothing when the lines are joined again.
void scriptBreaks(std::string_view text, std::vector<char>& flags);
// Whether the character is of one of those scripts (white space is not).
bool isUnspacedScript(int32_t codepoint);

// `s` written n times (nothing for n below 1): the box-drawing runs of frames and boxes.
std::string repeatText(std::string_view s, long long n);
