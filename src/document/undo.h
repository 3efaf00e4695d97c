// Undo and redo over whole-document states. Each key that changed the text becomes one step;
// undo and redo swap whole texts. States are stored as the lines (or, within one line, the bytes)
// in which they differ from their neighbour state, so a step costs what it changed, not the size
// of the document. The texts hold no hard-return flags: a step keeps the flag of every line it
// does not rewrite.
#pragma once

#include "platform/measures.h"

// Compares the text with the baseline at the start of a key: a difference becomes one undo step.
void reconcileUndo();
// Makes the present text the baseline without recording a step (after loading a document).
void syncUndoBaseline();
// Empties both stacks and makes the present text the baseline: for a text that replaced the
// document (opened, imported, new), whose steps would otherwise bring back the one before.
void clearUndoHistory();
void doUndo();
void doRedo();

// Depth of the two stacks, for the status of tests and commands.
i64 undoDepth();
i64 redoDepth();
