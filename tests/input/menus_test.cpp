#include "input/menus.h"

#include <gtest/gtest.h>

#include "shell/globals.h"

namespace {

class MenusTest : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }
};

TEST_F(MenusTest, TitlesAndTheirColumns) {
    const i64 xs[] = {1, 7, 13, 19, 27, 34, 42, 53};
    for (i64 i = 0; i < 8; ++i) EXPECT_EQ(menuTitleX(i), xs[i]) << menuTitle(i);
    struct Case {
        i64 x, menu;
    } hits[] = {{0, -1},  {1, 0},   {4, 0},  {5, -1}, {6, -1},  {7, 1},   {50, 6},
                {51, -1}, {52, -1}, {53, 7}, {56, 7}, {57, -1}, {200, -1}};
    for (const Case& c : hits) EXPECT_EQ(menuAtX(c.x), c.menu) << c.x;
}

TEST_F(MenusTest, AltKeysOpenMenusByInitial) {
    struct Case {
        const char* key;
        i64 menu;
    } cases[] = {{"alt+f", 0}, {"alt+e", 1},   {"alt+v", 2},   {"alt+i", 3}, {"alt+s", 4},
                 {"alt+l", 5}, {"alt+u", 6},   {"alt+h", 7},   {"alt+H", 7}, {"alt+x", -1},
                 {"alt+", -1}, {"alt+fe", -1}, {"ctrl+f", -1}, {"f", -1},    {"alt", -1}};
    for (const Case& c : cases) EXPECT_EQ(altMenuIndex(c.key), c.menu) << c.key;
}

TEST_F(MenusTest, ItemFieldsAndBoxWidth) {
    EXPECT_EQ(itemField("O|Open/Switch|Alt+F O", 0), "O");
    EXPECT_EQ(itemField("O|Open/Switch|Alt+F O", 1), "Open/Switch");
    EXPECT_EQ(itemField("O|Open/Switch|Alt+F O", 2), "Alt+F O");
    EXPECT_EQ(itemField("O|Open", 2), "");
    EXPECT_EQ(menuBoxWidth(0), 23);  // "Exit Quillory" + "Alt+F X" + 3
    EXPECT_EQ(menuItems(0).size(), 8u);
    EXPECT_EQ(menuItems(1).size(), 12u);
    EXPECT_TRUE(menuItems(8).empty());
    EXPECT_EQ(menuBoxWidth(8), 8);
}

}  // namespace
