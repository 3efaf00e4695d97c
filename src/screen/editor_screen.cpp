// The editor screen, rebuilt from the globals on every frame: it repairs the cursor, scrolls the
// view to it, draws the fixed rows and then the overlays over the rows they cover.
#include "screen/editor_screen.h"

#include <algorithm>
#include <cstdio>

#include "document/buffer.h"
#include "document/movement.h"
#include "input/menus.h"
#include "platform/text.h"
#include "print/dot_commands.h"
#include "screen/config_screen.h"
#include "screen/dialogs.h"
#include "screen/fit.h"
#include "screen/menu_bar.h"
#include "screen/opening_menu_screen.h"
#include "screen/preview.h"
#include "screen/text_runs.h"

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

static StyledRow styled(const std::string& text, const Style& st) {
    StyledRow row;
    row.add(text, st);
    return row;
}

static StyledRow bgRange(i64 mr, i64 fromCell, i64 count) {
    return renderBgRange(mr, fromCell, count, kTxStyle, kCurStyle, kBlkStyle);
}

// Byte slice [from, to) of s, clamped to s.
static std::string byteSlice(const std::string& s, i64 from, i64 to) {
    from = std::clamp<i64>(from, 0, static_cast<i64>(s.size()));
    to = std::clamp<i64>(to, from, static_cast<i64>(s.size()));
    return s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

static std::string statusText() {
    std::string s = " Quillory   ";
    s += gModified ? "*" : " ";
    s += gFileName;
    s += "    Line " + std::to_string(gRow + 1);
    s += "  Col " + std::to_string(runeIndexOf(curLine(), gCol) + 1);
    s += std::string("    ") + (gInsert ? "INSERT" : "OVERTYPE");
    s += std::string("    ") + (gIsUnicode ? "UTF-8" : "WS/ASCII");
    if (gNonDocument) s += "    NON-DOCUMENT";
    if (gColumnMode) s += "    COLUMN";
    return s;
}

static std::string rulerText(i64 w) {
    std::string s;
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
    return s;
}

static void repairDocument() {
    clampCursor();
    ensureHardLen();
    if (!gNonDocument) applyDotCommands();
}

static void scrollToCursor(i64 w, i64 txRows) {
    if (gRow < gTop) gTop = gRow;
    if (gRow >= gTop + txRows) gTop = gRow - txRows + 1;
    if (gCol < gLeft) gLeft = gCol;
    if (gCol >= gLeft + w) gLeft = gCol - w + 1;
    if (gTop < 0) gTop = 0;
    if (gLeft < 0) gLeft = 0;
    gLeft = snapToRune(curLine(), gLeft);
}

static StyledRow textRow(i64 sy, i64 w) {
    const i64 ri = gTop + sy;
    if (!gShowFlags) return renderTextRange(ri, 0, w, kTxStyle, kCurStyle, kBlkStyle);
    StyledRow row = renderTextRange(ri, 0, w - 1, kTxStyle, kCurStyle, kBlkStyle);
    if (w >= 1) row.add(flagChar(ri), kFlagSt);
    return row;
}

static StyledRow messageRow(i64 w) {
    std::string text;
    if (!gPromptMode.empty())
        text = " " + gPromptLabel + gPromptText + "░";
    else if (!gMessage.empty())
        text = " " + gMessage;
    else
        text = kKeyHint;
    return styled(qyFit(text, w), kMsgStyle);
}

static void drawPrefixHelp(Screen& rows, i64 w, i64 h) {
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
        rows[static_cast<size_t>(row)] = r;
    }
}

