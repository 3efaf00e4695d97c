// Text rows: turns a document line, or one soft-wrapped segment of it, into exactly `count`
// cells. Print controls become attributes on the text after them, or tag letters when tags are
// shown; the cursor and block cells take their own styles. Pure over the globals it reads.
#include "screen/text_runs.h"

#include <algorithm>

#include "document/blocks.h"
#include "document/buffer.h"

// Screen row of the first text row in the editor screen.
static constexpr i64 kFirstTextRow = 3;

enum CellClass { kPending = -1, kPlain = 0, kCursor = 1, kBlock = 2 };

static Style dotLineStyle() {
    Style st;
    st.fg = parseHexColour("#6b7bb5");
    st.bg = parseHexColour("#0f2350");
    st.italic = true;
    return st;
}

static Style tagStyle() {
    return makeStyle("#10204a", "#e0af68", true);
}

// Toggles the attribute a control byte stands for; superscript and subscript have none on screen.
static void toggleAttr(LineAttrs& a, unsigned char b) {
    switch (b) {
        case 0x02:
        case 0x04:
            a.bold = !a.bold;
            break;
        case 0x19:
            a.ital = !a.ital;
            break;
        case 0x13:
            a.undl = !a.undl;
            break;
        case 0x18:
            a.strk = !a.strk;
            break;
        default:
            break;
    }
}

static std::string_view lineAt(i64 rowIdx) {
    if (rowIdx < 0 || rowIdx > lastRow()) return {};
    return gLines[static_cast<size_t>(rowIdx)];
}

// Whether any attribute-toggling byte stands in the first n bytes; most lines have none, and
// a long line is then settled by a few fast scans instead of a walk over its characters.
static bool hasToggleByte(std::string_view line, size_t n) {
    const std::string_view head = line.substr(0, n);
    for (char c : {'\x02', '\x04', '\x13', '\x18', '\x19'}) {
        if (head.find(c) != std::string_view::npos) return true;
    }
    return false;
}

LineAttrs attrsAt(std::string_view line, ByteOffset pos) {
    LineAttrs a;
    i64 len = static_cast<i64>(line.size());
    if (!hasToggleByte(line, static_cast<size_t>(std::clamp<i64>(pos, 0, len)))) return a;
    for (i64 p = 0; p < pos && p < len; p += runeLenAt(line, p)) {
        toggleAttr(a, static_cast<unsigned char>(line[static_cast<size_t>(p)]));
    }
    return a;
}

std::string markerLetter(int ch) {
    switch (ch) {
        case 0x02:
            return "B";
        case 0x04:
            return "D";
        case 0x13:
            return "S";
        case 0x14:
            return "T";
        case 0x16:
            return "V";
        case 0x18:
            return "X";
        case 0x19:
            return "Y";
        default:
            return "";
    }
}

StyledRow renderRun(const std::string& buf, int cls, bool b, bool it, bool u, bool st,
                    const Style& baseSt, const Style& cur, const Style& blk) {
    StyledRow row;
    if (buf.empty()) return row;
    if (cls == kCursor) {
        row.add(buf, cur);
    } else if (cls == kBlock) {
        row.add(buf, blk);
    } else {
        Style s = baseSt;
        if (b) s.bold = true;
        if (it) s.italic = true;
        if (u) s.underline = true;
        if (st) s.strike = true;
        row.add(buf, s);
    }
    return row;
}

// Where the cells of one row come from: the line, the first byte shown, the byte where the
// line's text stops for this row, and whether the row is a soft-wrap segment (whose cursor
// rule differs at its end).
struct RowSource {
    i64 rowIdx;
    std::string_view line;
    i64 pos;
    i64 textEnd;
    bool segment;
    i64 segEnd;
};

static bool cursorAt(const RowSource& src, i64 pos) {
    if (src.rowIdx != gRow || pos != gCol) return false;
    if (!src.segment) return true;
    // A cursor at a segment's end belongs to the next segment's row, unless this is the last.
    return pos < src.segEnd ||
           (pos == src.segEnd && src.segEnd == static_cast<i64>(src.line.size()));
}

// The pending run of cells that share one class and one set of attributes.
struct PendingRun {
    std::string buf;
    int cls = kPending;
    LineAttrs attrs;
};

