// Drawing the opening menu. The screen has no message row of its own, so the foot shows the
// message an operation left (until the next key) in place of the entry count.
#include "screen/opening_menu_screen.h"

#include <algorithm>

#include "screen/fit.h"

static const Style kBase = makeStyle("#dbe6ff", "#0f2350");
static const Style kHeader = makeStyle("#ffffff", "#3b6fe0", true);
static const Style kKey = makeStyle("#ffd166", "#0f2350", true);
static const Style kDim = makeStyle("#8aa0d8", "#0f2350");
static const Style kSelected = makeStyle("#10204a", "#8ad0ff", true);
static const Style kDirectory = makeStyle("#9ece6a", "#0f2350");

// Rows above the list, and the width of the command row before its last label.
static constexpr i64 kListY = 7;
// Sums the bytes of the command row up to "X ": 2 leading blanks plus 66 for the four labelled
// commands and the key "X ", so with w = 80 the "Exit" label is padded to 12 bytes and the row
// fills the width.
static constexpr i64 kCommandsWidth = 68;

static StyledRow fitted(const std::string& text, i64 w, const Style& st) {
    StyledRow row;
    row.add(fitCells(text, w), st);
    return row;
}

static StyledRow commandRow(i64 w) {
    static const char* const kCommands[][2] = {
        {"D ", "Open document   "}, {"N ", "New document   "}, {"L ", "Change dir   "},
        {"C ", "Configure   "},     {"X ", nullptr},
    };
    StyledRow row;
    row.add("  ", kBase);
    for (const auto& c : kCommands) {
        row.add(c[0], kKey);
        // The last entry has no fixed label and takes whatever width is left; qyFit gives "" below
        // 1, so on a narrow window the label vanishes.
        row.add(c[1] != nullptr ? c[1] : qyFit("Exit", w - kCommandsWidth), kBase);
    }
    return row;
}

static StyledRow directoryRow(i64 w) {
    StyledRow row;
    row.add("  Directory: ", kBase);
    // 13 is the width of the "  Directory: " label, so the row totals w cells.
    row.add(fitCells(gOpenDir, w - 13), kDirectory);
    return row;
}

static StyledRow ruleRow(i64 w) {
    StyledRow row;
    // The dashes and two blanks on each side add up to w once w is at least 4.
    row.add("  " + std::string(static_cast<size_t>(std::max<i64>(w - 4, 0)), '-') + "  ", kDim);
    return row;
}

// Keeps the selection on screen: with gOpenSel 20, gOpenTop 0 and 16 list rows, gOpenTop becomes 5
// so the selection is the last shown row.
static void scrollToSelection(i64 listRows) {
    if (gOpenSel < gOpenTop) gOpenTop = gOpenSel;
    if (gOpenSel >= gOpenTop + listRows) gOpenTop = gOpenSel - listRows + 1;
    gOpenTop = std::max<i64>(gOpenTop, 0);
}

// Indices past the entries give blank rows, so the list area is always filled; the selection style
// wins over the directory colour.
static StyledRow listRow(i64 idx, i64 w) {
    if (idx < 0 || idx >= static_cast<i64>(gOpenFiles.size())) return fitted("", w, kBase);
    const std::string& name = gOpenFiles[static_cast<size_t>(idx)];
    if (idx == gOpenSel) return fitted(" > " + name, w, kSelected);
    const bool dir = name == ".." || (!name.empty() && name.back() == '/');
    return fitted("   " + name, w, dir ? kDirectory : kBase);
}

// A pending prompt comes before a message, and a message before the entry count.
static std::string footText(i64 w) {
    if (!gPromptMode.empty()) return promptLine(gPromptLabel, gPromptText, w);
    if (!gMessage.empty()) return fitCells(" " + gMessage, w);
    return qyFit(
        "  " + std::to_string(gOpenFiles.size()) + " entries   ^KD from the editor returns here",
        w);
}

Screen renderOpeningMenu(i64 w, i64 h) {
    // Everything but the seven rows above and the foot goes to the list: h 24 gives 16 rows, never
    // fewer than 1.
    const i64 listRows = h > kListY + 1 ? h - kListY - 1 : 1;
    scrollToSelection(listRows);
    Screen rows;
    rows.reserve(static_cast<size_t>(kListY + listRows + 1));
    rows.push_back(fitted(" Quillory  -  Opening Menu", w, kHeader));
    rows.push_back(fitted("", w, kBase));
    rows.push_back(commandRow(w));
    rows.push_back(
        fitted("  Up/Down select   Enter open   E rename  O copy  Y delete   Esc back to editor", w,
               kDim));
    rows.push_back(fitted("", w, kBase));
    rows.push_back(directoryRow(w));
    rows.push_back(ruleRow(w));
    for (i64 r = 0; r < listRows; ++r) rows.push_back(listRow(gOpenTop + r, w));
    StyledRow foot;
    foot.add(footText(w), kHeader);
    rows.push_back(std::move(foot));
    return rows;
}
