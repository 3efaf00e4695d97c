// UTF-8 decoding and Unicode properties, backed by utf8proc.
#include "platform/text.h"

#include <utf8proc.h>

int32_t decodeUtf8Char(std::string_view bytes) {
    if (bytes.empty()) return -1;
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(bytes.data()),
                              static_cast<utf8proc_ssize_t>(bytes.size()), &cp);
    if (n < 1 || static_cast<size_t>(n) != bytes.size()) return -1;
    return cp;
}

int charDisplayWidth(int32_t cp) {
    if (cp < 0 || !utf8proc_codepoint_valid(cp)) return -1;
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return -1;
    auto cat = utf8proc_category(cp);
    if (cat == UTF8PROC_CATEGORY_CS || cat == UTF8PROC_CATEGORY_CN) return -1;
    if (cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP) return -1;
    return utf8proc_charwidth(cp);
}

std::string encodeUtf8(int32_t cp) {
    if (cp < 0 || !utf8proc_codepoint_valid(cp)) cp = 0xFFFD;
    utf8proc_uint8_t buf[4];
    auto n = utf8proc_encode_char(cp, buf);
    return std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
}

template <class Map>
static std::string mapCase(std::string_view s, Map map) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        utf8proc_int32_t cp = 0;
        auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                  static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
        if (n < 1) {
            out.push_back(s[i]);
            ++i;
            continue;
        }
        out += encodeUtf8(map(cp));
        i += static_cast<size_t>(n);
    }
    return out;
}

std::string utf8Lower(std::string_view s) {
    return mapCase(s, utf8proc_tolower);
}
std::string utf8Upper(std::string_view s) {
    return mapCase(s, utf8proc_toupper);
}

bool isUnicodeSpace(int32_t cp) {
    if (cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85) return true;
    if (cp < 0xA0 || !utf8proc_codepoint_valid(cp)) return false;
    auto cat = utf8proc_category(cp);
    return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL ||
           cat == UTF8PROC_CATEGORY_ZP;
}

std::string repeatText(std::string_view s, long long n) {
    std::string out;
    if (n < 1) return out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (long long k = 0; k < n; ++k) out += s;
    return out;
}