static void closeRun(StyledRow& out, PendingRun& run, const Style& base, const Style& cur,
                     const Style& blk) {
    LineAttrs& a = run.attrs;
    out.append(renderRun(run.buf, run.cls, a.bold, a.ital, a.undl, a.strk, base, cur, blk));
    run = PendingRun{};
}

static StyledRow renderCells(RowSource src, i64 count, const Style& baseSt, const Style& cur,
                             const Style& blk) {
    bool isDot = !src.line.empty() && src.line[0] == '.';
    Style useBase = isDot ? dotLineStyle() : baseSt;
    Style tagSt = tagStyle();
    LineAttrs attrs = isDot ? LineAttrs{} : attrsAt(src.line, src.pos);

    StyledRow out;
    PendingRun run;
    i64 pos = src.pos;
    for (i64 cells = 0; cells < count;) {
        std::string ch = " ";
        i64 advance = 1;
        if (pos < src.textEnd) {
            advance = std::min(runeLenAt(src.line, pos), src.textEnd - pos);
            ch.assign(src.line.substr(static_cast<size_t>(pos), static_cast<size_t>(advance)));
        }
        unsigned char b = static_cast<unsigned char>(ch[0]);
        bool isControl = !isDot && pos < src.textEnd && advance == 1 && !markerLetter(b).empty();
        if (isControl) {
            toggleAttr(attrs, b);
            if (gShowTags) {
                closeRun(out, run, useBase, cur, blk);
                out.add(markerLetter(b), tagSt);
                ++cells;
            }
        } else {
            int cls = cursorAt(src, pos) ? kCursor : isInBlock(src.rowIdx, pos) ? kBlock : kPlain;
            if (!run.buf.empty() && (run.cls != cls || run.attrs != attrs)) {
                closeRun(out, run, useBase, cur, blk);
            }
            run.buf += ch;
            run.cls = cls;
            run.attrs = attrs;
            ++cells;
        }
        pos += advance;
    }
    closeRun(out, run, useBase, cur, blk);
    return out;
}

StyledRow renderTextRange(i64 rowIdx, i64 fromCell, i64 count, const Style& baseSt,
                          const Style& cur, const Style& blk) {
    std::string_view line = lineAt(rowIdx);
    i64 len = static_cast<i64>(line.size());
    i64 pos = snapToRune(line, gLeft);
    for (i64 i = 0; i < fromCell && pos < len; ++i) pos = nextRuneStart(line, pos);
    return renderCells(RowSource{rowIdx, line, pos, len, false, len}, count, baseSt, cur, blk);
}

StyledRow renderSegment(i64 rowIdx, ByteOffset segStart, ByteOffset segEnd, i64 fromCell, i64 count,
                        const Style& baseSt, const Style& cur, const Style& blk) {
    std::string_view line = lineAt(rowIdx);
    i64 len = static_cast<i64>(line.size());
    i64 textEnd = std::clamp<i64>(segEnd, 0, len);
    i64 pos = std::max<i64>(segStart, 0);
    for (i64 i = 0; i < fromCell && pos < textEnd; ++i) pos = nextRuneStart(line, pos);
    return renderCells(RowSource{rowIdx, line, pos, textEnd, true, segEnd}, count, baseSt, cur,
                       blk);
}

StyledRow renderBgRange(i64 mr, i64 fromCell, i64 count, const Style& baseSt, const Style& cur,
                        const Style& blk) {
    if (gWrapMode == "soft") {
        i64 vr = mr - kFirstTextRow + gTopVis;
        size_t rows = std::min({gVisLine.size(), gVisStart.size(), gVisEnd.size()});
        if (vr >= 0 && vr < static_cast<i64>(rows)) {
            size_t v = static_cast<size_t>(vr);
            return renderSegment(gVisLine[v], gVisStart[v], gVisEnd[v], fromCell, count, baseSt,
                                 cur, blk);
        }
        StyledRow row;
        if (count > 0) row.add(std::string(static_cast<size_t>(count), ' '), baseSt);
        return row;
    }
    return renderTextRange(mr - kFirstTextRow + gTop, fromCell, count, baseSt, cur, blk);
}

StyledRow renderTextRow(i64 rowIdx, i64 w, const Style& baseSt, const Style& cur,
                        const Style& blk) {
    return renderTextRange(rowIdx, 0, w, baseSt, cur, blk);
}
