// UTF-8 decoding and Unicode properties, backed by utf8proc.
#include "platform/text.h"

#include <linebreak.h>
#include <utf8proc.h>

#include <algorithm>

#include "platform/word_breaks.h"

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
    // Terminals size characters with wcwidth tables, which give a spacing vowel sign a cell of
    // its own and the conjoining Hangul vowels and finals none; utf8proc sees both the other way.
    if (cat == UTF8PROC_CATEGORY_MC) return 1;
    if ((cp >= 0x1160 && cp <= 0x11FF) || (cp >= 0xD7B0 && cp <= 0xD7FF)) return 0;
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

std::string utf8CaseFold(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    utf8proc_int32_t folded[8];
    for (size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + ('a' - 'A') : lead));
            ++i;
            continue;
        }
        utf8proc_int32_t cp = 0;
        const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                        static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
        if (n < 1) {
            out.push_back(s[i]);
            ++i;
            continue;
        }
        i += static_cast<size_t>(n);
        if (cp == 0x130) {
            out.push_back('i');
            continue;
        }
        int last = 0;
        const auto count = utf8proc_decompose_char(cp, folded, 8, UTF8PROC_CASEFOLD, &last);
        if (count < 1 || count > 8) {
            out += encodeUtf8(cp);
            continue;
        }
        for (utf8proc_ssize_t k = 0; k < count; ++k) out += encodeUtf8(folded[k]);
    }
    return out;
}

bool isUnicodeSpace(int32_t cp) {
    if (cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85) return true;
    if (cp < 0xA0 || !utf8proc_codepoint_valid(cp)) return false;
    auto cat = utf8proc_category(cp);
    return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL ||
           cat == UTF8PROC_CATEGORY_ZP;
}

// ---- Grapheme clusters ----

static bool isControlPoint(int32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

// The code point at `pos` and its length in bytes; -1 for a byte that starts no valid UTF-8
// sequence, which is then one byte long: the characters after a stray byte stay whole.
static int32_t codePointAt(std::string_view text, size_t pos, size_t& len) {
    utf8proc_int32_t cp = 0;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                                    static_cast<utf8proc_ssize_t>(text.size() - pos), &cp);
    if (n < 1) {
        len = 1;
        return -1;
    }
    len = static_cast<size_t>(n);
    return cp;
}

static bool isEmojiBase(int32_t cp);

size_t clusterEnd(std::string_view text, size_t pos) {
    if (pos >= text.size()) return text.size();
    // ASCII followed by ASCII is the common case, and no ASCII character joins another.
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80 &&
        (pos + 1 == text.size() || static_cast<unsigned char>(text[pos + 1]) < 0x80 ||
         lead < 0x20 || lead == 0x7F))
        return pos + 1;
    size_t len = 0;
    int32_t prev = codePointAt(text, pos, len);
    if (prev < 0 || isControlPoint(prev)) return pos + len;
    size_t end = pos + len;
    utf8proc_int32_t state = 0;
    const bool emoji = isEmojiBase(prev);
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) {
        const int32_t next = codePointAt(text, end, len);
        if (next < 0 || isControlPoint(next) ||
            utf8proc_grapheme_break_stateful(prev, next, &state))
            break;
        // A terminal starts a new cell at every character its tables give a width, spacing
        // vowel signs included, and joins only what they give none; emoji sequences are the
        // one kind it draws as a whole.
        if (!emoji && charDisplayWidth(next) > 0) break;
        prev = next;
        end += len;
    }
    return end;
}

static bool isEmojiBase(int32_t cp) {
    const auto bound = utf8proc_get_property(cp)->boundclass;
    return bound == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC ||
           bound == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR;
}

// Ideographs, kana, Hangul and the full-width forms: two cells in every terminal's tables for
// decades, unlike emoji, whose widths changed with Unicode 9.
static bool isEstablishedWide(int32_t cp) {
    static constexpr int32_t kRanges[][2] = {
        {0x1100, 0x115F},   {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF},   {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F},   {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x2FFFD},
        {0x30000, 0x3FFFD},
    };
    for (const auto& r : kRanges)
        if (cp >= r[0] && cp <= r[1]) return !isEmojiBase(cp);
    return false;
}

