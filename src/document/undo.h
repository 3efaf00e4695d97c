// Undo and redo over whole-document states. Each key that changed the text becomes one step;
// undo and redo swap whole texts. States are stored as the lines that differ from their
// neighbour state, so a step costs what it changed, not the size of the document.
#pragma once

#include "shell/globals.h"

// Every change to gLines is reported here: lines [first, endAfter) of the document as it is now
// were replaced or inserted at `first` (endAfter == first for a removal); the lines after
// endAfter are the ones that followed the change before it. setDoc reports the whole document.
void noteLinesChanged(i64 first, i64 endAfter);
// One line changed in place.
inline void touchLine(i64 idx) {
    noteLinesChanged(idx, idx + 1);
}

void reconcileUndo();
void syncUndoBaseline();
void doUndo();
void doRedo();

// Depth of the two stacks, for the status of tests and commands.
i64 undoDepth();
i64 redoDepth();
