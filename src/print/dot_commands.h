// Dot commands: the layout settings that lines beginning with a full stop give the document, and
// the two editing commands that put such lines in.
#pragma once

#include <string>

#include "state/globals.h"

// Sets the layout settings from the document's dot lines. Header, footer, top and bottom margin
// and page numbering go back to their defaults when no line sets them; the left and right
// margin, page length, line spacing and page offset keep their value then.
void applyDotCommands();

// A ".pa" line at the cursor (or after its line), then an empty line for the cursor.
void insertPageBreak();
// `content` on the cursor line when that is blank, else on a new line after it; the cursor goes
// to its start and `message` is shown.
void insertDotLine(const std::string& content, const std::string& message);
