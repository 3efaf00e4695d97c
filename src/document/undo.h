// Undo and redo over whole-document states. Each key that changed the text becomes one step;
// undo and redo swap whole texts. States are stored as the lines that differ from their
// neighbour state, so a step costs what it changed, not the size of the document. The texts
// hold no hard-return flags: a step keeps the flag of every line it does not rewrite.
#pragma once

#include <string>
#include <vector>

#include "platform/measures.h"

// A whole text stored as its difference from a neighbouring text: that text with lines
// [lo, lo + refCount) replaced by `lines`. The undo and redo stacks (gUndoDoc, gRedoDoc) chain
// these so each entry costs the lines it changed; the top of each stack is relative to the
// baseline gLastDoc, every other entry to the entry above it.
struct LineDelta {
    i64 lo = 0;
    i64 refCount = 0;
    std::vector<std::string> lines;
    // Stored entries that change one line keep only the bytes that differ: line `lo` of the
    // neighbouring text with bytes [byteLo, byteLo + byteLen) replaced by `bytes`. A long line
    // edited a character at a time then costs a few bytes per step, not the line each time.
    bool inLine = false;
    ByteOffset byteLo = 0;
    i64 byteLen = 0;
    std::string bytes;
};

// Compares the text with the baseline at the start of a key: a difference becomes one undo step.
void reconcileUndo();
// Makes the present text the baseline without recording a step (after loading a document).
void syncUndoBaseline();
void doUndo();
void doRedo();

// Depth of the two stacks, for the status of tests and commands.
i64 undoDepth();
i64 redoDepth();
