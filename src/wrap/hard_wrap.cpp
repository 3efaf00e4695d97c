// Hard wrap. Widths here count the terminal cells a line's characters take (print controls
// none, a wide character two), so that a wrapped line fits the margins on screen; text in the
// scripts that space their words, one cell a character, lays out as it always has. Lines break
// at spaces, and in scripts written without spaces also where the Unicode line-breaking rules
// allow, or for Thai and its neighbours where a word list ends a word (platform/text's
// scriptBreaks); such a break drops nothing and adds no space.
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

// A piece of a paragraph's text that a line may end after: a word between spaces, or the part
// of one between two script breaks. A glued piece follows the one before it without a space.
namespace {
struct Piece {
    std::string text;
    bool glued = false;
};
}  // namespace

// The code point of the rune at `pos`, -1 for bytes that are not one.
static int32_t codePointAtByte(std::string_view s, i64 pos) {
    const i64 len = nextRuneStart(s, pos) - pos;
    return decodeUtf8Char(s.substr(static_cast<size_t>(pos), static_cast<size_t>(len)));
}

// A line that breaks at a space between two such characters keeps the space at its end: joined
// again without it, the two would read as one word.
static bool keepsBreakSpace(std::string_view before, std::string_view after) {
    return joinsWithoutSpace(before, after);
}

bool joinsWithoutSpace(std::string_view before, std::string_view after) {
    // The spaces a line starts with are its margin; a space that stood between the two is kept
    // at the end of the line before.
    after.remove_prefix(std::min(after.size(), after.find_first_not_of(' ')));
    if (before.empty() || after.empty()) return false;
    const auto last = static_cast<unsigned char>(before.back());
    const auto first = static_cast<unsigned char>(after.front());
    if (last < 0x80 || first < 0x80) return false;
    i64 p = byteLen(before) - 1;
    while (p > 0 && (static_cast<unsigned char>(before[static_cast<size_t>(p)]) & 0xC0) == 0x80)
        --p;
    const int32_t a = codePointAtByte(before, p), b = codePointAtByte(after, 0);
    return a >= 0 && b >= 0 && isUnspacedScript(a) && isUnspacedScript(b);
}

