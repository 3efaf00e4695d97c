// Blocks: the marks and both geometries (stream and column), the highlight test, and the block
// commands: delete, copy, move, block math, writing to a file and case conversion.
//
// Stream commands behave as if the whole document were joined with LF, edited as one string and
// split again, but only the lines the edit spans are rebuilt: the cost follows the block, not
// the document. A hard-return flag belongs to its line end, so every line end a command leaves
// in place keeps its flag (an address typed with Enter stays one line per line); the line ends a
// copied or moved block brings keep the flags they had, and those of other text are soft.
//
// Marks are plain positions that editing never adjusts, so a mark can outlive its line. Such a
// block has no geometry: every command treats it as not marked (blockMarked), which is what the
// highlight shows as well.
#include "document/blocks.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "document/buffer.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace {
// A position in the document: line index and byte offset.
struct TextPos {
    i64 row = 0;
    i64 col = 0;
    auto operator<=>(const TextPos&) const = default;
};
}  // namespace

// Line r, or "" for a line that does not exist.
static std::string_view lineView(i64 r) {
    if (r < 0 || r >= lineCount()) return {};
    return docLine(r);
}

static void clearMarks() {
    gBBRow = -1;
    gBERow = -1;
}

// --- Marks and geometry ---------------------------------------------------------------------

bool blockSet() {
    return gBBRow >= 0 && gBERow >= 0;
}

bool blockMarked() {
    return blockSet() && gBBRow <= lastRow() && gBERow <= lastRow();
}

// Edits never move the marks, so one can end up inside a character that grew or shifted under
// it. It then counts from that character's start: the highlight and every command take whole
// characters, the same ones. A column past the line's end stays as it is.
static ByteOffset markColumn(i64 row, ByteOffset col) {
    std::string_view line = lineView(row);
    if (col <= 0 || col >= byteLen(line)) return col;
    return snapToRune(line, col);
}

void markBlockBegin() {
    gBBRow = gRow;
    gBBCol = gCol;
    gBlockShow = true;
    gMessage = "Block begin marked";
}

void markBlockEnd() {
    gBERow = gRow;
    gBECol = gCol;
    gBlockShow = true;
    gMessage = "Block end marked";
}

void toggleColumnMode() {
    gMessage =
        gColumnMode ? "Column block mode OFF (stream)" : "Column (rectangular) block mode ON";
    gColumnMode = !gColumnMode;
}

BlockBounds blockBounds() {
    BlockBounds b{gBBRow, markColumn(gBBRow, gBBCol), gBERow, markColumn(gBERow, gBECol)};
    if (std::pair(b.endRow, b.endCol) < std::pair(b.startRow, b.startCol)) {
        std::swap(b.startRow, b.endRow);
        std::swap(b.startCol, b.endCol);
    }
    return b;
}

// Walks up to `charCols` characters into the line; returns how many it walked (fewer when the
// line ends first) and leaves the byte offset reached in byteCol.
static i64 walkChars(std::string_view line, i64 charCols, i64& byteCol) {
    i64 walked = 0;
    byteCol = 0;
    while (walked < charCols && byteCol < byteLen(line)) {
        byteCol = nextRuneStart(line, byteCol);
        ++walked;
    }
    return walked;
}

ByteOffset byteAtDispCol(std::string_view line, CharColumn dc) {
    i64 byteCol = 0;
    walkChars(line, dc, byteCol);
    return byteCol;
}

ColumnRect columnBounds() {
    i64 beginCol = runeIndexOf(lineView(gBBRow), markColumn(gBBRow, gBBCol));
    i64 endCol = runeIndexOf(lineView(gBERow), markColumn(gBERow, gBECol));
    return {std::min(gBBRow, gBERow), std::max(gBBRow, gBERow), std::min(beginCol, endCol),
            std::max(beginCol, endCol)};
}

static bool inStreamBlock(i64 r, i64 c) {
    BlockBounds b = blockBounds();
    std::pair<i64, i64> at{r, c};
    return std::pair(b.startRow, b.startCol) <= at && at < std::pair(b.endRow, b.endCol);
}

// Character column of a byte offset; offsets past the line's end stand for fill cells, one
// column each beyond the last character.
static i64 charColumnOf(std::string_view line, i64 byteCol) {
    i64 len = byteLen(line);
    if (byteCol <= len) return runeIndexOf(line, byteCol);
    return runeIndexOf(line, len) + (byteCol - len);
}

