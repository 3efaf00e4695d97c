// Find and replace. Searching walks the document line by line from a position and never copies
// or lower-cases the whole text; a replace-all rebuilds each line it changes once, however many
// matches the line holds.
#include "document/find.h"

#include <algorithm>
#include <string>

#include "document/buffer.h"
#include "document/movement.h"
#include "platform/text.h"

// --- Matching -------------------------------------------------------------------------------
//
// Ignoring case, the line is folded one character at a time while the walk steps over the
// stored bytes, so a match is always a byte range [start, end) of the line as stored. Many
// characters change their byte length when folded (the Kelvin sign's three bytes become "k",
// "İ" becomes "i", "ß" and "ẞ" become "ss"); offsets found in a folded copy of the line would
// make a replacement cut the stored line in the wrong place, and a match may therefore be longer
// or shorter than the search text.

struct Needle {
    std::string_view text;  // the search text as typed
    std::string folded;     // its case-folded form, built character by character (ignore case)
    bool ignoreCase = false;
    bool wholeWord = false;
};

// The case-folded form of the character at `pos` of `s`; `len` receives the bytes it spans.
// A byte that starts no valid character stands for itself, as utf8CaseFold leaves it.
static std::string_view foldCharAt(std::string_view s, i64 pos, i64& len, std::string& buf) {
    const auto lead = static_cast<unsigned char>(s[static_cast<size_t>(pos)]);
    len = 1;
    if (lead < 0x80) {
        buf.assign(1, static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + ('a' - 'A') : lead));
        return buf;
    }
    const i64 n = std::min<i64>(utf8SeqLen(lead), byteLen(s) - pos);
    const std::string_view ch = s.substr(static_cast<size_t>(pos), static_cast<size_t>(n));
    if (decodeUtf8Char(ch) < 0) {
        buf.assign(1, static_cast<char>(lead));
        return buf;
    }
    len = n;
    buf = utf8CaseFold(ch);
    return buf;
}

static Needle currentNeedle() {
    Needle nd;
    nd.text = gFindStr;
    nd.ignoreCase = gFindIgnore;
    nd.wholeWord = gFindWhole;
    if (nd.ignoreCase) {
        std::string buf;
        i64 len = 1;
        for (i64 p = 0; p < byteLen(gFindStr); p += len)
            nd.folded += foldCharAt(gFindStr, p, len, buf);
    }
    return nd;
}

// The end of the search text's occurrence at `pos` of `line`, without the whole-word test;
// -1 when it does not occur there.
static i64 extentAt(std::string_view line, i64 pos, const Needle& nd) {
    if (pos < 0 || pos > byteLen(line)) return -1;
    if (!nd.ignoreCase) {
        if (byteLen(nd.text) > byteLen(line) - pos) return -1;
        return line.compare(static_cast<size_t>(pos), nd.text.size(), nd.text) == 0
                   ? pos + byteLen(nd.text)
                   : -1;
    }
    std::string buf;
    i64 p = pos;
    size_t k = 0;
    while (k < nd.folded.size()) {
        if (p >= byteLen(line)) return -1;
        i64 len = 1;
        const std::string_view f = foldCharAt(line, p, len, buf);
        if (f.size() > nd.folded.size() - k || nd.folded.compare(k, f.size(), f) != 0) return -1;
        k += f.size();
        p += len;
    }
    return p;
}

// Whether the character ending at byte `pos` of `tail` is a word character, reading the text as
// `head` followed by `tail`. During a replace-all `head` is the part of the line already
// rewritten, so a match right behind an inserted replacement sees the replacement's last
// character, exactly as if each replacement had been made before the next search.
static bool wordCharBefore(std::string_view head, std::string_view tail, i64 pos) {
    const i64 headLen = byteLen(head);
    const i64 total = headLen + byteLen(tail);
    auto byteAt = [&](i64 i) {
        return static_cast<unsigned char>(i < headLen ? head[static_cast<size_t>(i)]
                                                      : tail[static_cast<size_t>(i - headLen)]);
    };
    i64 p = std::min(headLen + pos, total) - 1;
    if (p < 0) return false;
    while (p > 0 && (byteAt(p) & 0xC0) == 0x80) --p;
    const unsigned char lead = byteAt(p);
    if (std::min<i64>(utf8SeqLen(lead), total - p) >= 2) return true;
    const char c = static_cast<char>(lead);
    return isWordCh(std::string_view(&c, 1));
}

// The end of a match at `pos` of `tail` under every option, or -1.
static i64 matchEnd(std::string_view head, std::string_view tail, i64 pos, const Needle& nd) {
    const i64 end = extentAt(tail, pos, nd);
    if (end < 0) return -1;
    if (nd.wholeWord && (wordCharBefore(head, tail, pos) || isWordCh(runeAt(tail, end)))) return -1;
    return end;
}