static void drawMenuDropDown(Screen& rows, i64 w, i64 h, const std::string& statusFit,
                             const std::string& ruler) {
    const i64 inner = menuBoxWidth(gMenuOpen);
    i64 boxX = menuTitleX(gMenuOpen);
    if (w < inner + boxX + 4) boxX = w - inner - 4;
    if (boxX < 0) boxX = 0;
    const i64 n = static_cast<i64>(menuItems(gMenuOpen).size());
    const i64 rightFrom = boxX + inner + 4;
    for (i64 li = 0; li <= n + 1; ++li) {
        const i64 mr = li + 1;
        if (mr > h - 2 || mr >= static_cast<i64>(rows.size())) continue;
        StyledRow r;
        if (mr == 1 || mr == 2) {
            const std::string& src = mr == 1 ? statusFit : ruler;
            const Style& st = mr == 1 ? kStStyle : kRuStyle;
            r.add(byteSlice(src, 0, boxX), st);
            r.append(menuBoxLine(gMenuOpen, li, inner, gMenuSel));
            r.add(byteSlice(src, rightFrom, w), st);
        } else {
            r = bgRange(mr, 0, boxX);
            r.append(menuBoxLine(gMenuOpen, li, inner, gMenuSel));
            r.append(bgRange(mr, rightFrom, w - rightFrom));
        }
        rows[static_cast<size_t>(mr)] = r;
    }
}

// A box of lines drawn centred over the text rows, with the text left and right of it visible.
static void drawBoxOverlay(Screen& rows, i64 h, i64 w, i64 boxX, i64 boxY, i64 boxW,
                           const std::vector<std::string>& lines, const Style& st) {
    for (size_t k = 0; k < lines.size(); ++k) {
        const i64 row = boxY + static_cast<i64>(k);
        if (row <= 2 || row > h - 2 || row >= static_cast<i64>(rows.size())) continue;
        StyledRow r = bgRange(row, 0, boxX);
        r.add(lines[k], st);
        r.append(bgRange(row, boxX + boxW, w - boxX - boxW));
        rows[static_cast<size_t>(row)] = r;
    }
}

static void drawResizePopup(Screen& rows, i64 w, i64 h, i64 txRows) {
    const std::string c1 = "  Columns: " + std::to_string(w) + "  ";
    const std::string c2 = "  Rows:    " + std::to_string(h) + "  ";
    const i64 innerW = static_cast<i64>(std::max(c1.size(), c2.size()));
    const std::vector<std::string> lines = {
        "╭" + repeatText("─", innerW) + "╮", "│" + qyFit(c1, innerW) + "│",
        "│" + qyFit(c2, innerW) + "│", "╰" + repeatText("─", innerW) + "╯"};
    const i64 pboxX = std::max<i64>((w - innerW - 2) / 2, 0);
    const i64 pboxY = std::max<i64>(3 + (txRows - 4) / 2, 3);
    drawBoxOverlay(rows, h, w, pboxX, pboxY, innerW + 2, lines, kPopSt);
}

static void drawCalculator(Screen& rows, i64 w, i64 h, i64 txRows) {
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
    drawBoxOverlay(rows, h, w, cboxX, cboxY, 36, lines, kCalcSt);
}

Screen qy_Render(i64 w, i64 h) {
    gW = w;
    gH = h;
    if (gDialog == "about") return renderAboutDialog(w, h);
    if (gDialog == "softwrap") return renderSoftWrapDialog(w, h);
    if (!gDialog.empty()) return renderExitDialog(w, h);
    if (gMode == "open") return renderOpeningMenu(w, h);
    if (gMode == "preview") return renderPreview(w, h);
    if (gMode == "config") return renderConfig(w, h);
    const i64 txRows = textRowCount();

    repairDocument();
    scrollToCursor(w, txRows);

    Screen rows;
    rows.reserve(static_cast<size_t>(txRows + 4));
    rows.push_back(renderMenuBar(w));
    const std::string statusFit = qyFit(statusText(), w);
    rows.push_back(styled(statusFit, kStStyle));
    const std::string ruler = gShowRuler ? rulerText(w) : spaces(w);
    rows.push_back(styled(ruler, kRuStyle));
    for (i64 sy = 0; sy < txRows; ++sy) rows.push_back(textRow(sy, w));
    rows.push_back(messageRow(w));

    if (gPrefix.size() == 1 && std::string("KQOPJ").find(gPrefix) != std::string::npos)
        drawPrefixHelp(rows, w, h);
    if (gMenuOpen >= 0 && gMenuOpen < 8) drawMenuDropDown(rows, w, h, statusFit, ruler);
    if (gResizeShow.load()) drawResizePopup(rows, w, h, txRows);
    if (gCalcOpen) drawCalculator(rows, w, h, txRows);
    return rows;
}
