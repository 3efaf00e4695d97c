// The help viewer: a help document shown read-only under a header row, for terminals with no
// desktop to show it in.
#pragma once

#include "platform/styled.h"
#include "state/globals.h"

// The viewer's rows for a content area of w x h; settles gHelpViewTop within the document.
Screen renderHelpView(i64 w, i64 h);
