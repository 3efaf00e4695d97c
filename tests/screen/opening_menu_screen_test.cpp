// What the opening menu shows: its rows, styles, the list following the selection, and the foot.
#include "screen/opening_menu_screen.h"

#include <gtest/gtest.h>

#include "input/prompt.h"
#include "screen/editor_screen.h"
#include "screen/fit.h"
#include "support/screen_support.h"

namespace {

const Style kBase = makeStyle("#dbe6ff", "#0f2350");
const Style kHeader = makeStyle("#ffffff", "#3b6fe0", true);
const Style kKey = makeStyle("#ffd166", "#0f2350", true);
const Style kDim = makeStyle("#8aa0d8", "#0f2350");
const Style kSelected = makeStyle("#10204a", "#8ad0ff", true);
const Style kDirectory = makeStyle("#9ece6a", "#0f2350");

// Cells are read through at(), so asking past the row's end throws instead of reading out of
// range.
Style styleAt(const StyledRow& row, size_t cell) {
    return cellsOf(row).at(cell).second;
}

class OpeningMenuScreen : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        gMode = "open";
        gOpenDir = "docs";
        gOpenFiles = {"..", "sub/", "a.txt"};
        // Index 2 selects "a.txt", the third of three entries.
        gOpenSel = 2;
    }
};

TEST_F(OpeningMenuScreen, RowsAndStylesAt80x24) {
    const Screen s = qy_Render(80, 24);
    ASSERT_EQ(s.size(), 24u);
    EXPECT_EQ(textOf(s[0]), qyFit(" Quillory  -  Opening Menu", 80));
    EXPECT_EQ(styleAt(s[0], 79), kHeader);
    EXPECT_EQ(textOf(s[1]), std::string(80, ' '));
    EXPECT_EQ(
        textOf(s[2]),
        qyFit("  D Open document   N New document   L Change dir   C Configure   X Exit", 80));
    // These cells hold the letters D, N, L, C and X, which are the keys that act on the menu. The
    // text between them stays in the base style.
    for (size_t keyCell : {2, 20, 37, 52, 66}) EXPECT_EQ(styleAt(s[2], keyCell), kKey) << keyCell;
    EXPECT_EQ(styleAt(s[2], 4), kBase);
    EXPECT_EQ(styleAt(s[2], 79), kBase);
    EXPECT_EQ(
        textOf(s[3]),
        qyFit("  Up/Down select   Enter open   E rename  O copy  Y delete   Esc back to editor",
              80));
    EXPECT_EQ(styleAt(s[3], 2), kDim);
    EXPECT_EQ(textOf(s[5]), qyFit("  Directory: docs", 80));
    // "  Directory: " takes 13 cells, so cell 12 is its trailing space and the directory name
    // starts at cell 13.
    EXPECT_EQ(styleAt(s[5], 12), kBase);
    EXPECT_EQ(styleAt(s[5], 13), kDirectory);
    // Two-space margins on each side of 76 dashes fill the 80 cells.
    EXPECT_EQ(textOf(s[6]), "  " + std::string(76, '-') + "  ");
    EXPECT_EQ(styleAt(s[6], 40), kDim);

    // The list starts on row 7. An unselected entry is indented by three spaces, and the selected
    // one is marked " > ". Directory entries take the directory style from their first letter.
    EXPECT_EQ(textOf(s[7]), qyFit("   ..", 80));
    EXPECT_EQ(styleAt(s[7], 3), kDirectory);
    EXPECT_EQ(textOf(s[8]), qyFit("   sub/", 80));
    EXPECT_EQ(styleAt(s[8], 3), kDirectory);
    EXPECT_EQ(textOf(s[9]), qyFit(" > a.txt", 80));
    EXPECT_EQ(styleAt(s[9], 79), kSelected);
    // Moving the selection and drawing again turns row 9 back into a plain entry. The later checks
    // still read the first screen, s.
    gOpenSel = 0;
    const Screen moved = renderOpeningMenu(80, 24);
    EXPECT_EQ(textOf(moved[9]), qyFit("   a.txt", 80));
    EXPECT_EQ(styleAt(moved[9], 3), kBase);
    EXPECT_EQ(textOf(s[10]), std::string(80, ' '));
    EXPECT_EQ(textOf(s[22]), std::string(80, ' '));

    // The last row counts the entries and uses the header style.
    EXPECT_EQ(textOf(s[23]), qyFit("  3 entries   ^KD from the editor returns here", 80));
    EXPECT_EQ(styleAt(s[23], 0), kHeader);
}

TEST_F(OpeningMenuScreen, FootShowsThePromptOrTheLastMessage) {
    gMessage = "Deleted b.txt";
    EXPECT_EQ(textOf(renderOpeningMenu(40, 12).back()), qyFit(" Deleted b.txt", 40));
    // While a prompt is open, the foot shows its label, the typed text and the cursor in place of
    // gMessage.
    openPrompt("renameto", "Rename to: ");
    gPromptText = "new";
    EXPECT_EQ(textOf(renderOpeningMenu(40, 12).back()), qyFit(" Rename to: new░", 40));
}

TEST_F(OpeningMenuScreen, ListScrollsToTheSelectionAndKeepsOneRowWhenShort) {
    gOpenFiles.clear();
    for (int i = 0; i < 30; ++i) gOpenFiles.push_back("f" + std::to_string(i));
    gOpenSel = 20;
    // At height 24 the list has rows 7 to 22, which is 16 rows. To keep entry 20 on the last row,
    // the top becomes 20 - 15 = 5.
    Screen s = renderOpeningMenu(30, 24);  // 16 list rows
    EXPECT_EQ(gOpenTop, 5);
    EXPECT_EQ(textOf(s[7]), qyFit("   f5", 30));
    EXPECT_EQ(textOf(s[22]), qyFit(" > f20", 30));
    gOpenSel = 2;
    s = renderOpeningMenu(30, 24);
    // A selection above the top pulls the top up to it, so the selection becomes the first list
    // row.
    EXPECT_EQ(gOpenTop, 2);
    EXPECT_EQ(textOf(s[7]), qyFit(" > f2", 30));

    for (i64 h : {8, 5}) {
        gOpenSel = 9;
        s = renderOpeningMenu(30, h);
        // Both heights give 9 rows: 7 fixed rows, one list row and the foot. The screen grows past
        // the requested height rather than dropping the list.
        ASSERT_EQ(s.size(), 9u) << h;
        EXPECT_EQ(gOpenTop, 9);
        EXPECT_EQ(textOf(s[7]), qyFit(" > f9", 30));
        EXPECT_EQ(textOf(s[8]), qyFit("  30 entries   ^KD from the editor returns here", 30));
    }
}

}  // namespace
