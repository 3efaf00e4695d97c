// Hard wrap. Widths here count characters other than the print controls, never bytes or
// terminal cells, so a line's layout does not depend on the terminal it is shown in.
//
// Every change goes through the buffer's line replacements, which report it and keep undo's
// record; a cut replaces the line by its two parts, so neither keeps the other's memory.
//
// Keyboard macros replay keys without a redraw in between, so the cursor may stand beyond its
// line or outside the document here; each operation bounds it for itself.
#include "wrap/hard_wrap.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "document/buffer.h"
#include "platform/text.h"

// Byte length of the white-space character at pos, 0 when the character there is anything else.
static i64 spaceLenAt(std::string_view s, i64 pos) {
    const unsigned char b = static_cast<unsigned char>(s[static_cast<size_t>(pos)]);
    if (b < 0x80) return isUnicodeSpace(b) ? 1 : 0;
    const i64 len = nextRuneStart(s, pos) - pos;
    const int32_t cp = decodeUtf8Char(s.substr(static_cast<size_t>(pos), static_cast<size_t>(len)));
    return cp >= 0 && isUnicodeSpace(cp) ? len : 0;
}

// The margin setters refuse negative values and count values above kMaxMargin as kMaxMargin; a
// stray value must still not become a huge string.
static i64 leftMargin() {
    return std::clamp<i64>(gLeftMargin, 0, kMaxMargin);
}

static i64 rightMargin() {
    return std::clamp<i64>(gRightMargin, 0, kMaxMargin);
}

// A line that begins with "." is a dot command, so wrapping must not start one with text that
// happens to begin with a full stop. With a left margin the new line starts with spaces anyway.
static bool startsDotLine(std::string_view text) {
    return leftMargin() == 0 && text.starts_with('.');
}

static void appendWords(std::string_view line, std::vector<std::string>& words) {
    const i64 len = byteLen(line);
    i64 p = 0;
    while (p < len) {
        i64 sp = spaceLenAt(line, p);
        if (sp > 0) {
            p += sp;
            continue;
        }
        const i64 start = p;
        while (p < len && spaceLenAt(line, p) == 0) p = nextRuneStart(line, p);
        words.emplace_back(line.substr(static_cast<size_t>(start), static_cast<size_t>(p - start)));
    }
}

static i64 widthOfWords(const std::vector<std::string>& words, size_t from) {
    i64 w = 0;
    for (size_t i = from; i < words.size(); ++i) w += (i > from ? 1 : 0) + dispWidth(words[i]);
    return w;
}

// Where a line closed before `word` should end when the next line must not begin with "."
// (a dot command): the break moves back to the last word of `cur` that may start a line, as long
// as the words moved down still fit with `word`. 0 when there is no such place; `word` then
// stays on the current line beyond the margin.
static size_t breakBeforeDotWord(const std::vector<std::string>& cur, const std::string& word,
                                 i64 maxW) {
    i64 movedW = dispWidth(word);
    for (size_t k = cur.size() - 1; k > 0; --k) {
        movedW += dispWidth(cur[k]) + 1;
        if (movedW > maxW) return 0;
        if (!startsDotLine(cur[k])) return k;
    }
    return 0;
}

// Greedy fill: a word joins the current line while the line, one space per gap, stays within
// maxW; a word wider than maxW stands alone and is never split. No line but the first may start
// with a word that begins with "."; the first keeps one space before such a word.
static std::vector<std::string> fillLines(std::vector<std::string>& words, i64 maxW) {
    std::vector<std::string> out;
    std::vector<std::string> cur;
    i64 curW = 0;
    for (std::string& word : words) {
        const i64 w = dispWidth(word);
        if (!cur.empty() && curW + 1 + w > maxW) {
            // How many words stay on the line being closed; none closes it at all.
            const size_t keep =
                startsDotLine(word) ? breakBeforeDotWord(cur, word, maxW) : cur.size();
            if (keep > 0) {
                std::vector<std::string> carried(std::make_move_iterator(cur.begin() + keep),
                                                 std::make_move_iterator(cur.end()));
                cur.resize(keep);
                out.push_back(buildWrapLine(cur, maxW, false));
                cur = std::move(carried);
                curW = widthOfWords(cur, 0);
            }
        }
        curW = cur.empty() ? w : curW + 1 + w;
        cur.push_back(std::move(word));
    }
    out.push_back(buildWrapLine(cur, maxW, true));
    if (startsDotLine(out.front())) out.front().insert(0, 1, ' ');
    return out;
}

// Byte offset of the space to cut an over-long line at, or -1 when the line fits within
// rightMargin or has no place to cut. The walk stops once no later space could qualify, so a
// very long line costs no more than a short one. Spaces before the first visible character are
// no break: cutting there would leave a blank line and keep the line just as long. A space
// followed by "." is no break either, as the cut would make a dot command; when no earlier space
// is left, the word stays with the one before it and the cut goes to the first space after it.
static i64 findWrapBreak(std::string_view line, i64 rightMargin) {
    const i64 len = byteLen(line);
    i64 col = 0, brk = -1;
    bool exceeds = false, content = false, heldForDot = false;
    for (i64 p = 0; p < len; p = nextRuneStart(line, p)) {
        const unsigned char b = static_cast<unsigned char>(line[static_cast<size_t>(p)]);
        if (isPrintControlByte(b)) {
            content = true;
            continue;
        }
        if (col >= rightMargin) exceeds = true;
        const bool pastMargin = col > rightMargin;
        if (pastMargin && (brk >= 0 || !heldForDot)) break;
        if (b == ' ') {
            if (content && startsDotLine(line.substr(static_cast<size_t>(p + 1)))) {
                heldForDot = true;
            } else if (content) {
                brk = p;
                if (pastMargin) break;
            }
        } else if (spaceLenAt(line, p) == 0) {
            content = true;
        }
        ++col;
    }
    return exceeds ? brk : -1;
}

