// The document in memory: lines with their hard-return flags, the cursor, flat offsets and the
// character helpers that keep byte offsets on character boundaries.
#pragma once

#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/globals.h"

// Byte length as the signed measure positions use.
inline i64 byteLen(std::string_view s) {
    return static_cast<i64>(s.size());
}

// --- Lines and flags ------------------------------------------------------------------------
// The cursor line, or "" when the cursor is off the document. A view, so that drawing the
// status of a very long line copies nothing; it is invalidated by changes to gLines.
std::string_view curLine();
inline i64 lineCount() {
    return static_cast<i64>(gLines.size());
}
// Line i (inside the document) for reading, without going through a LineRef.
inline std::string_view docLine(i64 i) {
    return std::as_const(gLines)[static_cast<size_t>(i)];
}
i64 lastRow();
void clampCursor();
void setDoc(std::string_view s);
// Replaces the document with the lines of `text` (cut at LF, borrowing its bytes), every flag
// soft. Running out of memory on the way leaves the document as it was.
void setDocText(TextBytes&& text);
std::string joinDoc();
void resetHard();
void ensureHardLen();
// A flag is 0 (soft) or 1 (hard), or one of these: a hard line that holds code or a table row
// from an import and keeps its layout, which no reformat or wrap changes.
inline constexpr unsigned char kHardCodeLine = 2;
inline constexpr unsigned char kHardTableRow = 3;
void hardInsertAt(i64 idx, unsigned char v);
void hardRemoveAt(i64 idx);
// Called right after lines [first, first + oldCount) were replaced by newCount lines. The new
// lines get soft flags, except that the last of them ends where the old range ended and so
// takes the old last line's flag; every line outside the range keeps its own.
void hardReplaceAt(i64 first, i64 oldCount, i64 newCount);
bool hardAt(i64 i);
// The flag of line i (0 outside the flags); keptAt when it is one of the kept kinds.
unsigned char hardFlagAt(i64 i);
bool keptAt(i64 i);
void lineInsertAt(i64 idx, std::string_view s);
void lineRemoveAt(i64 idx);
// Lines [first, first + count) become `lines` (positions held inside the document), reported as
// changed; the flags are left to the caller.
void replaceDocLines(i64 first, i64 count, std::vector<Line>&& lines);
void replaceDocLines(i64 first, i64 count, std::vector<std::string>&& lines);
// Bytes [pos, pos + count) of line `row` become `bytes` (held inside the line), reported.
void replaceInLine(i64 row, ByteOffset pos, i64 count, std::string_view bytes);
// Runs `use` with `lines` standing in for the document's lines, then puts the document's own
// back exactly as they were; undo sees no change. For laying out text that is not the document.
void withStandInLines(std::vector<std::string>&& lines, const std::function<void()>& use);

// --- Running out of memory -----------------------------------------------------------------
// Runs `change`, which builds everything it needs before it touches the document, so that when
// memory runs out the document is as it was; the message then says "<what>: not enough memory".
// False when memory ran out.
void reportOutOfMemory(const char* what);
template <class Change>
bool changeWithinMemory(const char* what, Change&& change) {
    try {
        change();
        return true;
    } catch (const std::bad_alloc&) {
        reportOutOfMemory(what);
        return false;
    }
}

// --- Change reports ------------------------------------------------------------------------------
// Every change to gLines is reported here, so that the index of dot-command lines and the soft-wrap
// rows follow it without looking at the other lines: lines [first, endAfter) of the document as it
// is now were replaced or inserted at `first` (endAfter == first for a removal); the lines after
// endAfter are the ones that followed the change before it. setDoc reports the whole document.
// (Undo needs no report: gLines notes its own changes for it.)
void noteLinesChanged(i64 first, i64 endAfter);
// One line changed in place.
inline void touchLine(i64 idx) {
    noteLinesChanged(idx, idx + 1);
}

// --- Flat offsets ---------------------------------------------------------------------------
i64 offsetOf(i64 r, ByteOffset c);
void cursorFromOffset(i64 off);

// --- Character helpers ----------------------------------------------------------------------
i64 runeLenAt(std::string_view line, ByteOffset pos);
ByteOffset nextRuneStart(std::string_view line, ByteOffset pos);
ByteOffset prevRuneStart(std::string_view line, ByteOffset pos);
ByteOffset snapToRune(std::string_view line, ByteOffset pos);
CharColumn runeIndexOf(std::string_view line, ByteOffset bytePos);
std::string runeAt(std::string_view line, ByteOffset pos);
bool isWordCh(std::string_view ch);

// Print controls, in the order the program tests for them: bold, italic, underline, strike-out,
// double-strike, superscript, subscript.
inline constexpr unsigned char kPrintControls[] = {0x02, 0x19, 0x13, 0x18, 0x04, 0x14, 0x16};
bool isPrintControlByte(unsigned char b);
// A one-character string that is a print control.
bool isPrintControl(std::string_view ch);

// The document's invariants (at least one line, cursor in range, flags parallel after repair);
// empty when they hold, else a description of the first one broken. For fuzz tests and checks.
std::string documentInvariantError();
