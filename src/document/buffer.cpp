// The document buffer: the line list with its lazily parallel hard-return flags, the cursor
// repair, conversion between (line, byte) positions and offsets into the joined text, and the
// UTF-8 helpers that keep byte offsets on character starts.
#include "document/buffer.h"

#include <algorithm>

#include "document/dot_lines.h"
#include "platform/text.h"

static bool isContinuationByte(unsigned char b) {
    return b >= 0x80 && b <= 0xBF;
}

// Pads gHard with soft flags, or cuts it, to exactly n entries.
static void resizeHard(i64 n) {
    gHard.resize(static_cast<size_t>(std::max<i64>(n, 0)), false);
}

// --- Lines and flags ------------------------------------------------------------------------

const std::string& curLine() {
    static const std::string kNoLine;
    if (gRow < 0 || gRow >= lineCount()) return kNoLine;
    return gLines[static_cast<size_t>(gRow)];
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
    i64 len = byteLen(gLines[static_cast<size_t>(gRow)]);
    if (gCol > len) gCol = len;
}

void setDoc(std::string_view s) {
    size_t n = static_cast<size_t>(std::count(s.begin(), s.end(), '\n')) + 1;
    // Resizing in place lets the surviving strings reuse their buffers: undo and redo replace
    // the whole document on every step.
    gLines.resize(n);
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t nl = s.find('\n', start);
        if (nl == std::string_view::npos) nl = s.size();
        gLines[i].assign(s.data() + start, nl - start);
        start = nl + 1;
    }
    noteLinesChanged(0, static_cast<i64>(n));
    resetHard();
}

void setDocLines(std::vector<std::string>&& lines) {
    HardFlags soft(lines.size(), 0);
    gLines.swap(lines);
    gHard.swap(soft);
    noteLinesChanged(0, lineCount());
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
    for (const std::string& line : gLines) total += line.size();
    std::string out;
    out.reserve(total);
    for (size_t i = 0; i < gLines.size(); ++i) {
        if (i > 0) out += '\n';
        out += gLines[i];
    }
    return out;
}

void resetHard() {
    gHard.assign(gLines.size(), false);
}

void ensureHardLen() {
    resizeHard(lineCount());
}

void hardInsertAt(i64 idx, bool v) {
    resizeHard(lineCount() - 1);
    idx = std::clamp<i64>(idx, 0, static_cast<i64>(gHard.size()));
    gHard.insert(gHard.begin() + idx, v);
}

void hardRemoveAt(i64 idx) {
    resizeHard(lineCount() + 1);
    // An index outside the flags still leaves one flag per line: the surplus one goes from the
    // end.
    if (idx < 0 || idx >= static_cast<i64>(gHard.size())) {
        resizeHard(lineCount());
        return;
    }
    gHard.erase(gHard.begin() + idx);
}

void hardReplaceAt(i64 first, i64 oldCount, i64 newCount) {
    resizeHard(lineCount() - newCount + oldCount);
    const i64 n = static_cast<i64>(gHard.size());
    first = std::clamp<i64>(first, 0, n);
    oldCount = std::clamp<i64>(oldCount, 0, n - first);
    newCount = std::max<i64>(newCount, 0);
    const bool endFlag = oldCount > 0 && gHard[static_cast<size_t>(first + oldCount - 1)];
    const i64 common = std::min(oldCount, newCount);
    std::fill(gHard.begin() + first, gHard.begin() + first + common, false);
    if (oldCount > common) {
        gHard.erase(gHard.begin() + first + common, gHard.begin() + first + oldCount);
    } else {
        gHard.insert(gHard.begin() + first + common, static_cast<size_t>(newCount - common), false);
    }
    if (newCount > 0) gHard[static_cast<size_t>(first + newCount - 1)] = endFlag;
}

bool hardAt(i64 i) {
    if (i < 0 || i >= static_cast<i64>(gHard.size())) return false;
    return gHard[static_cast<size_t>(i)];
}

void lineInsertAt(i64 idx, const std::string& s) {
    idx = std::clamp<i64>(idx, 0, lineCount());
    gLines.insert(gLines.begin() + idx, s);
    noteLinesChanged(idx, idx + 1);
}

void lineRemoveAt(i64 idx) {
    if (idx < 0 || idx >= lineCount()) return;
    gLines.erase(gLines.begin() + idx);
    noteLinesChanged(idx, idx);
}

// --- Change reports ------------------------------------------------------------------------------

void noteLinesChanged(i64 first, i64 endAfter) {
    noteDotLinesChanged(first, endAfter);
    const i64 n = lineCount();
    first = std::clamp<i64>(first, 0, n);
    endAfter = std::clamp<i64>(endAfter, first, n);
    if (!gDocDirty) {
        gDocDirty = true;
        gDirtyLo = first;
        gDirtyTail = n - endAfter;
        return;
    }
    gDirtyLo = std::min(gDirtyLo, first);
    gDirtyTail = std::min(gDirtyTail, n - endAfter);
}

// --- Flat offsets ---------------------------------------------------------------------------

i64 offsetOf(i64 r, ByteOffset c) {
    i64 off = 0;
    i64 full = std::min(r, lineCount());
    for (i64 i = 0; i < full; ++i) off += byteLen(gLines[static_cast<size_t>(i)]) + 1;
    if (r >= 0 && r < lineCount()) {
        off += std::clamp<i64>(c, 0, byteLen(gLines[static_cast<size_t>(r)]));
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
        i64 len = byteLen(gLines[static_cast<size_t>(r)]);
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
    return utf8SeqLen(static_cast<unsigned char>(line[static_cast<size_t>(pos)]));
}

ByteOffset nextRuneStart(std::string_view line, ByteOffset pos) {
    i64 len = byteLen(line);
    if (pos >= len) return len;
    return std::min(pos + runeLenAt(line, pos), len);
}

ByteOffset prevRuneStart(std::string_view line, ByteOffset pos) {
    if (pos < 1) return 0;
    pos = std::min(pos, byteLen(line)) - 1;
    while (pos > 0 && isContinuationByte(static_cast<unsigned char>(line[pos]))) --pos;
    return pos;
}

ByteOffset snapToRune(std::string_view line, ByteOffset pos) {
    if (pos < 1) return 0;
    if (pos >= byteLen(line)) return byteLen(line);
    while (pos > 0 && isContinuationByte(static_cast<unsigned char>(line[pos]))) --pos;
    return pos;
}

CharColumn runeIndexOf(std::string_view line, ByteOffset bytePos) {
    // The status line asks this of the cursor line on every frame, so the step is inlined.
    const i64 end = std::min(bytePos, byteLen(line));
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    i64 index = 0;
    for (i64 p = 0; p < end; p += utf8SeqLen(bytes[p])) ++index;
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
    if (gCol < 0 || gCol > byteLen(gLines[static_cast<size_t>(gRow)])) {
        return "cursor column out of range";
    }
    if (gHard.size() != gLines.size()) return "hard-return flags not parallel to lines";
    for (const std::string& line : gLines) {
        if (line.find('\n') != std::string::npos) return "line holds a line feed";
    }
    return "";
}
