/*
 * Checks the exit, about and soft-wrap dialogs cell by cell. The dialog renderers return rows of
 * styled cells and record the button row and each button's cell range in gDlgBtnRow, gDlgBtnLo and
 * gDlgBtnHi, which the tests compare. cellText and cellStyle read single cells, and expectBoxShape
 * checks the row sizes and the borders of the box. SetUp resets globals and names the file
 * untitled.WSu, which the exit dialog shows.
 */
#include "screen/dialogs.h"

#include <gtest/gtest.h>

#include "screen/editor_screen.h"
#include "support/screen_support.h"

namespace {

class DialogsTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        gFileName = "untitled.WSu";
    }
};

// Expected styles: kBg outside the box, kBox inside it, kTtl on the title row, kSel on the
// selected button, kName on the file or program name, kKey on a button's key letter.
const Style kBg = makeStyle("#8aa0d8", "#0f2350");
const Style kBox = makeStyle("#cfe0ff", "#14336e");
const Style kTtl = makeStyle("#ffffff", "#3b6fe0", true);
const Style kSel = makeStyle("#10204a", "#ffd166", true);
const Style kName = makeStyle("#ffffff", "#14336e", true);
const Style kKey = makeStyle("#ffd166", "#14336e", true);

// The cells [from, from + count) of a row as text.
std::string cellText(const StyledRow& row, size_t from, size_t count) {
    const auto cells = cellsOf(row);
    std::string text;
    // Stops at the end of the row, so a range past it gives a shorter string rather than failing.
    for (size_t x = from; x < from + count && x < cells.size(); ++x) text += cells[x].first;
    return text;
}

Style cellStyle(const StyledRow& row, size_t x) {
    const auto cells = cellsOf(row);
    // A column past the row's end yields a default Style, which fails any comparison with a real
    // one.
    return x < cells.size() ? cells[x].second : Style{};
}

// Every row is `w` cells, and a box row has its borders where the box says.
void expectBoxShape(const Screen& rows, i64 w, i64 h, i64 boxX, i64 boxY, i64 inner, i64 boxRows) {
    ASSERT_EQ(static_cast<i64>(rows.size()), h);
    for (i64 y = 0; y < h; ++y) {
        const StyledRow& row = rows[static_cast<size_t>(y)];
        // Every row, inside or outside the box, must span exactly w cells.
        EXPECT_EQ(row.cellCount(), w) << "row " << y;
        const bool inBox = y >= boxY && y < boxY + boxRows;
        if (!inBox) {
            EXPECT_EQ(cellStyle(row, 0), kBg) << "row " << y;
            continue;
        }
        // The cells just left and right of the box show the background, unless the box touches
        // that screen edge.
        if (boxX > 0) {
            EXPECT_EQ(cellStyle(row, static_cast<size_t>(boxX - 1)), kBg) << y;
        }
        if (boxX + inner + 2 < w) {
            EXPECT_EQ(cellStyle(row, static_cast<size_t>(boxX + inner + 2)), kBg) << y;
        }
        // Below the title row, the right border is │ or, on the last row, ╯ at column boxX + inner
        // + 1.
        if (y > boxY) {
            const std::string right = cellText(row, static_cast<size_t>(boxX + inner + 1), 1);
            EXPECT_TRUE(right == "│" || right == "╯") << "row " << y << ": " << right;
        }
    }
}

TEST_F(DialogsTest, ExitDialogGeometryAndButtonsAt78By22AndWider) {
    for (i64 w : {78, 120}) {
        SCOPED_TRACE(w);
        // With an interior of 52 the box is 54 wide, so (78 − 54) / 2 = 12 is its left column at
        // both widths.
        const Screen rows = renderExitDialog(w, w == 78 ? 22 : 40);
        // The box stays centred within the first 78 columns and 22 rows.
        expectBoxShape(rows, w, w == 78 ? 22 : 40, 12, 7, 52, 8);
        EXPECT_EQ(cellText(rows[7], 12, 54), "  Quillory  -  Exit" + std::string(35, ' '));
        EXPECT_EQ(cellStyle(rows[7], 12), kTtl);
        EXPECT_EQ(cellText(rows[8], 12, 54),
                  "│" + std::string(9, ' ') +
                      "This document has unsaved changes:" + std::string(9, ' ') + "│");
        // A 12-character name centred in 52 cells starts at 13 + (52 − 12) / 2 = 33.
        EXPECT_EQ(cellText(rows[9], 33, 12), "untitled.WSu");
        EXPECT_EQ(cellStyle(rows[9], 33), kName);
        EXPECT_EQ(gDlgBtnRow, 13);
        // Buttons span [lo, hi) columns: [21, 27) holds S Save, 6 cells.
        EXPECT_EQ(gDlgBtnLo, (std::vector<i64>{21, 32, 46}));
        EXPECT_EQ(gDlgBtnHi, (std::vector<i64>{27, 41, 56}));
        EXPECT_EQ(cellText(rows[13], 21, 6), "S Save");
        EXPECT_EQ(cellText(rows[13], 32, 9), "A Abandon");
        EXPECT_EQ(cellText(rows[13], 46, 10), "Esc Cancel");
        for (size_t x = 21; x < 27; ++x) EXPECT_EQ(cellStyle(rows[13], x), kSel) << x;
        EXPECT_EQ(cellStyle(rows[13], 32), kKey);
        EXPECT_EQ(cellStyle(rows[13], 33), kBox);
        EXPECT_EQ(cellText(rows[14], 12, 3), "╰──");
    }

    // Selecting the third button moves kSel to Esc Cancel, and the first button's key cell returns
    // to kKey.
    gDialogSel = 2;
    const Screen rows = renderExitDialog(78, 22);
    EXPECT_EQ(cellStyle(rows[13], 21), kKey);
    for (size_t x = 46; x < 56; ++x) EXPECT_EQ(cellStyle(rows[13], x), kSel) << x;
}

