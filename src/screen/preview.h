// The print preview: the paginated document as paper-coloured rows under a header row.
#pragma once

#include "platform/styled.h"
#include "state/globals.h"

// View > Preview: the preview screen from its first line.
void openPreview();

Screen renderPreview(i64 w, i64 h);
