// Key dispatch. Every key counts as consumed, so the shell applies no default handling of its
// own: "ctrl+c" and "esc" are editor keys like the others.
#include "input/keys.h"

#include <algorithm>
#include <string_view>

#include "document/buffer.h"
#include "document/column_cache.h"
#include "document/clipboard.h"
#include "document/editing.h"
#include "document/find.h"
#include "document/movement.h"
#include "document/undo.h"
#include "input/config_keys.h"
#include "input/dialog_keys.h"
#include "input/key_names.h"
#include "input/macro_record.h"
#include "input/menus.h"
#include "input/opening_keys.h"
#include "input/prefix_commands.h"
#include "input/prompt.h"
#include "input/prompt_modes.h"
#include "input/writing_tools.h"
#include "state/globals.h"
#include "state/requests.h"
#include "tools/calculator.h"
#include "tools/downloads.h"
#include "tools/utilities.h"
#include "wrap/hard_wrap.h"

// --- Macros -----------------------------------------------------------------------------------

void macroPlay() {
    gMacroPlaying = true;
    // A copy: keys played back may not change the macro under our feet.
    const std::vector<std::string> keys = gMacroKeys;
    for (const std::string& k : keys) Form_Key(k);
    gMacroPlaying = false;
    gMessage = "Macro played (";
    gMessage += std::to_string(keys.size());
    gMessage += " keys)";
}

void macroToggle() {
    // A macro that reaches its own command while playing would start itself again without end.
    if (gMacroPlaying) return;
    if (gMacroRecording) {
        stopMacroRecording();
        return;
    }
    if (!gMacroKeys.empty()) {
        macroPlay();
        return;
    }
    startMacroRecording();
}

// --- Dispatch steps ---------------------------------------------------------------------------

static void previewKey(const std::string& key) {
    if (key == "up" || key == "ctrl+e") {
        gPrevTop -= 1;
    } else if (key == "down" || key == "ctrl+x") {
        gPrevTop += 1;
    } else if (key == "pgup" || key == "ctrl+r") {
        gPrevTop -= gH - 2;
    } else if (key == "pgdown" || key == "ctrl+c") {
        gPrevTop += gH - 2;
    } else {
        gMode = "edit";
        gMessage = "Left preview";
    }
    if (gPrevTop < 0) gPrevTop = 0;
}

// The help viewer reads; it has no cursor, so every move scrolls, and only its own keys count.
static void helpViewKey(const std::string& key) {
    // Far past any document's end: the viewer stops at its last page.
    constexpr i64 kMaxLine = i64{1} << 40;
    const i64 page = std::max<i64>(gH - 2, 1);
    if (gHelpViewQuick) {
        gHelpViewQuick = false;
        if (key == "r" || key == "R" || key == "ctrl+r") gHelpViewTop = 0;
        if (key == "c" || key == "C" || key == "ctrl+c") gHelpViewTop = kMaxLine;
        return;
    }
    if (key == "up" || key == "ctrl+e" || key == "ctrl+w") {
        gHelpViewTop -= 1;
    } else if (key == "down" || key == "ctrl+x" || key == "ctrl+z" || key == "enter") {
        gHelpViewTop += 1;
    } else if (key == "pgup" || key == "ctrl+r") {
        gHelpViewTop -= page;
    } else if (key == "pgdown" || key == "space") {
        gHelpViewTop += page;
    } else if (key == "home") {
        gHelpViewTop = 0;
    } else if (key == "end") {
        gHelpViewTop = kMaxLine;
    } else if (key == "ctrl+q") {
        gHelpViewQuick = true;
    } else if (key == "esc" || key == "ctrl+c" || key == "q" || key == "Q") {
        gMode = gHelpViewBack.empty() ? "edit" : gHelpViewBack;
        gHelpViewLines.clear();
        return;
    }
    // The bottom end is settled when the viewer is drawn, which knows the rows it has.
    gHelpViewTop = std::clamp<i64>(gHelpViewTop, 0, kMaxLine);
}

static void prefixKey(const std::string& key) {
    if (gPrefix == "K")
        handlePrefixK(key);
    else if (gPrefix == "Q")
        handlePrefixQ(key);
    else if (gPrefix == "O")
        handlePrefixO(key);
    else if (gPrefix == "P")
        handlePrefixP(key);
    else
        gPrefix.clear();
}

static void tabKey() {
    const i64 t = cursorCharColumn();
    const i64 target = nextTabStop(t);
    for (i64 k = t; k < target; ++k) insertChar(" ");
}

static void typeText(const std::string& text) {
    insertChar(text);
    wrapInsertIfNeeded();
}

using KeyAction = void (*)();

struct SingleKey {
    std::string_view key;
    KeyAction action;
};

