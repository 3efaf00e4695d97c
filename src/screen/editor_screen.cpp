// The editor screen, rebuilt from the globals on every frame: it repairs the cursor, scrolls the
// view to it, draws the fixed rows and then the overlays over the rows they cover.
#include "screen/editor_screen.h"

#include <algorithm>
#include <cstdio>

#include "document/buffer.h"
#include "document/column_cache.h"
#include "document/movement.h"
#include "document/vis_rows.h"
#include "input/menus.h"
#include "platform/encoding.h"
#include "platform/text.h"
#include "print/dot_commands.h"
#include "screen/config_screen.h"
#include "screen/dialogs.h"
#include "screen/fit.h"
#include "screen/menu_bar.h"
#include "screen/opening_menu_screen.h"
#include "screen/help_view.h"
#include "screen/preview.h"
#include "screen/text_runs.h"
#include "tools/downloads.h"

static const Style kStStyle = makeStyle("#ffffff", "#3b6fe0", true);
static const Style kRuStyle = makeStyle("#a9c4ff", "#16306a");
static const Style kTxStyle = makeStyle("#dbe6ff", "#0f2350");
static const Style kCurStyle = makeStyle("#0f2350", "#8ad0ff", true);
static const Style kBlkStyle = makeStyle("#ffffff", "#2f5bb0");
static const Style kMsgStyle = makeStyle("#a9c0ee", "#0a1838");
static const Style kPanStyle = makeStyle("#dbe6ff", "#14336e");
static const Style kPanLbl = makeStyle("#ffd166", "#14336e", true);
static const Style kFlagSt = makeStyle("#ffd166", "#0f2350", true);
static const Style kPopSt = makeStyle("#10204a", "#ffd166", true);
static const Style kCalcSt = makeStyle("#e6eeff", "#14336e");

static const char* const kKeyHint =
    " ^J Help   ^K Block/Save   ^Q Quick   ^KS Save   ^KX Save+Exit   ^KQ Abandon";
// The hint is one character wider than the box; without its leading space it fits exactly.
static const char* const kCalcHint = "Enter=calc  C=clear  I=insert  Esc";

static std::string spaces(i64 n) {
    return n > 0 ? std::string(static_cast<size_t>(n), ' ') : "";
}

std::string flagChar(i64 i) {
    if (i < 0 || i > lastRow()) return " ";
    const std::string_view line = docLine(i);
    if (!line.empty() && line[0] == '.') return " ";
    if (i < static_cast<i64>(gHard.size()) && gHard[static_cast<size_t>(i)]) return "<";
    if (line.find_first_not_of(" \t\r\n\v\f") != std::string_view::npos) return "+";
    return " ";
}

std::vector<std::string> prefixMenuLines(const std::string& prefix) {
    if (prefix == "K")
        return {
            "BLOCK & SAVE    ^KB Begin   ^KK End   ^KC Copy   ^KV Move   ^KY Delete   ^KH Hide   "
            "^K< Unmark",
            "                ^KS Save    ^KD Save+Menu   ^KX Save+Exit   ^KQ Abandon   (Esc "
            "cancels)"};
    if (prefix == "Q")
        return {
            "QUICK MOVE      ^QS LineStart  ^QD LineEnd  ^QE ScrTop  ^QX ScrBot  ^QR FileTop  ^QC "
            "FileEnd",
            "                ^QF Find   ^QA Replace   ^QB BlockStart   ^QK BlockEnd   ^QY "
            "Del->EOL"};
    if (prefix == "O")
        return {
            "ONSCREEN FORMAT   ^OC Center line   ^OL Left margin   ^OR Right margin   ^OD Show "
            "tags",
            "                  ^OJ Justify   ^OW Word-wrap        (Esc cancels)"};
    if (prefix == "P")
        return {
            "PRINT CONTROLS    ^PB Bold   ^PY Italic   ^PS Underline   (press again to end the "
            "run)",
            "                  ^OD reveals the tags in the text.   (Esc cancels)"};
    if (prefix == "J")
        return {
            "HELP   Cursor: ^E up ^X down ^S left ^D right  |  ^A/^F word  |  ^R/^C screen  |  "
            "Home/End line",
            "       Edit:   ^G del  ^T del-word  ^Y del-line  ^N ins-line  ^V ins/over   Prefixes: "
            "^K ^Q ^O ^P"};
    return {};
}

