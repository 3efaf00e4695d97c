// The keys and clicks of the modal dialogs (the exit question, the About box, the soft-wrap
// question), and the ways out of the program that pass through the exit question.
#pragma once

#include <string>

#include "state/globals.h"

// True while the exit question is open: any open dialog that is not the About box or the
// soft-wrap question counts as it.
bool exitDialogOpen();

// Opens the exit question with Save highlighted. It has not reached the screen yet, so a quit
// request from outside is not yet taken as the answer.
void openExitDialog();

// Quits, or asks first when the document holds unsaved changes.
void requestExit();

void handleDialogKey(const std::string& key);
// A click at content coordinates while a dialog is open; only the buttons as last drawn answer.
void dialogClick(i64 x, i64 y);

// The exit question's highlighted button.
void dlgActivate();
// Saves, then quits only when the save succeeded; a failed save leaves its message showing.
void dlgSaveExit();
void dlgAbandon();
void dlgCancel();