TextWidth dispWidth(std::string_view s) {
    const i64 len = byteLen(s);
    i64 width = 0;
    for (i64 p = 0; p < len; p = nextRuneStart(s, p)) {
        if (!isPrintControlByte(static_cast<unsigned char>(s[static_cast<size_t>(p)]))) ++width;
    }
    return width;
}

bool isTextLine(std::string_view s) {
    if (s.empty() || s[0] == '.') return false;
    const i64 len = byteLen(s);
    for (i64 p = 0; p < len;) {
        const i64 sp = spaceLenAt(s, p);
        if (sp == 0) return true;
        p += sp;
    }
    return false;
}

std::string buildWrapLine(const std::vector<std::string>& words, TextWidth maxW, bool isLast) {
    std::string out(static_cast<size_t>(leftMargin()), ' ');
    if (words.empty()) return out;
    i64 gaps = static_cast<i64>(words.size()) - 1;
    i64 perGap = 1, wider = 0;
    if (gJustify && !isLast && gaps > 0) {
        i64 textW = 0;
        for (const std::string& w : words) textW += dispWidth(w);
        const i64 freeW = std::max(maxW - textW, gaps);
        perGap = freeW / gaps;
        wider = freeW % gaps;
    }
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            const i64 run = perGap + (static_cast<i64>(i) <= wider ? 1 : 0);
            out.append(static_cast<size_t>(run), ' ');
        }
        out += words[i];
    }
    return out;
}

std::vector<std::string> wrapWords(std::string_view text, TextWidth maxW) {
    std::vector<std::string> words;
    appendWords(text, words);
    return fillLines(words, std::max<i64>(maxW, 1));
}

void replaceLines(i64 ps, i64 pe, std::vector<std::string> newLines) {
    const i64 n = lineCount();
    ps = std::clamp<i64>(ps, 0, n);
    pe = std::clamp<i64>(pe, ps - 1, n - 1);
    replaceDocLines(ps, pe - ps + 1, std::move(newLines));
}

void reformatParagraph() {
    const i64 row = std::clamp<i64>(gRow, 0, std::max<i64>(lastRow(), 0));
    if (gLines.empty() || !isTextLine(docLine(row))) {
        gMessage = "Nothing to reformat here";
        return;
    }
    ensureHardLen();

    i64 ps = row;
    while (ps > 0 && isTextLine(docLine(ps - 1)) && !hardAt(ps - 1)) --ps;
    i64 pe = row;
    while (!hardAt(pe) && pe < lastRow() && isTextLine(docLine(pe + 1))) ++pe;

    std::vector<std::string> words;
    for (i64 r = ps; r <= pe; ++r) appendWords(docLine(r), words);
    const i64 maxW = std::max<i64>(rightMargin() - leftMargin(), 1);
    std::vector<std::string> lines = fillLines(words, maxW);

    const i64 count = static_cast<i64>(lines.size());
    replaceLines(ps, pe, std::move(lines));
    hardReplaceAt(ps, pe - ps + 1, count);

    gRow = ps;
    gCol = 0;
    gModified = true;
    gMessage = "Paragraph reformatted";
}

void wrapInsertIfNeeded() {
    if (!gWordWrap || gLines.empty()) return;
    const i64 row = std::clamp<i64>(gRow, 0, lastRow());
    const std::string_view line = docLine(row);
    // Dot-command lines are never wrapped.
    if (!line.empty() && line[0] == '.') return;
    const i64 brk = findWrapBreak(line, rightMargin());
    if (brk < 0) return;
    // The whole run of spaces around the break goes: a justified line has runs of them, and one
    // left at either end of the cut would give the next cut a line of nothing but spaces.
    const i64 len = byteLen(line);
    i64 runStart = brk, runEnd = brk + 1;
    while (runStart > 0 && line[static_cast<size_t>(runStart - 1)] == ' ') --runStart;
    while (runEnd < len && line[static_cast<size_t>(runEnd)] == ' ') ++runEnd;
    // Spaces after the last word hang past the margin: cutting there would make an empty line.
    if (runEnd == len) return;

    const i64 col = std::clamp<i64>(gCol, 0, len);
    const i64 margin = leftMargin();
    // The head goes in as a line of its own and the rest stays where it is, so that typing into
    // a very long line moves its tail within its own room instead of copying it on every wrap.
    lineInsertAt(row, line.substr(0, static_cast<size_t>(runStart)));
    replaceInLine(row + 1, 0, runEnd, std::string(static_cast<size_t>(margin), ' '));
    // The cut line ends softly; its old flag moves down with the text that ends the same way.
    hardInsertAt(row, false);

    // A cursor after the break moves down with its text. One before it stays where it was: the
    // user is typing inside the line, and the next character belongs there, not on the new line.
    gRow = row;
    gCol = std::min(col, runStart);
    if (col > brk) {
        gRow = row + 1;
        gCol = std::max<i64>(col - runEnd, 0) + margin;
    }
    gModified = true;
}
