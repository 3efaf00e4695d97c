// Drawing the modal dialogs: the exit question, the About box and the soft-wrap question. Each
// takes the whole content area, with its box centred in the top-left 78 x 22 cells, and records
// where it drew its buttons (gDlgBtnRow, gDlgBtnLo, gDlgBtnHi) so that a click is tested
// against the dialog exactly as the user saw it.
#pragma once

#include <string>

#include "platform/styled.h"
#include "state/globals.h"

Screen renderExitDialog(i64 w, i64 h);
Screen renderAboutDialog(i64 w, i64 h);
Screen renderSoftWrapDialog(i64 w, i64 h);

// `s` centred in `width` cells, or cut to them when it is not shorter. Counted in characters, so
// a file name with accents keeps the box's right border in place.
std::string dlgCenter(const std::string& s, i64 width);