// The pieces of a run of text: one line, or lines that join without a space.
static void appendPieces(std::string_view line, std::vector<Piece>& pieces) {
    const i64 len = byteLen(line);
    bool glued = false;
    std::vector<char> breaks;
    scriptBreaks(line, breaks);
    i64 p = 0;
    // The line's margin is no gap between its first word and the last line's.
    while (p < len && line[static_cast<size_t>(p)] == ' ') ++p;
    while (p < len) {
        i64 sp = spaceLenAt(line, p);
        if (sp > 0) {
            p += sp;
            glued = false;
            continue;
        }
        i64 start = p;
        while (p < len && spaceLenAt(line, p) == 0) {
            p = nextRuneStart(line, p);
            if (p < len && !breaks.empty() && breaks[static_cast<size_t>(p)]) {
                pieces.push_back({std::string(line.substr(static_cast<size_t>(start),
                                                          static_cast<size_t>(p - start))),
                                  glued});
                glued = true;
                start = p;
            }
        }
        pieces.push_back(
            {std::string(line.substr(static_cast<size_t>(start), static_cast<size_t>(p - start))),
             glued});
        glued = false;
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

// Greedy fill: a piece joins the current line while the line, one space per gap, stays within
// maxW; a piece wider than maxW stands alone and is never split. A glued piece joins the word
// before it, so justification spreads only the spaces the text had. No line but the first may
// start with a word that begins with "."; the first keeps one space before such a word.
static std::vector<std::string> fillLines(std::vector<Piece>& pieces, i64 maxW) {
    std::vector<std::string> out;
    std::vector<std::string> cur;
    i64 curW = 0;
    for (Piece& piece : pieces) {
        std::string& word = piece.text;
        const i64 w = dispWidth(word);
        bool glued = piece.glued && !cur.empty();
        if (!cur.empty() && curW + (glued ? 0 : 1) + w > maxW) {
            // How many words stay on the line being closed; none closes it at all.
            const size_t keep =
                !glued && startsDotLine(word) ? breakBeforeDotWord(cur, word, maxW) : cur.size();
            if (keep > 0) {
                std::vector<std::string> carried(std::make_move_iterator(cur.begin() + keep),
                                                 std::make_move_iterator(cur.end()));
                cur.resize(keep);
                out.push_back(buildWrapLine(cur, maxW, false));
                if (!glued && keepsBreakSpace(out.back(), carried.empty() ? word : carried.front()))
                    out.back() += ' ';
                cur = std::move(carried);
                curW = widthOfWords(cur, 0);
                glued = false;
            }
        }
        if (glued) {
            cur.back() += word;
            curW += w;
            continue;
        }
        curW = cur.empty() ? w : curW + 1 + w;
        cur.push_back(std::move(word));
    }
    out.push_back(buildWrapLine(cur, maxW, true));
    if (startsDotLine(out.front())) out.front().insert(0, 1, ' ');
    return out;
}

// Cells the cluster [p, end) of s takes: a stand-in for what cannot be drawn takes one.
static i64 clusterCellsAt(std::string_view s, i64 p, i64 end) {
    if (end == p + 1) return 1;
    return std::max(
        clusterShape(s.substr(static_cast<size_t>(p), static_cast<size_t>(end - p))).width, 1);
}

// Where to cut an over-long line: the line keeps bytes [0, head), the new line starts at byte
// tail (a space between them is dropped; a script break drops nothing). head is -1 when the line
// fits within rightMargin or has no place to cut. The walk stops once no later break could
// qualify, so a very long line costs no more than a short one. Spaces before the first visible
// character are no break: cutting there would leave a blank line and keep the line just as long.
// A break followed by "." is no break either, as the cut would make a dot command; when no
// earlier space is left, the word stays with the one before it and the cut goes to the first
// space after it.
namespace {
struct WrapCut {
    i64 head = -1;
    i64 tail = -1;
};
}  // namespace

// startCol is the width of a margin that stands before `line` without being part of it: the
// rest of a line being cut into many is measured where it will stand, without building it.
static WrapCut findWrapBreak(std::string_view line, i64 rightMargin, i64 startCol = 0) {
    const i64 len = byteLen(line);
    i64 col = startCol;
    WrapCut cut;
    bool exceeds = startCol > rightMargin, content = false, heldForDot = false;
    // Script breaks are looked up only once the walk meets a character that may have them, in a
    // stretch of the line well past anything the walk reaches before it stops.
    std::vector<char> breaks;
    bool breaksLooked = false;
    for (i64 p = 0; p < len;) {
        const unsigned char b = static_cast<unsigned char>(line[static_cast<size_t>(p)]);
        if (isPrintControlByte(b)) {
            content = true;
            ++p;
            continue;
        }
        const i64 end = static_cast<i64>(clusterEnd(line, static_cast<size_t>(p)));
        const i64 cells = clusterCellsAt(line, p, end);
        if (col + cells > rightMargin) exceeds = true;
        const bool pastMargin = col > rightMargin;
        if (pastMargin && (cut.head >= 0 || !heldForDot)) break;
        if (b >= 0xE0 && !breaksLooked) {
            breaksLooked = true;
            const i64 window = std::min(len, 16 * (rightMargin + 16) + p);
            scriptBreaks(line.substr(0, static_cast<size_t>(snapToRune(line, window))), breaks);
        }
        if (b == ' ') {
            if (content && startsDotLine(line.substr(static_cast<size_t>(p + 1)))) {
                heldForDot = true;
            } else if (content) {
                const std::string_view before = line.substr(0, static_cast<size_t>(p));
                const std::string_view after = line.substr(static_cast<size_t>(p + 1));
                cut = keepsBreakSpace(before, after) ? WrapCut{p + 1, p + 1} : WrapCut{p, p + 1};
                if (pastMargin) break;
            }
        } else if (content && p < static_cast<i64>(breaks.size()) &&
                   breaks[static_cast<size_t>(p)] &&
                   !startsDotLine(line.substr(static_cast<size_t>(p)))) {
            cut = {p, p};
            if (pastMargin) break;
        }
        if (b != ' ' && spaceLenAt(line, p) == 0) content = true;
        col += cells;
        p = end;
    }
    return exceeds ? cut : WrapCut{};
}

TextWidth dispWidth(std::string_view s) {
    const i64 len = byteLen(s);
    i64 width = 0;
    for (i64 p = 0; p < len;) {
        const auto b = static_cast<unsigned char>(s[static_cast<size_t>(p)]);
        if (b < 0x80 && (p + 1 == len || static_cast<unsigned char>(s[static_cast<size_t>(p + 1)]) < 0x80)) {
            if (!isPrintControlByte(b)) ++width;
            ++p;
            continue;
        }
        const i64 end = static_cast<i64>(clusterEnd(s, static_cast<size_t>(p)));
        if (!isPrintControlByte(b)) width += clusterCellsAt(s, p, end);
        p = end;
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
    std::vector<Piece> pieces;
    appendPieces(text, pieces);
    return fillLines(pieces, std::max<i64>(maxW, 1));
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
    // Code and table rows keep their spaces and their width; a reformat would undo both.
    if (keptAt(row)) {
        gMessage = "Code and table lines keep their layout";
        return;
    }

    i64 ps = row;
    while (ps > 0 && isTextLine(docLine(ps - 1)) && !hardAt(ps - 1)) --ps;
    i64 pe = row;
    while (!hardAt(pe) && pe < lastRow() && isTextLine(docLine(pe + 1)) && !keptAt(pe + 1)) ++pe;

    // Lines that join without a space are one text to the line breaker: a word of a script
    // written without spaces may have been cut at an end it did not have (typed before its end
    // was known, or wrapped by another program), and only the whole word shows where it ends.
    std::vector<Piece> pieces;
    std::string joined;
    for (i64 r = ps; r <= pe; ++r) {
        const std::string_view line = docLine(r);
        if (r > ps && joinsWithoutSpace(docLine(r - 1), line)) {
            joined += line.substr(std::min(line.size(), line.find_first_not_of(' ')));
            continue;
        }
        if (r > ps) appendPieces(joined, pieces);
        joined.assign(line);
    }
    appendPieces(joined, pieces);
    const i64 maxW = std::max<i64>(rightMargin() - leftMargin(), 1);
    std::vector<std::string> lines = fillLines(pieces, maxW);

    const i64 count = static_cast<i64>(lines.size());
    replaceLines(ps, pe, std::move(lines));
    hardReplaceAt(ps, pe - ps + 1, count);

    gRow = ps;
    gCol = 0;
    gModified = true;
    gMessage = "Paragraph reformatted";
}

// In a script written without spaces, the line breaker can only guess where a word that is
// still being typed ends: a cut made while typing may have split it. When the text typed at the
// start of a line shows that the line above ended inside a word, the part of the word up there
// moves down to join the rest, and the line is then cut again where it has to be.
static void regatherCutWord(i64 row) {
    if (row < 1 || row > lastRow() || hardAt(row - 1)) return;
    const std::string_view above = docLine(row - 1);
    const std::string_view line = docLine(row);
    if (!above.empty() && above[0] == '.') return;
    if (!joinsWithoutSpace(above, line)) return;
    // How far either side of the seam the breaker is shown: a word is far shorter, and a line of
    // text without spaces may be very long.
    constexpr i64 kContext = 512;
    const i64 start = static_cast<i64>(std::min(line.size(), line.find_first_not_of(' ')));
    // The cursor has to be in the word the line starts with: the one being typed.
    i64 wordEnd = start;
    while (wordEnd < byteLen(line) && wordEnd - start < kContext && spaceLenAt(line, wordEnd) == 0)
        wordEnd = nextRuneStart(line, wordEnd);
    if (gCol < start || gCol > wordEnd) return;
    // The last word of the line above, after its last space.
    size_t tailStart = above.size();
    while (tailStart > 0 && above.size() - tailStart < kContext) {
        const size_t prev = utf8CharStartBefore(above, tailStart);
        if (spaceLenAt(above, static_cast<i64>(prev)) > 0) break;
        tailStart = prev;
    }
    const std::string_view tail = above.substr(tailStart);
    const std::string joined =
        std::string(tail) +
        std::string(line.substr(static_cast<size_t>(start), static_cast<size_t>(wordEnd - start)));
    std::vector<char> breaks;
    scriptBreaks(joined, breaks);
    const size_t seam = tail.size();
    if (breaks.empty() || breaks[seam]) return;
    size_t from = seam;
    while (from > 0 && !breaks[from]) --from;
    // The whole tail is part of the word: nothing earlier in it to break at.
    if (from == 0) return;
    const std::string moved(tail.substr(from));
    replaceInLine(row - 1, static_cast<i64>(tailStart + from), byteLen(moved), "");
    replaceInLine(row, start, 0, moved);
    gCol += byteLen(moved);
}

// At a space the whole run of spaces around the break goes: a justified line has runs of them,
// and one left at either end of the cut would give the next cut a line of nothing but spaces.
// False when there is nothing to cut.
static bool widenCut(std::string_view line, WrapCut& cut) {
    if (cut.head < 0) return false;
    const i64 len = byteLen(line);
    if (cut.tail > cut.head) {
        while (cut.head > 0 && line[static_cast<size_t>(cut.head - 1)] == ' ') --cut.head;
        while (cut.tail < len && line[static_cast<size_t>(cut.tail)] == ' ') ++cut.tail;
        // Spaces after the last word hang past the margin: cutting there would make an empty line.
        if (cut.tail == len) return false;
    }
    return true;
}

// A line this long (a pasted or inserted one) is cut all at once rather than a head per key:
// each cut rewrites the rest of the line, so cutting it a piece per key costs its whole length
// on every key until it has been worked through.
static constexpr i64 kLongLine = 4096;

// Cuts line `row` as often as typing past the margin would, keeping each line's spacing, in one
// change; the cursor ends where those cuts one after another would have left it. The rest of the
// line is measured in place at every step, so the whole costs one pass over it.
static void wrapLongLine(i64 row, std::string_view line, i64 col) {
    const i64 margin = leftMargin();
    const i64 rm = rightMargin();
    const std::string pad(static_cast<size_t>(margin), ' ');
    std::vector<std::string> lines;
    i64 from = 0;  // where the text of the line being cut starts in `line`
    i64 curRow = -1, curCol = 0;
    for (;;) {
        const std::string_view rest = line.substr(static_cast<size_t>(from));
        const i64 lead = lines.empty() ? 0 : margin;
        WrapCut cut = findWrapBreak(rest, rm, lead);
        const i64 at = cut.head;
        if (!widenCut(rest, cut)) break;
        if (curRow < 0 && col - from <= at) {
            curRow = static_cast<i64>(lines.size());
            curCol = lead + std::clamp<i64>(col - from, 0, cut.head);
        }
        lines.push_back((lines.empty() ? std::string() : pad) +
                        std::string(rest.substr(0, static_cast<size_t>(cut.head))));
        from += cut.tail;
    }
    if (lines.empty()) return;
    if (curRow < 0) {
        curRow = static_cast<i64>(lines.size());
        curCol = margin + std::max<i64>(col - from, 0);
    }
    lines.push_back(pad + std::string(line.substr(static_cast<size_t>(from))));
    const auto count = static_cast<i64>(lines.size());
    replaceDocLines(row, 1, std::move(lines));
    hardReplaceAt(row, 1, count);
    gRow = row + curRow;
    gCol = curCol;
    gModified = true;
}

void wrapInsertIfNeeded() {
    if (!gWordWrap || gLines.empty()) return;
    regatherCutWord(gRow);
    const i64 row = std::clamp<i64>(gRow, 0, lastRow());
    const std::string_view line = docLine(row);
    // Dot-command lines are never wrapped, nor are code and table rows.
    if ((!line.empty() && line[0] == '.') || keptAt(row)) return;
    const i64 len = byteLen(line);
    const i64 col = std::clamp<i64>(gCol, 0, len);
    if (len >= kLongLine) {
        wrapLongLine(row, line, col);
        return;
    }
    WrapCut cut = findWrapBreak(line, rightMargin());
    const i64 at = cut.head;
    if (!widenCut(line, cut)) return;

    const i64 margin = leftMargin();
    // The head goes in as a line of its own and the rest stays where it is, so that typing into
    // a very long line moves its tail within its own room instead of copying it on every wrap.
    lineInsertAt(row, line.substr(0, static_cast<size_t>(cut.head)));
    replaceInLine(row + 1, 0, cut.tail, std::string(static_cast<size_t>(margin), ' '));
    // The cut line ends softly; its old flag moves down with the text that ends the same way.
    hardInsertAt(row, false);

    // A cursor after the break moves down with its text. One before it stays where it was: the
    // user is typing inside the line, and the next character belongs there, not on the new line.
    gRow = row;
    gCol = std::min(col, cut.head);
    if (col > at) {
        gRow = row + 1;
        gCol = std::max<i64>(col - cut.tail, 0) + margin;
    }
    gModified = true;
}
