#include "screen/menu_bar.h"

#include <gtest/gtest.h>

#include "input/menus.h"
#include "state/globals.h"

namespace {

class MenuBarTest : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }
};

// The style of the cell at `cell` in a row, counting one cell per character.
Style styleAt(const StyledRow& row, int cell) {
    int x = 0;
    for (const Run& r : row.runs) {
        Style found;
        bool hit = false;
        forEachCell(r.text, [&](std::string_view) {
            if (x == cell) {
                found = r.style;
                hit = true;
            }
            ++x;
        });
        if (hit) return found;
    }
    ADD_FAILURE() << "no cell " << cell;
    return {};
}

const Style kBar = makeStyle("#cfe0ff", "#21305c");
const Style kBarHot = makeStyle("#ffd166", "#21305c", true);
const Style kAct = makeStyle("#10204a", "#ffd166", true);
const Style kBox = makeStyle("#9cc1ff", "#14336e");
const Style kTxt = makeStyle("#e6eeff", "#14336e");
const Style kBoxHot = makeStyle("#ffd166", "#14336e", true);
const Style kSel = makeStyle("#10204a", "#8ad0ff", true);

TEST_F(MenuBarTest, BarFillsWideScreensOnly) {
    EXPECT_EQ(renderMenuBar(50).cellCount(), 59);
    EXPECT_EQ(renderMenuBar(59).cellCount(), 59);
    const StyledRow bar = renderMenuBar(80);
    EXPECT_EQ(bar.cellCount(), 80);
    EXPECT_EQ(bar.plainText().substr(0, 20), " File  Edit  View  I");
    EXPECT_EQ(styleAt(bar, 0), kBar);
    EXPECT_EQ(styleAt(bar, 1), kBarHot);  // F
    EXPECT_EQ(styleAt(bar, 2), kBar);     // i
    EXPECT_EQ(styleAt(bar, 79), kBar);

    gMenuOpen = 1;
    const StyledRow open = renderMenuBar(80);
    for (int x = 7; x < 11; ++x) EXPECT_EQ(styleAt(open, x), kAct) << x;
    EXPECT_EQ(styleAt(open, 1), kBarHot);
}

TEST_F(MenuBarTest, BoxLinesHighlightTheItemLetter) {
    const i64 inner = menuBoxWidth(1);
    const StyledRow top = menuBoxLine(1, 0, inner, 0);
    EXPECT_EQ(top.cellCount(), inner + 4);
    EXPECT_EQ(top.plainText().rfind("╭──", 0), 0u);
    const StyledRow bottom = menuBoxLine(1, 13, inner, 0);
    EXPECT_EQ(bottom.plainText().rfind("╰", 0), 0u);

    // "Mark Block Begin" (item 2 of Edit): the B of Block is the hot letter.
    const StyledRow mark = menuBoxLine(1, 3, inner, 0);
    EXPECT_EQ(mark.cellCount(), inner + 4);
    EXPECT_EQ(mark.plainText().rfind("│ Mark Block Begin", 0), 0u);
    EXPECT_EQ(styleAt(mark, 0), kBox);
    EXPECT_EQ(styleAt(mark, 1), kTxt);
    EXPECT_EQ(styleAt(mark, 7), kBoxHot);
    EXPECT_EQ(styleAt(mark, 2), kTxt);
    EXPECT_EQ(mark.plainText().substr(mark.plainText().size() - 11), "Alt+E B │");

    // "Change Dir" has no V: the V of its shortcut text lights up.
    const StyledRow chdir = menuBoxLine(0, 6, menuBoxWidth(0), 0);
    EXPECT_EQ(styleAt(chdir, 24), kBoxHot);  // border, space, 22 cells of content, the V
    EXPECT_EQ(styleAt(chdir, 2), kTxt);

    // The highlighted item is one run between the borders.
    const StyledRow sel = menuBoxLine(0, 1, menuBoxWidth(0), 0);
    for (int x = 1; x <= menuBoxWidth(0) + 2; ++x) EXPECT_EQ(styleAt(sel, x), kSel) << x;
    EXPECT_EQ(styleAt(sel, static_cast<int>(menuBoxWidth(0)) + 3), kBox);
}

}  // namespace
