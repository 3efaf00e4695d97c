// Answering the modal dialogs. A dialog takes every key and click until it closes; the exit
// question ends the program only through Save (after the save worked) or Abandon.
#include "input/dialog_keys.h"

#include "input/save_commands.h"
#include "platform/text.h"
#include "state/requests.h"
#include "wrap/wrap_modes.h"

bool exitDialogOpen() {
    return !gDialog.empty() && gDialog != "about" && gDialog != "softwrap";
}

void openExitDialog() {
    gDialog = "exit";
    gDialogSel = 0;
    gExitDialogShown = false;
}

void requestExit() {
    if (gModified)
        openExitDialog();
    else
        RequestQuit();
}

void dlgSaveExit() {
    gDialog.clear();
    saveDocument(AfterSave::Quit);
}

void dlgAbandon() {
    gDialog.clear();
    RequestQuit();
}

void dlgCancel() {
    gDialog.clear();
    gMessage = "Exit cancelled";
}

void dlgActivate() {
    if (gDialogSel == 0)
        dlgSaveExit();
    else if (gDialogSel == 1)
        dlgAbandon();
    else
        dlgCancel();
}

// --- Soft-wrap question -----------------------------------------------------------------------

// Accepted once, the question is not asked again until the program ends.
static void acceptSoftWrap() {
    gSoftWrapWarned = true;
    gDialog.clear();
    applySoftSwitch();
}

static void declineSoftWrap() {
    gDialog.clear();
    gMessage = "Stayed in " + gWrapMode + " wrap";
}

static void softWrapKey(const std::string& key) {
    const std::string k = utf8Lower(key);
    if (k == "left" || k == "right" || k == "tab" || k == "shift+tab") {
        gDialogSel = (gDialogSel + 1) % 2;
    } else if (k == "y" || (k == "enter" && gDialogSel == 0)) {
        acceptSoftWrap();
    } else if (k == "n" || k == "esc" || k == "enter") {
        declineSoftWrap();
    }
}

// --- Exit question ----------------------------------------------------------------------------

static void exitKey(const std::string& key) {
    const std::string k = utf8Lower(key);
    if (k == "esc" || k == "c") {
        dlgCancel();
    } else if (k == "s" || k == "y") {
        dlgSaveExit();
    } else if (k == "a" || k == "n") {
        dlgAbandon();
    } else if (k == "left" || k == "shift+tab") {
        gDialogSel = (gDialogSel + 2) % 3;
    } else if (k == "right" || k == "tab") {
        gDialogSel = (gDialogSel + 1) % 3;
    } else if (k == "enter") {
        dlgActivate();
    }
}

void handleDialogKey(const std::string& key) {
    if (gDialog == "about")
        gDialog.clear();
    else if (gDialog == "softwrap")
        softWrapKey(key);
    else
        exitKey(key);
}

// The button of the last drawn dialog under column x of its button row, or -1.
static i64 buttonAt(i64 x) {
    for (size_t i = 0; i < gDlgBtnLo.size() && i < gDlgBtnHi.size(); ++i) {
        if (gDlgBtnLo[i] <= x && x < gDlgBtnHi[i]) return static_cast<i64>(i);
    }
    return -1;
}

void dialogClick(i64 x, i64 y) {
    if (gDialog == "about") {
        gDialog.clear();
        return;
    }
    if (y != gDlgBtnRow) return;
    const i64 button = buttonAt(x);
    if (button < 0) return;
    if (gDialog == "softwrap") {
        if (button == 0)
            acceptSoftWrap();
        else
            declineSoftWrap();
        return;
    }
    gDialogSel = button;
    dlgActivate();
}