static StyledRow bgRange(i64 mr, i64 fromCell, i64 count) {
    return renderBgRange(mr, fromCell, count, kTxStyle, kCurStyle, kBlkStyle);
}

// Text row mr beside a box over cells [boxX, boxEnd). The text's characters and the terminal's
// cells differ (marks take none, wide characters two), so the text left of the box is what
// fills its cells and the text right of it starts at the cell the box ends on.
static StyledRow besideBox(i64 mr, i64 w, i64 boxX, i64 boxEnd, const StyledRow& box) {
    StyledRow r = bgRange(mr, 0, textCharsBeforeCell(mr, boxX));
    r.appendAt(static_cast<int>(boxX), box);
    if (boxEnd < w) {
        StyledRow right;
        renderBgAtCellInto(right, mr, boxEnd, w - boxEnd, kTxStyle, kCurStyle, kBlkStyle);
        r.appendAt(static_cast<int>(boxEnd), right);
    }
    return r;
}

static const char* wrapModeName() {
    if (gWrapMode == "soft") return "SOFT WRAP";
    if (gWrapMode == "off") return "NO WRAP";
    return "HARD WRAP";
}

static std::string statusText() {
    std::string s = " Quillory   ";
    s += gModified ? "*" : " ";
    s += gFileName;
    s += "    Line " + std::to_string(gRow + 1);
    s += "  Col " + std::to_string(cursorCharColumn() + 1);
    s += std::string("    ") + (gInsert ? "INSERT" : "OVERTYPE");
    s += "    " + encodingDisplayName(gFileEncoding) + (gIsUnicode ? " LF" : " CRLF");
    if (gNonDocument) s += "    NON-DOCUMENT";
    if (gColumnMode) s += "    COLUMN";
    s += std::string("    ") + wrapModeName();
    return s;
}

static i64 charCount(std::string_view s) {
    i64 n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The last `chars` characters of s.
static std::string lastChars(std::string_view s, i64 chars) {
    size_t at = s.size();
    for (i64 k = 0; k < chars && at > 0;) {
        --at;
        if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) ++k;
    }
    return std::string(s.substr(at));
}

// A window too narrow for the whole status line still shows where the cursor is: the line and
// column first, then the insert and wrap modes, and the file name in the room that is left, its
// end kept (the end names the file).
static std::string narrowStatus(i64 w) {
    std::string tail = "  " + std::to_string(gRow + 1) + ":" +
                       std::to_string(cursorCharColumn() + 1) +
                       (gInsert ? " INS" : " OVR");
    const char* wrap = gWrapMode == "soft" ? " SOFT" : gWrapMode == "off" ? " NOWRAP" : " HARD";
    if (charCount(tail) + charCount(wrap) + 4 <= w) tail += wrap;
    const std::string mark = gModified ? "*" : " ";
    const i64 room = w - charCount(tail) - 2;  // the leading space and the mark
    if (room <= 0) return fitCells(mark + tail, w);
    std::string name = gFileName;
    if (charCount(name) > room) name = "…" + lastChars(name, room - 1);
    return fitCells(" " + mark + name + tail, w);
}

// The whole status line while the window shows at least the cursor's place on it; the fields
// after that are cut as the window narrows.
static std::string fittedStatus(i64 w) {
    const std::string full = statusText();
    const size_t col = full.find("  Col ");
    const size_t placeEnd = col == std::string::npos ? full.size() : full.find(' ', col + 6);
    if (textCells(std::string_view(full).substr(0, placeEnd)) <= w) return fitCells(full, w);
    return narrowStatus(w);
}

// Drawn again only when what it shows changed: typing changes none of it.
static const std::string& rulerText(i64 w) {
    struct Shown {
        i64 w = -1, left = 0, leftMargin = 0, rightMargin = 0;
        std::vector<i64> tabs;
        std::string text;
    };
    static Shown shown;
    if (shown.w == w && shown.left == gLeft && shown.leftMargin == gLeftMargin &&
        shown.rightMargin == gRightMargin && shown.tabs == gTabStops)
        return shown.text;
    shown = Shown{w, gLeft, gLeftMargin, gRightMargin, gTabStops, std::string()};
    std::string& s = shown.text;
    for (i64 rx = 0; rx < w; ++rx) {
        const i64 dc = gLeft + rx;
        char c = '-';
        if (dc == gLeftMargin)
            c = 'L';
        else if (dc == gRightMargin)
            c = 'R';
        else if (std::find(gTabStops.begin(), gTabStops.end(), dc) != gTabStops.end())
            c = 'T';
        else if (dc % 5 == 0)
            c = '!';
        s += c;
    }
    return shown.text;
}

