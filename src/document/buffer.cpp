// The document buffer: the line list with its lazily parallel hard-return flags, the cursor
// repair, conversion between (line, byte) positions and offsets into the joined text, and the
// UTF-8 helpers that keep byte offsets on character starts.
#include "document/buffer.h"

#include <algorithm>
#include <utility>

#include "document/column_cache.h"
#include "document/dot_lines.h"
#include "document/vis_rows.h"
#include "platform/text.h"

static bool isContinuationByte(unsigned char b) {
    return b >= 0x80 && b <= 0xBF;
}

// Pads gHard with soft flags, or cuts it, to exactly n entries.
static void resizeHard(i64 n) {
    gHard.resize(static_cast<size_t>(std::max<i64>(n, 0)), 0);
}

// --- Lines and flags ------------------------------------------------------------------------

std::string_view curLine() {
    if (gRow < 0 || gRow >= lineCount()) return {};
    return docLine(gRow);
}

i64 lastRow() {
    return lineCount() - 1;
}

void clampCursor() {
    if (gLines.empty()) {
        gLines.emplace_back();
        touchLine(0);
    }
    if (gRow < 0) gRow = 0;
    if (gRow > lastRow()) gRow = lastRow();
    if (gCol < 0) gCol = 0;
    i64 len = byteLen(curLine());
    if (gCol > len) gCol = len;
}

void setDoc(std::string_view s) {
    setDocText(TextBytes(s));
}

void setDocText(TextBytes&& text) {
    gLines.assignText(std::move(text));
    noteLinesChanged(0, lineCount());
    resetHard();
}

void reportOutOfMemory(const char* what) {
    try {
        gMessage = std::string(what) + ": not enough memory";
    } catch (const std::bad_alloc&) {
        gMessage.clear();  // the message line needs memory too; an empty one needs none
    }
}

std::string joinDoc() {
    size_t total = gLines.empty() ? 0 : gLines.size() - 1;
    for (std::string_view line : gLines) total += line.size();
    std::string out;
    out.reserve(total);
    for (size_t i = 0; i < gLines.size(); ++i) {
        if (i > 0) out += '\n';
        out += docLine(static_cast<i64>(i));
    }
    return out;
}

void resetHard() {
    gHard.assign(gLines.size(), 0);
}

void ensureHardLen() {
    resizeHard(lineCount());
}

void hardInsertAt(i64 idx, unsigned char v) {
    resizeHard(lineCount() - 1);
    idx = std::clamp<i64>(idx, 0, static_cast<i64>(gHard.size()));
    gHard.insert(static_cast<size_t>(idx), 1, v);
}

void hardRemoveAt(i64 idx) {
    resizeHard(lineCount() + 1);
    // An index outside the flags still leaves one flag per line: the surplus one goes from the
    // end.
    if (idx < 0 || idx >= static_cast<i64>(gHard.size())) {
        resizeHard(lineCount());
        return;
    }
    gHard.erase(static_cast<size_t>(idx));
}

void hardReplaceAt(i64 first, i64 oldCount, i64 newCount) {
    resizeHard(lineCount() - newCount + oldCount);
    const i64 n = static_cast<i64>(gHard.size());
    first = std::clamp<i64>(first, 0, n);
    oldCount = std::clamp<i64>(oldCount, 0, n - first);
    newCount = std::max<i64>(newCount, 0);
    const unsigned char endFlag = oldCount > 0 ? gHard[static_cast<size_t>(first + oldCount - 1)] : 0;
    std::vector<unsigned char> flags(static_cast<size_t>(newCount), 0);
    if (newCount > 0) flags.back() = endFlag;
    gHard.replace(static_cast<size_t>(first), static_cast<size_t>(oldCount), std::move(flags));
}

bool hardAt(i64 i) {
    return hardFlagAt(i) != 0;
}

unsigned char hardFlagAt(i64 i) {
    if (i < 0 || i >= static_cast<i64>(gHard.size())) return 0;
    return gHard[static_cast<size_t>(i)];
}

bool keptAt(i64 i) {
    return hardFlagAt(i) >= kHardCodeLine;
}

void lineInsertAt(i64 idx, std::string_view s) {
    idx = std::clamp<i64>(idx, 0, lineCount());
    gLines.insert(static_cast<size_t>(idx), s);
    noteLinesChanged(idx, idx + 1);
}

void lineRemoveAt(i64 idx) {
    if (idx < 0 || idx >= lineCount()) return;
    gLines.erase(static_cast<size_t>(idx));
    noteLinesChanged(idx, idx);
}

void replaceDocLines(i64 first, i64 count, std::vector<Line>&& lines) {
    first = std::clamp<i64>(first, 0, lineCount());
    count = std::clamp<i64>(count, 0, lineCount() - first);
    const i64 added = static_cast<i64>(lines.size());
    gLines.replaceLines(static_cast<size_t>(first), static_cast<size_t>(count), std::move(lines));
    noteLinesChanged(first, first + added);
}

void replaceDocLines(i64 first, i64 count, std::vector<std::string>&& lines) {
    std::vector<Line> made;
    made.reserve(lines.size());
    for (std::string& line : lines) {
        made.emplace_back(line);
        std::string().swap(line);  // the copy replaces it: a big paste is not held twice
    }
    replaceDocLines(first, count, std::move(made));
}