// The first match at or after `from` in `tail` (`head` as for wordCharBefore); its end goes to
// `end`. Case-sensitive searches jump between candidates with find instead of testing every byte.
static i64 findForwardInLine(std::string_view head, std::string_view tail, i64 from,
                             const Needle& nd, i64& end) {
    const i64 len = byteLen(tail);
    for (i64 p = std::max<i64>(from, 0); p <= len; ++p) {
        if (!nd.ignoreCase) {
            const size_t hit = tail.find(nd.text, static_cast<size_t>(p));
            if (hit == std::string_view::npos) return -1;
            p = static_cast<i64>(hit);
        }
        end = matchEnd(head, tail, p, nd);
        if (end >= 0) return p;
    }
    return -1;
}

// The nearest match starting at or before `from` in `line`, or -1.
static i64 findBackwardInLine(std::string_view line, i64 from, const Needle& nd) {
    for (i64 p = std::min(from, byteLen(line)); p >= 0; --p) {
        if (!nd.ignoreCase) {
            const size_t hit = line.rfind(nd.text, static_cast<size_t>(p));
            if (hit == std::string_view::npos) return -1;
            p = static_cast<i64>(hit);
        }
        if (matchEnd({}, line, p, nd) >= 0) return p;
    }
    return -1;
}

bool matchAt(std::string_view line, ByteOffset pos) {
    if (gFindStr.empty()) return false;
    return matchEnd({}, line, pos, currentNeedle()) >= 0;
}

bool searchFrom(i64 sr, ByteOffset sc, bool forward) {
    if (gFindStr.empty() || gLines.empty()) return false;
    const Needle nd = currentNeedle();
    const i64 last = lastRow();
    if (forward) {
        if (sr < 0) {
            sr = 0;
            sc = 0;
        }
        for (i64 r = sr; r <= last; ++r, sc = 0) {
            i64 end = 0;
            const i64 p = findForwardInLine({}, docLine(r), sc, nd, end);
            if (p >= 0) {
                gRow = r;
                gCol = p;
                return true;
            }
        }
        return false;
    }
    if (sr > last) {
        sr = last;
        sc = byteLen(docLine(last));
    }
    for (i64 r = sr; r >= 0; --r) {
        const std::string_view line = docLine(r);
        const i64 p = findBackwardInLine(line, r == sr ? sc : byteLen(line), nd);
        if (p >= 0) {
            gRow = r;
            gCol = p;
            return true;
        }
    }
    return false;
}

// --- Find -----------------------------------------------------------------------------------

void parseFindOpts(std::string_view opts) {
    const std::string lower = utf8Lower(opts);
    gFindIgnore = lower.find('u') != std::string::npos;
    gFindWhole = lower.find('w') != std::string::npos;
    gFindBack = lower.find('b') != std::string::npos;
}

// Find and find next differ only in where a forward search starts: find next steps one byte
// past the cursor so it leaves a match it stands on.
static void findFromCursor(i64 forwardCol) {
    savePrevPos();
    const bool found =
        gFindBack ? searchFrom(gRow, gCol - 1, false) : searchFrom(gRow, forwardCol, true);
    if (!found) {
        gMessage = "Not found: " + gFindStr;
        return;
    }
    gFindRow = gRow;
    gFindCol = gCol;
    gMessage = "Found";
}

void doFind() {
    findFromCursor(gCol);
}

void doFindNext() {
    findFromCursor(gCol + 1);
}

// --- Replace --------------------------------------------------------------------------------

// Where the match at the cursor ends: the match's own end, so a case-folded match of another
// length than the search text is cut exactly; the search text's length where nothing matches.
static i64 matchEndAtCursor(std::string_view line) {
    const i64 end = extentAt(line, gCol, currentNeedle());
    if (end >= 0) return end;
    return std::min(gCol + byteLen(gFindStr), byteLen(line));
}

void replaceCurrentMatch() {
    clampCursor();
    const i64 end = matchEndAtCursor(docLine(gRow));
    replaceInLine(gRow, gCol, end - gCol, gReplaceStr);
    gCol += byteLen(gReplaceStr);
    gModified = true;
    ++gReplCount;
}

// Replaces every match from the cursor to the end of the document, as repeated search and
// replaceCurrentMatch would, but each changed line is rebuilt once: matches are taken left to
// right from the stored text behind the last replacement, so inserted text is never searched and
// a long line with many matches costs one pass instead of one copy per match. The cursor ends
// after the last replacement.
void replaceRemaining() {
    if (gFindStr.empty() || gLines.empty()) return;
    const Needle nd = currentNeedle();
    i64 from = gCol;
    i64 r = gRow;
    if (r < 0) {
        r = 0;
        from = 0;
    }
    for (; r <= lastRow(); ++r, from = 0) {
        std::string_view rest = docLine(r);
        std::string out;
        i64 made = 0;
        for (;;) {
            i64 end = 0;
            const i64 p = findForwardInLine(out, rest, from, nd, end);
            if (p < 0) break;
            out.append(rest.substr(0, static_cast<size_t>(p)));
            out += gReplaceStr;
            rest.remove_prefix(static_cast<size_t>(end));
            from = 0;
            ++made;
        }
        if (made == 0) continue;
        const i64 col = byteLen(out);
        out.append(rest);
        replaceInLine(r, 0, byteLen(docLine(r)), out);
        gRow = r;
        gCol = col;
        gReplCount += made;
        gModified = true;
    }
}

void skipCurrentMatch() {
    clampCursor();
    gCol = matchEndAtCursor(docLine(gRow));
}