static bool inColumnBlock(i64 r, i64 c) {
    ColumnRect rect = columnBounds();
    if (r < rect.top || r > rect.bottom) return false;
    i64 charCol = charColumnOf(lineView(r), c);
    return charCol >= rect.left && charCol < rect.right;
}

bool isInBlock(i64 r, ByteOffset c) {
    if (!gBlockShow || !blockMarked()) return false;
    return gColumnMode ? inColumnBlock(r, c) : inStreamBlock(r, c);
}

// --- Editing spans of running text ----------------------------------------------------------

// A position brought inside the document the way a flat offset into the joined text would be:
// before the first line is the document's start, past the last line its end, and a column is
// cut down to its line's length.
static TextPos insideDocument(i64 r, i64 c) {
    if (gLines.empty()) lineInsertAt(0, "");
    if (r < 0) return {0, 0};
    if (r > lastRow()) return {lastRow(), byteLen(docLine(lastRow()))};
    return {r, std::clamp<i64>(c, 0, byteLen(docLine(r)))};
}

// The stream block between positions inside the document; only for a marked block.
static void streamSpan(TextPos& start, TextPos& end) {
    BlockBounds b = blockBounds();
    start = insideDocument(b.startRow, b.startCol);
    end = insideDocument(b.endRow, b.endCol);
}

// The text from `from` up to `to`, with an LF for every line end between them.
static std::string spanText(TextPos from, TextPos to) {
    const std::string_view first = docLine(from.row);
    if (from.row == to.row) {
        return std::string(
            first.substr(static_cast<size_t>(from.col), static_cast<size_t>(to.col - from.col)));
    }
    std::string text(first.substr(static_cast<size_t>(from.col)));
    for (i64 r = from.row + 1; r < to.row; ++r) {
        text += '\n';
        text += docLine(r);
    }
    text += '\n';
    text.append(docLine(to.row), 0, static_cast<size_t>(to.col));
    return text;
}

