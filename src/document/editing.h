// Changes to the document at the cursor: typing, splitting and joining lines, the deletions,
// centring, print controls and tab stops. Each sets gModified, also when it changed nothing.
#pragma once

#include <string_view>

#include "state/globals.h"

// --- Typing ---------------------------------------------------------------------------------
void insertChar(std::string_view ch);
void insertTextAtCursor(std::string_view s);
void splitLine();
void insertBlankLine();
void insertMarker(i64 code);
void toggleInsert();

// --- Deleting -------------------------------------------------------------------------------
void deleteCharLeft();
void deleteCharAt();
void deleteWordRight();
void deleteLine();
void deleteToLineStart();
void deleteToLineEnd();

// --- Layout ---------------------------------------------------------------------------------
void centerLine();

// --- Tab stops (character columns from 0) ---------------------------------------------------
bool isTabStop(CharColumn c);
CharColumn nextTabStop(CharColumn t);
void setTabStop();
void clearTabStop();
