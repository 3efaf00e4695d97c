// What the configuration screen shows: its rows, widths and styles.
#include "screen/config_screen.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "input/keys.h"
#include "screen/editor_screen.h"
#include "screen/fit.h"
#include "support/screen_support.h"

namespace {

TEST(ConfigScreen, Layout) {
    resetGlobals();
    enterConfig();
    gDictPath = std::string(60, 'd');
    // A 15-row request still yields 18 rows.
    Screen s = qy_Render(40, 15);
    ASSERT_EQ(s.size(), 18u);
    EXPECT_EQ(textOf(s[0]), " Quillory  -  Configuration (WSCHANGE)  ");
    EXPECT_EQ(textOf(s[2]), "  A   Word wrap .............. HARD     ");
    // The dictionary row runs past the 40 columns instead of being cut.
    EXPECT_EQ(textOf(s[12]), "  K   Dictionary ............. " + gDictPath);
    EXPECT_EQ(textOf(s[14]), qyFit("  M   Print command .......... ", 40));
    EXPECT_EQ(textOf(s[16]), qyFit("  Press a letter to change a setting.", 40));
    EXPECT_EQ(textOf(s[17]), qyFit("  S Save & exit    Esc Use without saving    Q Abandon", 40));
    const auto cells = cellsOf(s[2]);
    EXPECT_EQ(cells[30].second, makeStyle("#dbe6ff", "#0f2350"));
    EXPECT_EQ(cells[31].second, makeStyle("#9ece6a", "#0f2350", true));
    // The row's first and last cells share the background style.
    EXPECT_EQ(cells[0].second, cells[39].second);
    EXPECT_EQ(cellsOf(s[0])[0].second, makeStyle("#ffffff", "#3b6fe0", true));

    // At 30 columns the title is cut at the right edge.
    EXPECT_EQ(textOf(qy_Render(30, 24)[0]), " Quillory  -  Configuration (W");

    // D then 7 opens the right margin prompt on the last row, with the typed value and a ░ cursor.
    Form_Key("d");
    Form_Key("7");
    s = qy_Render(80, 24);
    ASSERT_EQ(s.size(), 24u);
    EXPECT_EQ(textOf(s[23]), qyFit(" Right margin: 7░", 80));
    // A long label row is never cut.
    EXPECT_EQ(textOf(cfgRow("X", std::string(40, 'l'), "v", 10)),
              "  X   " + std::string(40, 'l') + " . v");
}

}  // namespace