// Replaces the text from `from` up to `to` (from <= to, both inside the document) with LF-separated
// text and returns the position just after it. A line end the span does not cover keeps its
// hard-return flag; the line ends the text brings are soft.
static TextPos replaceSpan(TextPos from, TextPos to, std::string_view text) {
    std::vector<std::string> pieces;
    for (size_t start = 0;;) {
        size_t nl = text.find('\n', start);
        pieces.emplace_back(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    TextPos end{from.row + static_cast<i64>(pieces.size()) - 1, byteLen(pieces.back())};
    if (pieces.size() == 1) end.col += from.col;
    pieces.front().insert(0, docLine(from.row), 0, static_cast<size_t>(from.col));
    pieces.back().append(docLine(to.row), static_cast<size_t>(to.col));
    const i64 oldCount = to.row - from.row + 1;
    const i64 newCount = static_cast<i64>(pieces.size());
    replaceDocLines(from.row, oldCount, std::move(pieces));
    hardReplaceAt(from.row, oldCount, newCount);
    return end;
}

// The hard-return flags of the line ends between `from` and `to`, in order.
static std::vector<unsigned char> spanFlags(TextPos from, TextPos to) {
    std::vector<unsigned char> flags;
    flags.reserve(static_cast<size_t>(to.row - from.row));
    for (i64 r = from.row; r < to.row; ++r) flags.push_back(hardFlagAt(r));
    return flags;
}

// Gives the line ends of text just put in at line `row` the flags they had where the text came
// from: a copied or moved address keeps its lines, and ^B does not run them together.
static void restoreFlags(i64 row, const std::vector<unsigned char>& flags) {
    ensureHardLen();
    for (size_t i = 0; i < flags.size(); ++i) gHard[static_cast<size_t>(row) + i] = flags[i];
}

void insertStreamText(i64 r, ByteOffset c, std::string_view text) {
    TextPos at = insideDocument(r, c);
    TextPos end = replaceSpan(at, at, text);
    gRow = end.row;
    gCol = end.col;
}

// --- Block text -----------------------------------------------------------------------------

std::string blockText() {
    if (!blockMarked()) return "";
    TextPos start, end;
    streamSpan(start, end);
    return spanText(start, end);
}

std::vector<std::string> columnText() {
    std::vector<std::string> rows;
    if (!blockMarked()) return rows;
    ColumnRect rect = columnBounds();
    const i64 width = rect.right - rect.left;
    for (i64 r = rect.top; r <= rect.bottom; ++r) {
        std::string_view line = lineView(r);
        i64 from = 0, to = 0;
        i64 before = walkChars(line, rect.left, from);
        i64 through = walkChars(line, rect.right, to);
        std::string row(line.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
        row.append(static_cast<size_t>(width - (through - before)), ' ');
        rows.push_back(std::move(row));
    }
    return rows;
}

// --- Stream commands ------------------------------------------------------------------------

void blockDelete() {
    if (gColumnMode) {
        columnDelete();
        return;
    }
    if (!blockMarked()) return;
    TextPos start, end;
    streamSpan(start, end);
    replaceSpan(start, end, "");
    gRow = start.row;
    gCol = start.col;
    clearMarks();
    gModified = true;
    gMessage = "Block deleted";
}

void blockCopyTo(i64 destR, ByteOffset destC) {
    if (gColumnMode) {
        columnCopyTo(destR, destC);
        return;
    }
    if (!blockMarked()) return;
    changeWithinMemory("Cannot copy the block", [&] {
        TextPos start, end;
        streamSpan(start, end);
        std::string text = spanText(start, end);
        const std::vector<unsigned char> flags = spanFlags(start, end);
        const TextPos at = insideDocument(destR, destC);
        insertStreamText(at.row, at.col, text);
        restoreFlags(at.row, flags);
        gModified = true;
        gMessage = "Block copied";
    });
}

// The text is copied before it is taken out, and taking it out frees about as much memory as
// putting it back needs.
static void moveStreamBlock(i64 destR, ByteOffset destC);

void blockMoveTo(i64 destR, ByteOffset destC) {
    if (gColumnMode) {
        columnMoveTo(destR, destC);
        return;
    }
    if (!blockMarked()) return;
    changeWithinMemory("Cannot move the block", [&] { moveStreamBlock(destR, destC); });
}

static void moveStreamBlock(i64 destR, ByteOffset destC) {
    TextPos start, end;
    streamSpan(start, end);
    TextPos dest = insideDocument(destR, destC);
    // Where the text goes in what remains once it is taken out. A destination inside the block
    // puts it back where it was.
    TextPos at = dest;
    if (dest < end) {
        at = std::min(start, dest);
    } else if (dest.row == end.row) {
        at = {start.row, start.col + (dest.col - end.col)};
    } else {
        at.row -= end.row - start.row;
    }
    TextPos after = end;
    if (at != start) {
        std::string text = spanText(start, end);
        const std::vector<unsigned char> flags = spanFlags(start, end);
        replaceSpan(start, end, "");
        after = replaceSpan(at, at, text);
        restoreFlags(at.row, flags);
    }
    gRow = after.row;
    gCol = after.col;
    clearMarks();
    gModified = true;
    gMessage = "Block moved";
}

// --- Column commands ------------------------------------------------------------------------

void columnDeleteRange(i64 r1, i64 r2, CharColumn c1, CharColumn c2) {
    if (c2 <= c1) return;
    for (i64 r = std::max<i64>(r1, 0); r <= std::min(r2, lastRow()); ++r) {
        const std::string_view line = docLine(r);
        i64 from = byteAtDispCol(line, c1);
        i64 to = byteAtDispCol(line, c2);
        if (to <= from) continue;
        replaceInLine(r, from, to - from, {});
    }
}

void columnInsertAt(const std::vector<std::string>& rect, i64 destR, CharColumn destDisp) {
    destR = std::max<i64>(destR, 0);
    destDisp = std::max<i64>(destDisp, 0);
    // Every changed line is built aside and they replace the old ones in one step, so running
    // out of memory changes nothing.
    std::vector<std::string> built;
    built.reserve(rect.size());
    for (size_t i = 0; i < rect.size(); ++i) {
        const i64 r = destR + static_cast<i64>(i);
        std::string line = r <= lastRow() ? std::string(docLine(r)) : std::string();
        i64 byteCol = 0;
        i64 chars = walkChars(line, destDisp, byteCol);
        if (chars < destDisp) {
            line.append(static_cast<size_t>(destDisp - chars), ' ');
            byteCol = byteLen(line);
        }
        line.insert(static_cast<size_t>(byteCol), rect[i]);
        built.push_back(std::move(line));
    }
    if (built.empty()) return;
    while (lineCount() < destR) lineInsertAt(lineCount(), "");
    replaceDocLines(destR, std::min(static_cast<i64>(built.size()), lineCount() - destR),
                    std::move(built));
    // Appended lines carry no hard return; the existing lines keep theirs.
    ensureHardLen();
}

// The cursor or a drop names the destination line, so it is one that exists; a stray value is
// brought inside rather than growing the document to reach it.
static i64 destinationLine(i64 destR) {
    return std::clamp<i64>(destR, 0, lastRow());
}

void columnDelete() {
    if (!blockMarked()) return;
    ColumnRect rect = columnBounds();
    columnDeleteRange(rect.top, rect.bottom, rect.left, rect.right);
    gRow = rect.top;
    gCol = byteAtDispCol(lineView(rect.top), rect.left);
    clearMarks();
    gModified = true;
    gMessage = "Column block deleted";
}

void columnCopyTo(i64 destR, ByteOffset destC) {
    if (!blockMarked()) return;
    changeWithinMemory("Cannot copy the block", [&] {
        destR = destinationLine(destR);
        columnInsertAt(columnText(), destR, runeIndexOf(lineView(destR), destC));
        gModified = true;
        gMessage = "Column block copied";
    });
}

static void moveColumnBlock(i64 destR, ByteOffset destC);

void columnMoveTo(i64 destR, ByteOffset destC) {
    if (!blockMarked()) return;
    changeWithinMemory("Cannot move the block", [&] { moveColumnBlock(destR, destC); });
}

static void moveColumnBlock(i64 destR, ByteOffset destC) {
    ColumnRect rect = columnBounds();
    std::vector<std::string> rows = columnText();
    destR = destinationLine(destR);
    i64 destDisp = runeIndexOf(lineView(destR), destC);
    columnDeleteRange(rect.top, rect.bottom, rect.left, rect.right);
    // Right of the rectangle on one of its own lines, the destination shifts left with the text.
    if (destR >= rect.top && destR <= rect.bottom && destDisp >= rect.right) {
        destDisp -= rect.right - rect.left;
    }
    columnInsertAt(rows, destR, destDisp);
    // The cursor stays, but its line may have lost the rectangle's text.
    clampCursor();
    clearMarks();
    gModified = true;
    gMessage = "Column block moved";
}

// --- Block math -----------------------------------------------------------------------------

// Sums are kept in decimal, as integers of the smallest unit the cells show, so that money adds
// up to the cent; a double would turn 1,000,000.00 + 25.30 into 1.0000253e+06.
namespace {
using Wide = __int128;
struct DecimalCell {
    Wide units = 0;        // the value times 10^decimals
    int decimals = 0;      // digits after the point
    bool grouped = false;  // written with thousands separators
};
}  // namespace

// Beyond this many decimals the cell is not money or a count but a measurement the sum would
// only pretend to keep exactly.
static constexpr int kMaxDecimals = 18;

static bool timesTen(Wide& v, int times) {
    for (int i = 0; i < times; ++i)
        if (__builtin_mul_overflow(v, 10, &v)) return false;
    return true;
}

// Currency signs a cell may carry before or after its number.
static bool stripCurrency(std::string_view& text) {
    static constexpr std::string_view kSigns[] = {"$",      "\u20AC", "\u00A3", "\u00A5", "\u20B9",
                                                  "\u20A9", "\u20BD", "\u00A2", "\u20AA", "\u20BA",
                                                  "\u20B4", "\u20A6", "\u0E3F"};
    for (std::string_view sign : kSigns) {
        if (text.starts_with(sign)) {
            text = trimSpace(text.substr(sign.size()));
            return true;
        }
        if (text.ends_with(sign)) {
            text = trimSpace(text.substr(0, text.size() - sign.size()));
            return true;
        }
    }
    return false;
}

// Digits with an optional point and exponent; commas only as thousands separators between
// groups of three, so "1,2" (a decimal comma) is not mistaken for twelve.
static bool readDecimal(std::string_view text, DecimalCell& cell) {
    size_t pos = 0;
    Wide units = 0;
    int digits = 0, decimals = 0, group = -1;
    bool point = false;
    for (; pos < text.size(); ++pos) {
        const char ch = text[pos];
        if (ch >= '0' && ch <= '9') {
            if (!timesTen(units, 1) || __builtin_add_overflow(units, ch - '0', &units))
                return false;
            ++digits;
            if (point) {
                ++decimals;
            } else if (group >= 0 && ++group > 3) {
                return false;
            }
        } else if (ch == ',') {
            if (point || digits == 0 || (group < 0 ? digits > 3 : group != 3)) return false;
            cell.grouped = true;
            group = 0;
        } else if (ch == '.' && !point) {
            if (group >= 0 && group != 3) return false;
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0 || (!point && group >= 0 && group != 3)) return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::string_view exp = text.substr(pos + 1);
        const bool negative = exp.starts_with('-');
        if (exp.starts_with('-') || exp.starts_with('+')) exp.remove_prefix(1);
        if (exp.empty() || exp.size() > 2) return false;
        int e = 0;
        for (char ch : exp) {
            if (ch < '0' || ch > '9') return false;
            e = e * 10 + (ch - '0');
        }
        if (negative) {
            decimals += e;
        } else if (e > decimals) {
            if (!timesTen(units, e - decimals)) return false;
            decimals = 0;
        } else {
            decimals -= e;
        }
        pos = text.size();
    }
    if (pos != text.size() || decimals > kMaxDecimals) return false;
    cell.units = units;
    cell.decimals = decimals;
    return true;
}

// A cell is one number: a sign, an accounting negative in parentheses, a currency sign before
// or after. Anything else in the cell means it is not a number, and it is skipped rather than
// read as a guess.
static bool readCell(std::string_view cell, DecimalCell& out) {
    std::string_view text = trimSpace(cell);
    bool negative = false;
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        negative = true;
        text = trimSpace(text.substr(1, text.size() - 2));
    }
    stripCurrency(text);
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        if (negative) return false;
        negative = text[0] == '-';
        text = trimSpace(text.substr(1));
        stripCurrency(text);
    }
    if (!readDecimal(text, out)) return false;
    if (negative) out.units = -out.units;
    return true;
}

static std::string decimalText(Wide units, int decimals, bool grouped) {
    const bool negative = units < 0;
    std::string digits;
    for (Wide v = negative ? -units : units; v > 0; v /= 10)
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    if (static_cast<int>(digits.size()) <= decimals)
        digits.insert(0, static_cast<size_t>(decimals + 1) - digits.size(), '0');
    // Built by appending only: g++ 12 warns falsely about inserts into a string in Release.
    const size_t wholeLen = digits.size() - static_cast<size_t>(decimals);
    std::string text = negative ? "-" : "";
    for (size_t i = 0; i < wholeLen; ++i) {
        if (grouped && i > 0 && (wholeLen - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    if (decimals > 0) {
        text += '.';
        text.append(digits, wholeLen, std::string::npos);
    }
    return text;
}

bool parseNumeric(std::string_view cell, double& value) {
    value = 0;
    DecimalCell d;
    if (!readCell(cell, d)) return false;
    value = Val(decimalText(d.units, d.decimals, false));
    return true;
}

// The average to a few more decimals than the cells, rounded half away from zero; its trailing
// zeros go, but never below the cells' own decimals.
static std::string averageText(Wide sum, i64 count, int decimals, bool grouped) {
    static constexpr int kExtra = 4;
    Wide scaled = sum;
    int shown = decimals + kExtra;
    if (!timesTen(scaled, kExtra + 1)) {
        scaled = sum;
        shown = decimals;
        if (!timesTen(scaled, 1)) return decimalText(sum / count, decimals, grouped);
    }
    Wide q = scaled / count;
    q = (q + (q < 0 ? -5 : 5)) / 10;
    while (shown > decimals && q % 10 == 0) {
        q /= 10;
        --shown;
    }
    return decimalText(q, shown, grouped);
}

void blockMath() {
    if (!blockMarked()) {
        gMessage = "Mark a block first (^KB begin, ^KK end)";
        return;
    }
    std::vector<DecimalCell> cells;
    i64 skipped = 0;
    auto addCell = [&](std::string_view cell) {
        if (trimSpace(cell).empty()) return;
        DecimalCell d;
        if (readCell(cell, d))
            cells.push_back(d);
        else
            ++skipped;
    };
    if (gColumnMode) {
        for (const std::string& row : columnText()) addCell(row);
    } else {
        std::string text = blockText();
        std::string_view rest = text;
        for (;;) {
            size_t nl = rest.find('\n');
            addCell(rest.substr(0, nl));
            if (nl == std::string_view::npos) break;
            rest.remove_prefix(nl + 1);
        }
    }
    int decimals = 0;
    bool grouped = false;
    for (const DecimalCell& d : cells) {
        decimals = std::max(decimals, d.decimals);
        grouped = grouped || d.grouped;
    }
    Wide sum = 0;
    bool fits = true;
    for (DecimalCell& d : cells)
        fits = fits && timesTen(d.units, decimals - d.decimals) &&
               !__builtin_add_overflow(sum, d.units, &sum);
    const i64 count = static_cast<i64>(cells.size());
    const std::string skippedNote = skipped == 0 ? ""
                                                 : "   Skipped: " + std::to_string(skipped) +
                                                       (skipped == 1 ? " line" : " lines") +
                                                       " without a number";
    if (!fits) {
        gMessage = "Sum too large to add exactly   Count: " + std::to_string(count) + skippedNote;
        return;
    }
    const std::string average = count == 0 ? "0" : averageText(sum, count, decimals, grouped);
    gMessage = "Sum: " + decimalText(sum, decimals, grouped) +
               "   Count: " + std::to_string(count) + "   Average: " + average + skippedNote;
}

// --- Writing a block to a file --------------------------------------------------------------

WriteOutcome writeBlockToFile(const std::string& path, bool overwrite) {
    if (!blockMarked()) {
        gMessage = "Mark a block first (^KB / ^KK)";
        return WriteOutcome::Failed;
    }
    if (trimSpace(path).empty()) return WriteOutcome::Failed;
    if (!overwrite && writeRisk(path) != WriteRisk::None) return WriteOutcome::AskFirst;
    std::string body;
    if (gColumnMode) {
        std::vector<std::string> rows = columnText();
        for (size_t i = 0; i < rows.size(); ++i) body += (i > 0 ? "\n" : "") + rows[i];
    } else {
        body = blockText();
    }
    if (!gIsUnicode) {
        std::string crlf;
        crlf.reserve(body.size() + static_cast<size_t>(std::count(body.begin(), body.end(), '\n')));
        for (char ch : body) {
            if (ch == '\n') crlf += '\r';
            crlf += ch;
        }
        body = std::move(crlf);
    }
    if (const SysStatus written = replaceFile(path, body); !written) {
        gMessage = "Write failed: " + written.reason;
        return WriteOutcome::Failed;
    }
    gMessage = "Block written to " + path;
    return WriteOutcome::Written;
}

// --- Case conversion ------------------------------------------------------------------------

// Upper case, unless the text is upper case already: then lower case.
static bool caseTogglesToLower(std::string_view text) {
    return utf8Upper(text) == text;
}

static std::string toggledCase(std::string_view text) {
    return caseTogglesToLower(text) ? utf8Lower(text) : utf8Upper(text);
}

// Case mapping never adds or removes a line end, so each line is converted in place and keeps
// its hard-return flag.
void convertCaseBlock() {
    if (!blockMarked()) return;
    TextPos start, end;
    streamSpan(start, end);
    const bool toLower = caseTogglesToLower(spanText(start, end));
    for (i64 r = start.row; r <= end.row; ++r) {
        const std::string_view line = docLine(r);
        const i64 from = r == start.row ? start.col : 0;
        const i64 to = r == end.row ? end.col : byteLen(line);
        const std::string_view part =
            line.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
        const std::string mapped = toLower ? utf8Lower(part) : utf8Upper(part);
        replaceInLine(r, from, to - from, mapped);
    }
    // Case mapping can change byte lengths; the cursor stays, but inside its line.
    clampCursor();
    gModified = true;
    gMessage = "Block case converted";
}

void convertCaseWord() {
    if (blockMarked() && gBlockShow && !gColumnMode) {
        convertCaseBlock();
        return;
    }
    std::string_view line = lineView(gRow);
    const i64 len = byteLen(line);
    const i64 at = snapToRune(line, std::clamp<i64>(gCol, 0, len));
    i64 from = at;
    while (from > 0 && isWordCh(runeAt(line, prevRuneStart(line, from)))) {
        from = prevRuneStart(line, from);
    }
    i64 to = at;
    while (to < len && isWordCh(runeAt(line, to))) to = nextRuneStart(line, to);
    if (from == to) {
        gMessage = "No word at cursor";
        return;
    }
    std::string word =
        toggledCase(line.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
    replaceInLine(gRow, from, to - from, word);
    gCol = from + byteLen(word);
    gModified = true;
    gMessage = "Case converted";
}
