#include "support/document_support.h"

#include "document/buffer.h"
#include "document/undo.h"

void loadDocument(std::vector<std::string> lines, HardFlags hard, i64 row, i64 col) {
    if (hard.empty()) hard.assign(lines.size(), true);
    gLines = std::move(lines);
    gHard = std::move(hard);
    gRow = row;
    gCol = col;
    // A wholesale replacement, reported so that the undo baseline follows it.
    noteLinesChanged(0, static_cast<i64>(gLines.size()));
    syncUndoBaseline();
}
