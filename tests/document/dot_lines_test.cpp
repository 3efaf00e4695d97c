/*
 * Checks the index of dot-command rows, gDotRows, which the editor keeps current from the change
 * reports of its commands. scanDotRows recomputes the rows from gLines with isDotCmd and serves as
 * the reference. A random run drives real keys, paste, undo and redo and compares the index after
 * every step. Two more tests check that gDotVersion moves only when a dot line changes, and that
 * dotLineRows still returns the right rows after a change nobody reported.
 */
#include "document/dot_lines.h"

#include <gtest/gtest.h>

#include <random>

#include "document/blocks.h"
#include "document/buffer.h"
#include "document/clipboard.h"
#include "document/undo.h"
#include "input/keys.h"
#include "support/document_support.h"

namespace {

// Reference result: the index of every line that isDotCmd accepts, in ascending order.
std::vector<i64> scanDotRows() {
    std::vector<i64> rows;
    for (size_t i = 0; i < gLines.size(); ++i)
        if (isDotCmd(gLines[i])) rows.push_back(static_cast<i64>(i));
    return rows;
}

// Random edits through the real commands (typing, line splits and joins, deletions, blocks,
// paste, undo and redo): after each, the index must equal a fresh scan without having fallen
// back to one, so the reports alone kept it right.
TEST(DotLines, FollowEveryEditWithoutRescanning) {
    resetGlobals();
    loadDocument({".he x", "a", ".pa", "b", "", ".fn c"});
    ASSERT_EQ(dotLineRows(), (std::vector<i64>{0, 2, 5}));
    const char* const keys[] = {".",      "a",      " ",  "enter",  "backspace", "delete",
                                "ctrl+y", "ctrl+n", "up", "down",   "home",      "end",
                                "right",  "ctrl+q", "r",  "ctrl+k", "b",         "k",
                                "c",      "v",      "y",  "ctrl+b"};
    std::mt19937 rng(7);
    for (int step = 0; step < 3000; ++step) {
        // The range has three values beyond the key list, standing for undo, redo and a paste of
        // text that holds two dot lines.
        const int pick = static_cast<int>(rng() % (std::size(keys) + 3));
        if (pick == std::size(keys)) {
            // The pending changes are folded into the undo history before stepping through it.
            reconcileUndo();
            doUndo();
        } else if (pick == std::size(keys) + 1) {
            reconcileUndo();
            doRedo();
        } else if (pick == std::size(keys) + 2) {
            Form_Paste(".x\nline\n.y");
        } else {
            Form_Key(keys[pick]);
        }
        // The index must also record the current line count, besides listing the same rows as the
        // scan.
        ASSERT_EQ(gDotRowsLineCount, static_cast<i64>(gLines.size())) << "step " << step;
        ASSERT_EQ(gDotRows, scanDotRows()) << "step " << step;
    }
}

TEST(DotLines, VersionMovesOnlyWhenADotLineChanges) {
    resetGlobals();
    // The cursor starts at the end of "text", so the keys edit only plain lines and the line added
    // between them.
    loadDocument({".rm 40", "text"}, {}, 1, 4);
    dotLineRows();
    const i64 before = gDotVersion;
    for (const char* k : {"a", "enter", "b", "backspace", "up"}) Form_Key(k);
    EXPECT_EQ(gDotVersion, before);
    // Column 6 is the end of ".rm 40", so typing "5" changes a dot line.
    gRow = 0;
    gCol = 6;
    Form_Key("5");
    EXPECT_GT(gDotVersion, before);
}

TEST(DotLines, ChangeMadeWithoutAReportFallsBackToAScan) {
    resetGlobals();
    loadDocument({"a", "b"});
    EXPECT_TRUE(dotLineRows().empty());
    // Pushing onto gLines directly bypasses every report. dotLineRows must still find the new dot
    // line at row 2.
    gLines.push_back(".pa");  // no report
    EXPECT_EQ(dotLineRows(), std::vector<i64>{2});
}

}  // namespace