ClusterShape clusterShape(std::string_view cluster) {
    if (cluster.empty()) return {0, false, 0};
    const auto lead = static_cast<unsigned char>(cluster[0]);
    if (cluster.size() == 1 && lead >= 0x20 && lead < 0x7F) return {1, true, 0};
    size_t len = 0;
    const int32_t base = codePointAt(cluster, 0, len);
    const int baseWidth = base < 0 ? -1 : charDisplayWidth(base);
    if (baseWidth < 1) return {0, false, 0};
    if (len == cluster.size()) {
        if (baseWidth == 2) return {2, isEstablishedWide(base), 0};
        return {1, false, 1};  // an ambiguous-width letter may be drawn two cells wide
    }
    // A sequence: every spacing character in it might get a cell or two of its own.
    int sum = 0, widest = 0;
    bool presentation = false;
    for (size_t pos = 0; pos < cluster.size(); pos += len) {
        const int32_t cp = codePointAt(cluster, pos, len);
        const int w = cp < 0 ? 0 : std::max(charDisplayWidth(cp), 0);
        sum += w;
        widest += w > 0 ? 2 : 0;
        presentation = presentation || cp == 0xFE0F;
    }
    int width = std::clamp(sum, 1, 2);
    if (isEmojiBase(base)) width = baseWidth == 2 || presentation || sum > 1 ? 2 : 1;
    return {width, false, std::clamp(widest - width, 0, 7)};
}

i64 textCellWidth(std::string_view text) {
    i64 cells = 0;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = clusterEnd(text, pos);
        cells += end == pos + 1 ? 1 : std::max(clusterShape(text.substr(pos, end - pos)).width, 1);
        pos = end;
    }
    return cells;
}

// ---- Line breaks ----

// Scripts whose words run together: East Asian wide and full-width characters, and the
// Southeast Asian scripts the line-breaking rules leave to a dictionary.
bool isUnspacedScript(int32_t cp) {
    if (isUnicodeSpace(cp)) return false;
    if (cp >= 0x0E00 && cp <= 0x0EFF) return true;  // Thai, Lao
    if (cp >= 0x1000 && cp <= 0x109F) return true;  // Myanmar
    if (cp >= 0x1780 && cp <= 0x17FF) return true;  // Khmer
    return charDisplayWidth(cp) == 2 || isDictionaryScriptChar(cp);
}

// The word breaks inside the run [start, end) of clusters of dictionary scripts, where they
// fall at a cluster's start: a word list knows words, not how a terminal draws them.
static void flagDictionaryBreaks(std::string_view text, size_t start, size_t end,
                                 std::vector<size_t>& found, std::vector<char>& flags) {
    found.clear();
    dictionaryWordBreaks(text.substr(start, end - start), found);
    size_t cluster = start;
    for (const size_t offset : found) {
        const size_t at = start + offset;
        while (cluster < at) cluster = clusterEnd(text, cluster);
        if (cluster == at) flags[at] = 1;
    }
}

void scriptBreaks(std::string_view text, std::vector<char>& flags) {
    flags.clear();
    // Every such character is U+0E00 or above: three or four bytes, led by 0xE0 or more.
    const bool any = std::any_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) >= 0xE0; });
    if (!any) return;
    static const bool initialised = [] {
        init_linebreak();
        return true;
    }();
    (void)initialised;
    std::vector<char> brks(text.size(), LINEBREAK_NOBREAK);
    set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(text.data()), text.size(), "",
                        brks.data());
    flags.assign(text.size(), 0);
    int32_t prev = -1;
    // The runs of clusters that start with a dictionary script's character. libunibreak gives
    // no breaks inside them; a word list does.
    std::vector<size_t> found;
    size_t runStart = 0, runClusters = 0;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = clusterEnd(text, pos);
        size_t len = 0;
        const int32_t first = codePointAt(text, pos, len);
        if (pos > 0 && brks[pos - 1] == LINEBREAK_ALLOWBREAK && prev >= 0 && first >= 0 &&
            isUnspacedScript(prev) && isUnspacedScript(first))
            flags[pos] = 1;
        if (first >= 0x0E00 && isDictionaryScriptChar(first)) {
            if (runClusters++ == 0) runStart = pos;
        } else {
            if (runClusters > 1) flagDictionaryBreaks(text, runStart, pos, found, flags);
            runClusters = 0;
        }
        prev = first;
        pos = end;
    }
    if (runClusters > 1) flagDictionaryBreaks(text, runStart, text.size(), found, flags);
}

std::string repeatText(std::string_view s, long long n) {
    std::string out;
    if (n < 1) return out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (long long k = 0; k < n; ++k) out += s;
    return out;
}
