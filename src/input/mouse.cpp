// Mouse handling. The shell hands a left press inside the content to qy_Click first, then (when
// no menu was open and the press is below the ruler) to Form_Mouse as a press; releases, motion
// and the wheel come to Form_Mouse alone, in window coordinates.
//
// A click is mapped to the character the screen drew in the cell clicked, whatever the widths
// of the characters before it; a press counts as the editor's only after a click that placed the
// cursor in the text, so a click that answers a dialog, opens a file or lands on the message
// line never unmarks the block or starts a drag.
#include "input/mouse.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "document/blocks.h"
#include "document/buffer.h"
#include "document/movement.h"
#include "document/undo.h"
#include "document/vis_rows.h"
#include "files/opening_menu.h"
#include "input/dialog_keys.h"
#include "input/keys.h"
#include "input/menus.h"
#include "input/writing_tools.h"
#include "screen/text_runs.h"

static constexpr auto kDoubleClickTime = std::chrono::milliseconds(400);
// Rows above the opening menu's list.
static constexpr i64 kOpenListY = 7;

static MouseClock mouseClock = nullptr;

void setMouseClock(MouseClock clock) {
    mouseClock = clock;
}

static WallTime clockNow() {
    return mouseClock != nullptr ? mouseClock() : std::chrono::system_clock::now();
}

// The menu bar is drawn and a menu opened from it would get the keys.
static bool menuBarLive() {
    return gMode == "edit" && gDialog.empty() && gPromptMode.empty() && !gCalcOpen;
}

bool inTextArea(i64 y) {
    return y >= 3 && y <= gH - 2;
}

// --- Placing the cursor ---------------------------------------------------------------------

// `pos` moved `chars` characters right (negative: left), held inside the line.
static ByteOffset stepChars(std::string_view line, ByteOffset pos, i64 chars) {
    for (; chars > 0 && pos < byteLen(line); --chars) pos = nextRuneStart(line, pos);
    for (; chars < 0 && pos > 0; ++chars) pos = prevRuneStart(line, pos);
    return pos;
}

// Soft wrap: visual row y - 3 + gTopVis; a click below the last row changes nothing.
static void setCursorOnVisualRow(i64 x, i64 y) {
    const i64 vr = y - 3 + gTopVis;
    if (vr < 0 || vr >= visRowCount()) return;
    const VisRow row = visRowAt(vr);
    const std::string_view line = docLine(row.line);
    ByteOffset pos = std::clamp<i64>(textByteAtCell(y, std::max<i64>(x, 0)), row.start, row.end);
    // A row's end shows on the line's next row; a click past a row's text stays on the row.
    if (!row.last && pos >= row.end) pos = prevRuneStart(line, row.end);
    gRow = row.line;
    gCol = pos;
}

void setCursorFromCanvas(i64 x, i64 y) {
    if (gLines.empty()) return clampCursor();
    if (softWrapOn()) {
        setCursorOnVisualRow(x, y);
        return clampCursor();
    }
    gRow = std::clamp<i64>(y - 3 + gTop, 0, lastRow());
    const std::string_view line = curLine();
    ByteOffset pos =
        std::clamp<i64>(textByteAtCell(gRow - gTop + 3, std::max<i64>(x, 0)), 0, byteLen(line));
    const i64 viewW = std::max<i64>(gW, 8);
    const i64 step = std::max<i64>(1, viewW - 8);
    if (x >= viewW - 3 && pos < byteLen(line))
        pos = stepChars(line, pos, step);
    else if (x <= 1 && gLeft > 0)
        pos = stepChars(line, pos, -step);
    gCol = pos;
    clampCursor();
}

// --- Clicks -----------------------------------------------------------------------------------

// A click on row y of the opening menu: a list row opens its entry at once.
static void openingMenuClick(i64 y) {
    const i64 listRows = std::max<i64>(gH - 8, 1);
    const i64 r = y - kOpenListY;
    if (r < 0 || r >= listRows) return;
    const i64 idx = r + gOpenTop;
    if (idx < 0 || idx >= static_cast<i64>(gOpenFiles.size())) return;
    gOpenSel = idx;
    openSelected();
}

// The item of the open menu's box under content cell (x, y), or -1 (the borders, outside).
static i64 menuItemAt(i64 x, i64 y) {
    const i64 boxX = menuBoxX(gMenuOpen, gW);
    const i64 n = static_cast<i64>(menuItems(gMenuOpen).size());
    if (x < boxX || x >= boxX + menuBoxWidth(gMenuOpen) + 4) return -1;
    return y >= 2 && y <= n + 1 ? y - 2 : -1;
}

void qy_Click(i64 x, i64 y) {
    // A click may run a menu command such as Undo: what earlier events changed is recorded
    // first, so that undo by mouse steps back exactly as undo by key does.
    reconcileUndo();
    gClickInText = false;
    if (!gDialog.empty()) {
        dialogClick(x, y);
    } else if (gMode == "help") {
        return;  // a page to read: nothing on it to click
    } else if (gMode == "open") {
        openingMenuClick(y);
    } else if (y == 0) {
        // The keys belong to an open prompt or the calculator; a menu opened over them would
        // be drawn on top while the keys went on to what lies below it.
        if (!menuBarLive()) return;
        const i64 menu = menuAtX(x);
        gMenuOpen = menu;
        if (menu >= 0) gMenuSel = 0;
    } else if (gMenuOpen >= 0) {
        const i64 item = menuItemAt(x, y);
        if (item < 0) {
            gMenuOpen = -1;
            return;
        }
        const std::vector<std::string> items = menuItems(gMenuOpen);
        doMenuItem(gMenuOpen, itemField(items[static_cast<size_t>(item)], 0), macroToggle);
    } else if (thesClick(x, y)) {
        return;  // the thesaurus list took it
    } else if (gPrefix.empty() && gPromptMode.empty() && inTextArea(y)) {
        setCursorFromCanvas(x, y);
        gMessage.clear();
        gClickInText = true;
    }
}