// The prefixes are set with assign: g++ 12 at -O3 warns falsely (-Wrestrict) on = "K".
static const SingleKey kSingleKeys[] = {
    {"ctrl+k", [] { gPrefix.assign(1, 'K'); }},
    {"ctrl+q", [] { gPrefix.assign(1, 'Q'); }},
    {"ctrl+o", [] { gPrefix.assign(1, 'O'); }},
    {"ctrl+p", [] { gPrefix.assign(1, 'P'); }},
    {"ctrl+j", [] { gPrefix.assign(1, 'J'); }},
    {"ctrl+w", [] { scrollView(-1); }},
    {"ctrl+z", [] { scrollView(1); }},
    {"ctrl+e", moveUp},
    {"up", moveUp},
    {"ctrl+x", moveDown},
    {"down", moveDown},
    {"ctrl+s", moveLeft},
    {"left", moveLeft},
    {"ctrl+d", moveRight},
    {"right", moveRight},
    {"ctrl+a", wordLeft},
    {"ctrl+f", wordRight},
    {"ctrl+r", pageUp},
    {"pgup", pageUp},
    {"ctrl+c", pageDown},
    {"pgdown", pageDown},
    {"home", homeKey},
    {"end", endKey},
    {"ctrl+g", deleteCharAt},
    {"delete", deleteCharAt},
    {"backspace", deleteCharLeft},
    {"ctrl+h", deleteCharLeft},
    {"ctrl+t", deleteWordRight},
    {"ctrl+y", deleteLine},
    {"ctrl+n", insertBlankLine},
    {"ctrl+v", toggleInsert},
    {"insert", toggleInsert},
    {"ctrl+l", doFindNext},
    {"ctrl+b", reformatParagraph},
    {"enter", splitLine},
    {"tab", tabKey},
    {"ctrl+i", tabKey},
    {"esc", [] { gMessage.clear(); }},
    {"space", [] { typeText(" "); }},
};

static void singleKey(const std::string& key) {
    for (const SingleKey& k : kSingleKeys) {
        if (k.key == key) {
            k.action();
            return;
        }
    }
    if (isTextKey(key)) typeText(key);
}

// The clipboard keys work even while a prefix is pending, and leave it pending.
static bool clipboardKey(const std::string& key) {
    if (key == "ctrl+shift+c")
        clipCopy();
    else if (key == "ctrl+shift+x")
        clipCut();
    else if (key == "ctrl+shift+v")
        clipPaste();
    else
        return false;
    return true;
}

void Form_Key(const std::string& key) {
    ConsumeKey();
    // While a command runs the editor only draws and keys are dropped, not kept for later, so
    // that nothing typed blind lands in the text once it ends; Esc stops the command.
    if (runCommandActive()) {
        if (key == "esc") stopRunCommand();
        return;
    }
    reconcileUndo();
    if (gMacroRecording && !gMacroPlaying) gMacroKeys.push_back(key);
    gMessage.clear();

    // Esc belongs to a download under way before anything else; every other key works as ever.
    if (key == "esc" && downloadRunning()) {
        cancelDownload();
        return;
    }
    if (!gDialog.empty()) {
        handleDialogKey(key);
        return;
    }
    if (gAutoScroll.load() != 0) {
        stopAutoScroll();
        gMessage = "Scroll stopped";
        return;
    }
    if (gMode == "preview") {
        previewKey(key);
        return;
    }
    if (gMode == "help") {
        helpViewKey(key);
        return;
    }
    if (gCalcOpen) {
        handleCalcWidget(key);
        return;
    }
    if (!gPromptMode.empty()) {
        handlePrompt(key);
        return;
    }
    if (gRepeatNext >= 1) {
        const i64 n = gRepeatNext;
        gRepeatNext = 0;
        for (i64 k = 0; k < n; ++k) Form_Key(key);
        return;
    }
    if (gMode == "open") {
        handleOpenKey(key);
        return;
    }
    if (gMode == "config") {
        handleConfigKey(key);
        return;
    }
    if (gMenuOpen >= 0) {
        handleMenuKey(key, macroToggle);
        return;
    }
    if (const i64 menu = altMenuIndex(key); menu >= 0) {
        gMenuOpen = menu;
        gMenuSel = 0;
        return;
    }
    if (clipboardKey(key)) return;
    if (gPrefix.size() == 1) {
        if (gPrefix == "J") {
            gPrefix.clear();
        } else if (key == "esc") {
            gPrefix.clear();
        } else {
            prefixKey(key);
        }
        return;
    }
    singleKey(key);
}

// The characters the calculator's input takes; the rest of a paste is left out, as typing them
// there would be.
static bool calcAccepts(char c) {
    return c != '\0' && std::string_view("0123456789+-*/().% ").find(c) != std::string_view::npos;
}

void Form_Paste(const std::string& txt) {
    // A paste is an edit of its own: what the events before it changed is one step, the paste
    // the next, whichever way undo is reached afterwards.
    if (runCommandActive()) return;  // dropped, as keys are while a command runs
    reconcileUndo();
    // The paste goes where the keys go: a dialog, the preview or an open menu has them, and the
    // text would otherwise change the document unseen behind it.
    if (!gDialog.empty()) return;
    if (gCalcOpen) {
        for (char c : txt)
            if (calcAccepts(c)) calcType(c);
        return;
    }
    if (!gPromptMode.empty()) {
        promptPaste(txt);
        return;
    }
    if (gMode != "edit" || gMenuOpen >= 0) return;
    if (txt.empty()) {
        toggleInsert();
        return;
    }
    pasteString(txt);
}