void withStandInLines(std::vector<std::string>&& lines, const std::function<void()>& use) {
    std::vector<Line> standIn;
    standIn.reserve(lines.size());
    for (const std::string& line : lines) standIn.emplace_back(line);
    std::vector<Line> own;
    gLines.recordChangesIn(nullptr);
    gLines.replaceLines(0, gLines.size(), std::move(standIn), &own);
    noteLinesChanged(0, lineCount());
    struct PutBack {
        std::vector<Line>& own;
        ~PutBack() {
            gLines.replaceLines(0, gLines.size(), std::move(own));
            noteLinesChanged(0, lineCount());
            gLines.recordChangesIn(&gLastDoc);
        }
    } putBack{own};
    use();
}

void replaceInLine(i64 row, ByteOffset pos, i64 count, std::string_view bytes) {
    if (row < 0 || row >= lineCount()) return;
    const i64 oldLen = byteLen(docLine(row));
    const ByteOffset at = std::clamp<i64>(pos, 0, oldLen);
    const i64 removed = std::clamp<i64>(count, 0, oldLen - at);
    const i64 inserted = byteLen(bytes);  // `bytes` may be part of the line, gone after the edit
    const uint64_t changesBefore = gLines.changeCount();
    columnCacheBeforeEdit(row, at);
    gLines.replaceBytes(static_cast<size_t>(row), static_cast<size_t>(at),
                        static_cast<size_t>(removed), bytes);
    columnCacheAfterEdit(changesBefore);
    noteVisRowsLineEdit(row, at, removed, inserted, changesBefore);
    touchLine(row);
}

// --- Change reports ------------------------------------------------------------------------------

void noteLinesChanged(i64 first, i64 endAfter) {
    noteDotLinesChanged(first, endAfter);
    noteVisRowsChanged(first, endAfter);
}

// --- Flat offsets ---------------------------------------------------------------------------

i64 offsetOf(i64 r, ByteOffset c) {
    i64 off = 0;
    i64 full = std::min(r, lineCount());
    for (i64 i = 0; i < full; ++i) off += byteLen(docLine(i)) + 1;
    if (r >= 0 && r < lineCount()) {
        off += std::clamp<i64>(c, 0, byteLen(docLine(r)));
    }
    return off;
}

void cursorFromOffset(i64 off) {
    if (gLines.empty()) {
        gRow = 0;
        gCol = 0;
        return;
    }
    off = std::max<i64>(off, 0);
    for (i64 r = 0; r < lineCount(); ++r) {
        i64 len = byteLen(docLine(r));
        if (off <= len) {
            gRow = r;
            gCol = off;
            return;
        }
        off -= len + 1;
    }
    gRow = lastRow();
    gCol = byteLen(gLines.back());
}

// --- Character helpers ----------------------------------------------------------------------

i64 runeLenAt(std::string_view line, ByteOffset pos) {
    if (pos < 0 || pos >= byteLen(line)) return 1;
    return utf8CharLen(line, static_cast<size_t>(pos));
}

ByteOffset nextRuneStart(std::string_view line, ByteOffset pos) {
    i64 len = byteLen(line);
    if (pos >= len) return len;
    return std::min(pos + runeLenAt(line, pos), len);
}

ByteOffset prevRuneStart(std::string_view line, ByteOffset pos) {
    if (pos < 1) return 0;
    return static_cast<ByteOffset>(
        utf8CharStartBefore(line, static_cast<size_t>(std::min(pos, byteLen(line)))));
}

// Only a continuation byte can lie inside a character, and only inside one whose lead byte is at
// most three bytes before it and whose sequence is valid; any other is a character of its own.
ByteOffset snapToRune(std::string_view line, ByteOffset pos) {
    if (pos < 1) return 0;
    if (pos >= byteLen(line)) return byteLen(line);
    for (i64 back = 0; back <= 3 && back <= pos; ++back) {
        const auto b = static_cast<unsigned char>(line[static_cast<size_t>(pos - back)]);
        if (!isContinuationByte(b))
            return back > 0 && runeLenAt(line, pos - back) > back ? pos - back : pos;
    }
    return pos;
}

CharColumn runeIndexOf(std::string_view line, ByteOffset bytePos) {
    // The status line asks this of the cursor line on every frame, so the step is inlined.
    const i64 end = std::min(bytePos, byteLen(line));
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    i64 index = 0;
    const size_t size = line.size();
    for (i64 p = 0; p < end; ++index)
        p += bytes[p] < 0x80 ? 1 : utf8CharLen(bytes + p, size - static_cast<size_t>(p));
    return index;
}

std::string runeAt(std::string_view line, ByteOffset pos) {
    if (pos < 0 || pos >= byteLen(line)) return "";
    return std::string(line.substr(pos, nextRuneStart(line, pos) - pos));
}

bool isWordCh(std::string_view ch) {
    if (ch.empty()) return false;
    if (ch.size() >= 2) return true;
    char b = ch[0];
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}

bool isPrintControlByte(unsigned char b) {
    return std::find(std::begin(kPrintControls), std::end(kPrintControls), b) !=
           std::end(kPrintControls);
}

bool isPrintControl(std::string_view ch) {
    return ch.size() == 1 && isPrintControlByte(static_cast<unsigned char>(ch[0]));
}

// gHard may lag behind gLines between edits, so its length is checked here only in the
// repaired sense: call this after ensureHardLen or an operation that keeps one flag per line.
std::string documentInvariantError() {
    if (gLines.empty()) return "document has no lines";
    if (gRow < 0 || gRow > lastRow()) return "cursor line out of range";
    if (gCol < 0 || gCol > byteLen(curLine())) {
        return "cursor column out of range";
    }
    if (gHard.size() != gLines.size()) return "hard-return flags not parallel to lines";
    for (std::string_view line : gLines) {
        if (line.find('\n') != std::string_view::npos) return "line holds a line feed";
    }
    return "";
}
