// The opening menu's screen: the command keys, the listed directory and its entries with the
// selection bar, and a foot that holds the prompt or the last message.
#pragma once

#include "platform/styled.h"
#include "state/globals.h"

// The whole window content while gMode is "open". Scrolls gOpenTop so the selection is shown.
Screen renderOpeningMenu(i64 w, i64 h);