// --- Press, drag, release ---------------------------------------------------------------------

void handleMousePress() {
    const bool editorTakesIt = gMode == "edit" && gDialog.empty() && gPromptMode.empty() &&
                               gPrefix.empty() && gMenuOpen < 0 && gClickInText;
    gClickInText = false;
    if (!editorTakesIt) {
        gMouseDown = false;
        return;
    }
    const WallTime now = clockNow();
    const bool doubleClick = gLastClickRow == gRow && gLastClickCol == gCol &&
                             now >= gLastClickTime && now - gLastClickTime < kDoubleClickTime;
    gLastClickRow = gRow;
    gLastClickCol = gCol;
    gLastClickTime = now;
    if (doubleClick) {
        selectWordAtCursor();
        gMouseDown = false;
        gMouseMoved = false;
        gDragDrop = false;
        return;
    }
    gMouseDown = true;
    gMouseMoved = false;
    if (gBlockShow && isInBlock(gRow, gCol)) {
        gDragDrop = true;  // the block stays; the release moves it
        return;
    }
    gDragDrop = false;
    gBBRow = -1;
    gBERow = -1;
    gDragAnchorRow = gRow;
    gDragAnchorCol = gCol;
}

void handleMouseDrag(i64 lx, i64 ly) {
    if (!inTextArea(ly)) return;
    gMouseMoved = true;
    setCursorFromCanvas(lx, ly);
    if (gDragDrop) return;
    gBBRow = gDragAnchorRow;
    gBBCol = gDragAnchorCol;
    gBERow = gRow;
    gBECol = gCol;
    gBlockShow = true;
}

void handleMouseRelease() {
    if (!gMouseDown) return;
    gMouseDown = false;
    if (gDragDrop && gMouseMoved && !isInBlock(gRow, gCol)) blockMoveTo(gRow, gCol);
    gDragDrop = false;
    gMouseMoved = false;
}

void selectWordAtCursor() {
    const std::string_view line = curLine();
    const ByteOffset at = std::clamp<i64>(gCol, 0, byteLen(line));
    // The word the character under the pointer belongs to: a space between two words is none.
    if (!isWordCh(runeAt(line, at))) return;
    ByteOffset s = at, e = at;
    while (s > 0 && isWordCh(runeAt(line, prevRuneStart(line, s)))) s = prevRuneStart(line, s);
    while (e < byteLen(line) && isWordCh(runeAt(line, e))) e = nextRuneStart(line, e);
    if (s >= e) return;
    gColumnMode = false;
    gBBRow = gRow;
    gBBCol = s;
    gBERow = gRow;
    gBECol = e;
    gBlockShow = true;
    gCol = e;
    gMessage = "Word selected";
}

// --- Wheel and motion -----------------------------------------------------------------------

static void wheel(i64 dir) {
    if (gMode == "preview") {
        gPrevTop = std::max<i64>(gPrevTop + dir, 0);
    } else if (gMode == "help") {
        gHelpViewTop = std::max<i64>(gHelpViewTop + 3 * dir, 0);
    } else if (gMode == "open") {
        if (!gOpenFiles.empty())
            gOpenSel = std::clamp<i64>(gOpenSel + dir, 0, static_cast<i64>(gOpenFiles.size()) - 1);
    } else if (gMode == "edit" && gPromptMode == "thes") {
        thesWheel(dir);
    } else if (gMode == "edit" && gDialog.empty() && gPromptMode.empty() && gMenuOpen < 0) {
        scrollView(dir);
    }
}

// The pointer over content cell (lx, ly) with no drag going on: titles open their menu, items
// of the open box light up, and leaving the box for the text closes it. Only over the editor's
// own menu bar: behind another screen, a dialog or a box that has the keys, a menu opened by
// the pointer would wait unseen for the first key after it.
static void hover(i64 lx, i64 ly) {
    if (!menuBarLive()) return;
    if (ly == 0) {
        const i64 menu = menuAtX(lx);
        if (menu >= 0) {
            gMenuOpen = menu;
            gMenuSel = 0;
        }
        return;
    }
    if (gMenuOpen < 0) return;
    const i64 item = menuItemAt(lx, ly);
    if (item >= 0)
        gMenuSel = item;
    else if (ly >= 3)
        gMenuOpen = -1;
}

void Form_Mouse(const std::string& kind, const std::string& button, i64 x, i64 y) {
    // Each mouse event closes the undo step of the events before it, as a key does: a block
    // dropped by the mouse is one step, and the click that undoes it finds it recorded.
    reconcileUndo();
    if (kind == "wheel") {
        wheel(button == "up" ? -1 : 1);
    } else if (kind == "press") {
        handleMousePress();
    } else if (kind == "release") {
        handleMouseRelease();
    } else if (kind == "motion") {
        if (button == "left" && gMouseDown)
            handleMouseDrag(x - 1, y - 1);
        else
            hover(x - 1, y - 1);
    }
}