TEST_F(DialogsTest, ExitDialogWidensForLongNamesAndCutsLongerOnes) {
    gFileName = std::string(60, 'n');
    Screen rows = renderExitDialog(78, 22);
    // A 60-character name needs a 64-cell interior, so the box moves to (78 − 66) / 2 = 6.
    expectBoxShape(rows, 78, 22, 6, 7, 64, 8);  // an interior of 64 cells on 80 columns
    EXPECT_EQ(cellText(rows[9], 9, 60), gFileName);

    gFileName = std::string(90, 'n');
    rows = renderExitDialog(78, 22);
    // At 90 characters the box fills all 78 columns (interior 76) and the name is cut to 76 cells.
    expectBoxShape(rows, 78, 22, 0, 7, 76, 8);
    EXPECT_EQ(cellText(rows[9], 1, 76), std::string(76, 'n'));

    // Accented names are counted in characters, so the right border keeps its column.
    gFileName = "Lettre à Zoé — brouillon.txt";
    rows = renderExitDialog(78, 22);
    expectBoxShape(rows, 78, 22, 12, 7, 52, 8);
    // 28 characters in 52 cells start at 13 + 12 = 25, the same as if each took one cell.
    EXPECT_EQ(cellText(rows[9], 25, 28), gFileName);
}

TEST_F(DialogsTest, AboutAndSoftWrapBoxes) {
    Screen rows = renderAboutDialog(78, 22);
    expectBoxShape(rows, 78, 22, 12, 4, 52, 13);
    EXPECT_EQ(cellText(rows[4], 12, 54), dlgCenter("About Quillory", 54));
    EXPECT_EQ(cellText(rows[5], 35, 8), "Quillory");
    EXPECT_EQ(cellStyle(rows[5], 35), kName);
    EXPECT_EQ(gDlgBtnRow, 15);
    // The single OK button, 6 cells, is centred at (78 − 6) / 2 = 36.
    EXPECT_EQ(gDlgBtnLo, (std::vector<i64>{36}));
    EXPECT_EQ(gDlgBtnHi, (std::vector<i64>{42}));
    EXPECT_EQ(cellText(rows[15], 36, 6), "[ OK ]");

    rows = renderSoftWrapDialog(78, 22);
    expectBoxShape(rows, 78, 22, 12, 6, 52, 9);
    EXPECT_EQ(cellText(rows[6], 12, 54), dlgCenter("Soft Word Wrap", 54));
    EXPECT_EQ(cellText(rows[7], 13, 52), dlgCenter("Switch to soft word wrap?", 52));
    EXPECT_EQ(gDlgBtnRow, 13);
    EXPECT_EQ(gDlgBtnLo, (std::vector<i64>{31, 42}));
    EXPECT_EQ(gDlgBtnHi, (std::vector<i64>{36, 46}));
    EXPECT_EQ(cellText(rows[13], 31, 15), "Y Yes      N No");
    EXPECT_EQ(cellStyle(rows[13], 42), kKey);
}

TEST_F(DialogsTest, RenderChoosesTheDialogAndCopesWithTinyAreas) {
    const struct {
        const char* dialog;
        const char* shows;
    } cases[] = {{"exit", "Save before leaving Quillory?"},
                 {"about", "Version 0.9.07b"},
                 {"softwrap", "Switch to soft word wrap?"},
                 {"something", "Save before leaving Quillory?"}};
    for (const auto& c : cases) {
        gDialog = c.dialog;
        const Screen rows = qy_Render(78, 22);
        ASSERT_EQ(rows.size(), 22u);
        bool found = false;
        for (const StyledRow& r : rows)
            found = found || textOf(r).find(c.shows) != std::string::npos;
        EXPECT_TRUE(found) << c.dialog;
    }
    // Even at zero width or height, each renderer returns exactly h rows.
    for (i64 w : {0, 1, 3, 20}) {
        for (i64 h : {0, 1, 5}) {
            EXPECT_EQ(static_cast<i64>(renderExitDialog(w, h).size()), h);
            EXPECT_EQ(static_cast<i64>(renderAboutDialog(w, h).size()), h);
            EXPECT_EQ(static_cast<i64>(renderSoftWrapDialog(w, h).size()), h);
        }
    }
}

}  // namespace