static void repairDocument() {
    clampCursor();
    ensureHardLen();
    if (!gNonDocument) applyDotCommands();
}

// Soft wrap: the visual rows brought up to date, the view scrolled to the cursor's row.
static void scrollToCursorRow(i64 txRows) {
    gLeft = 0;
    buildVisRows(wrapWidth());
    const i64 cursorRow = cursorVisRow();
    if (cursorRow < gTopVis) gTopVis = cursorRow;
    if (cursorRow >= gTopVis + txRows) gTopVis = cursorRow - txRows + 1;
    if (gTopVis < 0) gTopVis = 0;
}

// The view's first byte keeps its place while the cursor's cell still fits in the window, and
// otherwise moves just far enough right. Both are counted in cells: a line of Thai or CJK has two
// or three bytes to a cell, and measuring in bytes scrolled the start of every row out of sight.
static ByteOffset leftShowingCursor(std::string_view line, ByteOffset left, ByteOffset col, i64 w) {
    const auto n = static_cast<ByteOffset>(line.size());
    const auto cellsOf = [&](ByteOffset from, ByteOffset to) {
        return textCellWidth(line.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
    };
    const i64 cursorCells =
        col < n ? std::max<i64>(1, cellsOf(col, static_cast<ByteOffset>(
                                                   clusterEnd(line, static_cast<size_t>(col)))))
                : 1;
    // Cells before the cursor, counted only as far as they could matter.
    const auto fits = [&](ByteOffset from) {
        if (col - from + cursorCells <= w) return true;  // never more cells than bytes
        i64 cells = 0;
        for (ByteOffset p = from; p < col && cells + cursorCells <= w;) {
            const auto e = static_cast<ByteOffset>(clusterEnd(line, static_cast<size_t>(p)));
            cells += std::max<i64>(cellsOf(p, e), 1);
            p = e;
        }
        return cells + cursorCells <= w;
    };
    if (col < left || fits(left)) return std::min(left, col);
    // A cell takes at most four bytes of a character plus its marks: start far enough back,
    // then take the first cluster start from which the cursor fits.
    ByteOffset p = snapToRune(line, std::max(left, col - 16 * w));
    while (p < col && !fits(p)) p = static_cast<ByteOffset>(clusterEnd(line, static_cast<size_t>(p)));
    return p;
}

static void scrollToCursor(i64 w, i64 txRows) {
    if (softWrapOn()) return scrollToCursorRow(txRows);
    if (gVisRows.built()) dropVisRows();  // out of soft wrap the rows are not kept
    if (gRow < gTop) gTop = gRow;
    if (gRow >= gTop + txRows) gTop = gRow - txRows + 1;
    if (gCol < gLeft) gLeft = gCol;
    if (gTop < 0) gTop = 0;
    if (gLeft < 0) gLeft = 0;
    gLeft = leftShowingCursor(curLine(), snapToRune(curLine(), gLeft), gCol, w);
}

static std::string messageText(i64 w) {
    if (!gPromptMode.empty()) return promptLine(gPromptLabel, gPromptText, w);
    if (!gMessage.empty()) return fitCells(" " + gMessage, w);
    if (downloadRunning()) return fitCells(" " + downloadProgressText(), w);
    return qyFit(kKeyHint, w);
}

// The rows of the last frame, kept and rebuilt in place. Each row carries a version that changes
// when its content does, so the shell places on its canvas only rows with a new version; a text
// row whose inputs did not change (see TextRowMemo) is not drawn again, and when the text
// scrolls the rows move with it.
namespace {
struct FrameRows {
    Screen rows;
    std::vector<uint64_t> versions;
    std::vector<TextRowMemo> memos;  // per text row
    std::vector<std::string> flags;  // per text row: the flag column drawn with it
    i64 barWidth = -1;               // the menu bar in rows[0] was drawn for this width
    i64 barMenu = -2;                // ... and this open menu
    i64 textWidth = -1;              // text rows were drawn this wide,
    bool soft = false;               // in soft wrap or not,
    i64 firstShown = 0;              // from this line (or visual row) down

    void changed(size_t r) {
        static uint64_t lastVersion = 0;
        versions[r] = ++lastVersion;
    }
    // An overlay's row: the text row under it must be drawn again once the overlay is gone.
    void replace(i64 r, StyledRow row) {
        const auto i = static_cast<size_t>(r);
        rows[i] = std::move(row);
        changed(i);
        if (r >= 3 && i - 3 < memos.size()) memos[i - 3].valid = false;
    }
};
}  // namespace

static FrameRows& frameRows() {
    static FrameRows frame;
    return frame;
}

// Makes `row` one run of `text` in `st`, leaving it alone when it is that already.
static void setRow(FrameRows& f, size_t r, const std::string& text, const Style& st) {
    StyledRow& row = f.rows[r];
    if (row.runs.size() == 1 && row.runs[0].text == text && row.runs[0].style == st &&
        row.runs[0].column < 0)
        return;
    row.runs.clear();
    row.add(text, st);
    f.changed(r);
}

static void drawPrefixHelp(FrameRows& f, i64 w, i64 h) {
    const std::vector<std::string> lines = prefixMenuLines(gPrefix);
    for (size_t k = 0; k < lines.size(); ++k) {
        const i64 row = 3 + static_cast<i64>(k);
        if (row > h - 2) continue;
        const std::string& line = lines[k];
        const size_t cut = line.find("  ");
        StyledRow r;
        if (cut != std::string::npos && cut >= 1) {
            r.add(line.substr(0, cut), kPanLbl);
            r.add(qyFit(line.substr(cut), w - static_cast<i64>(cut)), kPanStyle);
        } else {
            r.add(qyFit(line, w), kPanStyle);
        }
        f.replace(row, std::move(r));
    }
}

static void drawMenuDropDown(FrameRows& f, i64 w, i64 h, const std::string& statusFit,
                             const std::string& ruler) {
    const i64 inner = menuBoxWidth(gMenuOpen);
    const i64 boxX = menuBoxX(gMenuOpen, w);
    const i64 n = static_cast<i64>(menuItems(gMenuOpen).size());
    const i64 rightFrom = boxX + inner + 4;
    for (i64 li = 0; li <= n + 1; ++li) {
        const i64 mr = li + 1;
        if (mr > h - 2 || mr >= static_cast<i64>(f.rows.size())) continue;
        StyledRow r;
        // The box and the text right of it start at their own cells, whatever the widths of
        // the characters left of them.
        if (mr == 1 || mr == 2) {
            const std::string& src = mr == 1 ? statusFit : ruler;
            const Style& st = mr == 1 ? kStStyle : kRuStyle;
            r.add(cellSlice(src, 0, boxX), st);
            r.appendAt(static_cast<int>(boxX), menuBoxLine(gMenuOpen, li, inner, gMenuSel));
            r.addAt(static_cast<int>(rightFrom), cellSlice(src, rightFrom, w), st);
        } else {
            r = besideBox(mr, w, boxX, rightFrom, menuBoxLine(gMenuOpen, li, inner, gMenuSel));
        }
        f.replace(mr, std::move(r));
    }
}

// A box of lines drawn centred over the text rows, with the text left and right of it visible.
static void drawBoxOverlay(FrameRows& f, i64 h, i64 w, i64 boxX, i64 boxY, i64 boxW,
                           const std::vector<std::string>& lines, const Style& st) {
    for (size_t k = 0; k < lines.size(); ++k) {
        const i64 row = boxY + static_cast<i64>(k);
        if (row <= 2 || row > h - 2 || row >= static_cast<i64>(f.rows.size())) continue;
        StyledRow box;
        box.add(lines[k], st);
        f.replace(row, besideBox(row, w, boxX, boxX + boxW, box));
    }
}

static void drawResizePopup(FrameRows& f, i64 w, i64 h, i64 txRows) {
    const std::string c1 = "  Columns: " + std::to_string(w) + "  ";
    const std::string c2 = "  Rows:    " + std::to_string(h) + "  ";
    const i64 innerW = static_cast<i64>(std::max(c1.size(), c2.size()));
    const std::vector<std::string> lines = {
        "╭" + repeatText("─", innerW) + "╮", "│" + qyFit(c1, innerW) + "│",
        "│" + qyFit(c2, innerW) + "│", "╰" + repeatText("─", innerW) + "╯"};
    const i64 pboxX = std::max<i64>((w - innerW - 2) / 2, 0);
    const i64 pboxY = std::max<i64>(3 + (txRows - 4) / 2, 3);
    drawBoxOverlay(f, h, w, pboxX, pboxY, innerW + 2, lines, kPopSt);
}

// `text` in exactly `width` cells, an ellipsis at its end when it had to be cut.
static std::string cutToCells(const std::string& text, i64 width) {
    if (textCellWidth(text) <= width) return fitChars(text, width);
    return fitChars(text, width - 1) + "\u2026";
}

// The thesaurus list: a panel the width of the screen over the half of the text away from the
// cursor, scrolled so that the chosen synonym (and the heading of its meaning) shows.
static void drawThesaurusList(FrameRows& f, i64 w, i64 txRows) {
    const i64 rowCount = static_cast<i64>(gThesRows.size());
    const i64 listRows = std::min(rowCount, std::max<i64>(txRows / 2, 3) - 1);
    if (listRows < 1 || w < 4) return;
    i64 selRow = 0;
    for (i64 r = 0; r < rowCount; ++r)
        if (gThesRowSyn[static_cast<size_t>(r)] == gThesSel) selRow = r;
    const bool headed = selRow > 0 && gThesRowSyn[static_cast<size_t>(selRow - 1)] < 0;
    if (selRow - (headed ? 1 : 0) < gThesTop) gThesTop = selRow - (headed ? 1 : 0);
    if (selRow >= gThesTop + listRows) gThesTop = selRow - listRows + 1;
    gThesTop = std::clamp<i64>(gThesTop, 0, rowCount - listRows);

    const i64 cursorY = 3 + (softWrapOn() ? cursorVisRow() - gTopVis : gRow - gTop);
    const i64 bottomTop = 3 + txRows - listRows - 1;  // the border row of a panel at the bottom
    const i64 boxTop = cursorY >= bottomTop ? 3 : bottomTop;
    const i64 h = static_cast<i64>(f.rows.size());
    const std::string more = gThesTop + listRows < rowCount ? "\u2193 more " : "";
    const std::string title = "\u2500 Thesaurus: " + gThesWord + " \u2500 " +
                              std::to_string(gThesSyn.size()) + " synonyms " + more;
    drawBoxOverlay(f, h, w, 0, boxTop, w, {cutToCells(title + repeatText("\u2500", w), w)},
                   kPanLbl);
    for (i64 k = 0; k < listRows; ++k) {
        const i64 r = gThesTop + k;
        const i64 syn = gThesRowSyn[static_cast<size_t>(r)];
        const Style& st = syn == gThesSel ? kCurStyle : syn < 0 ? kPanLbl : kPanStyle;
        drawBoxOverlay(f, h, w, 0, boxTop + 1 + k, w,
                       {cutToCells(" " + gThesRows[static_cast<size_t>(r)], w)}, st);
    }
    gThesBoxY = boxTop + 1;
    gThesBoxX = 0;
    gThesBoxW = w;
    gThesBoxRows = listRows;
}

static void drawCalculator(FrameRows& f, i64 w, i64 h, i64 txRows) {
    std::vector<std::string> inner;
    inner.push_back(qyFit(" > " + gCalcInput, 33) + "░");
    inner.push_back(qyFit(" = " + gCalcResult, 34));
    inner.push_back(repeatText("─", 34));
    for (const std::string& entry : gCalcTape) inner.push_back(qyFit("   " + entry, 34));
    inner.push_back(repeatText("─", 34));
    inner.push_back(qyFit(kCalcHint, 34));
    std::vector<std::string> lines;
    lines.push_back("╭ Calculator " + repeatText("─", 22) + "╮");
    for (const std::string& l : inner) lines.push_back("│" + l + "│");
    lines.push_back("╰" + repeatText("─", 34) + "╯");
    const i64 cboxX = std::max<i64>((w - 36) / 2, 0);
    const i64 cboxY = std::max<i64>(3 + (txRows - static_cast<i64>(lines.size())) / 2, 3);
    drawBoxOverlay(f, h, w, cboxX, cboxY, 36, lines, kCalcSt);
}

// Another screen than the editor's fills the rows.
static const Screen& showScreen(Screen screen) {
    FrameRows& f = frameRows();
    f.rows = std::move(screen);
    f.versions.resize(f.rows.size());
    for (size_t r = 0; r < f.rows.size(); ++r) f.changed(r);
    f.barWidth = -1;
    f.textWidth = -1;
    return f.rows;
}

// Sizes the rows for this frame; when the text scrolled by fewer rows than it shows, the text
// rows, their memos and versions move along, so rows still on the screen need no drawing.
static void fitTextRows(FrameRows& f, i64 w, i64 txRows) {
    const size_t total = static_cast<size_t>(txRows + 4);
    const bool soft = gWrapMode == "soft";
    const i64 first = soft ? gTopVis : gTop;
    const bool sameShape = f.rows.size() == total && f.textWidth == w && f.soft == soft &&
                           f.memos.size() == static_cast<size_t>(txRows);
    if (!sameShape) {
        f.rows.resize(total);
        f.versions.resize(total);
        f.memos.assign(static_cast<size_t>(txRows), TextRowMemo{});
        f.flags.assign(static_cast<size_t>(txRows), std::string());
        for (size_t r = 0; r < total; ++r) f.changed(r);
    } else if (const i64 d = first - f.firstShown; d != 0 && std::abs(d) < txRows) {
        auto shift = [&](auto& v, size_t from) {
            const auto begin = v.begin() + static_cast<std::ptrdiff_t>(from);
            const auto end = begin + static_cast<std::ptrdiff_t>(txRows);
            if (d > 0)
                std::rotate(begin, begin + d, end);
            else
                std::rotate(begin, end + d, end);
        };
        shift(f.rows, 3);
        shift(f.versions, 3);
        shift(f.memos, 0);
        shift(f.flags, 0);
    }
    f.textWidth = w;
    f.soft = soft;
    f.firstShown = first;
}

// Text row sy, drawn again only when its inputs changed.
static void updateTextRowAt(FrameRows& f, i64 sy, i64 w, bool soft) {
    const auto r = static_cast<size_t>(3 + sy);
    const auto t = static_cast<size_t>(sy);
    StyledRow& row = f.rows[r];
    const bool flagged = gShowFlags && !soft;
    std::string flag = flagged && w >= 1 ? flagChar(gTop + sy) : std::string();
    if (flag != f.flags[t]) {
        f.memos[t].valid = false;
        f.flags[t] = std::move(flag);
    }
    const i64 count = flagged ? w - 1 : w;
    if (!updateTextRow(row, f.memos[t], 3 + sy, count, soft, kTxStyle, kCurStyle, kBlkStyle))
        return;
    if (!f.flags[t].empty()) row.add(f.flags[t], kFlagSt);
    f.changed(r);
}

const Screen& qy_Render(i64 w, i64 h) {
    gW = w;
    gH = h;
    if (gDialog == "about") return showScreen(renderAboutDialog(w, h));
    if (gDialog == "softwrap") return showScreen(renderSoftWrapDialog(w, h));
    if (!gDialog.empty()) return showScreen(renderExitDialog(w, h));
    if (gMode == "open") return showScreen(renderOpeningMenu(w, h));
    if (gMode == "preview") return showScreen(renderPreview(w, h));
    if (gMode == "help") return showScreen(renderHelpView(w, h));
    if (gMode == "config") return showScreen(renderConfig(w, h));
    const i64 txRows = textRowCount();

    repairDocument();
    scrollToCursor(w, txRows);

    FrameRows& f = frameRows();
    fitTextRows(f, w, txRows);
    if (f.barWidth != w || f.barMenu != gMenuOpen) {
        f.rows[0] = renderMenuBar(w);
        f.changed(0);
        f.barWidth = w;
        f.barMenu = gMenuOpen;
    }
    const std::string statusFit = fittedStatus(w);
    setRow(f, 1, statusFit, kStStyle);
    const std::string ruler = gShowRuler ? rulerText(w) : spaces(w);
    setRow(f, 2, ruler, kRuStyle);
    const bool soft = gWrapMode == "soft";
    for (i64 sy = 0; sy < txRows; ++sy) updateTextRowAt(f, sy, w, soft);
    setRow(f, f.rows.size() - 1, messageText(w), kMsgStyle);

    if (gPrefix.size() == 1 && std::string("KQOPJ").find(gPrefix) != std::string::npos)
        drawPrefixHelp(f, w, h);
    if (gMenuOpen >= 0 && gMenuOpen < 8) drawMenuDropDown(f, w, h, statusFit, ruler);
    if (gResizeShow.load()) drawResizePopup(f, w, h, txRows);
    if (gCalcOpen) drawCalculator(f, w, h, txRows);
    if (gPromptMode == "thes") drawThesaurusList(f, w, txRows);
    return f.rows;
}

const std::vector<uint64_t>& qy_RowVersions() {
    return frameRows().versions;
}
