// The mouse as the shell delivers it: a left press as qy_Click then Form_Mouse("press"), drags as
// motion with the button held, the wheel; on a 78 x 22 content area (text rows 3 to 20).
#include "input/mouse.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document/buffer.h"
#include "files/opening_menu.h"
#include "input/keys.h"
#include "screen/editor_screen.h"
#include "support/document_support.h"
#include "support/fake_clock.h"
#include "support/scratch_dir.h"
#include "support/scratch_home.h"

namespace {

using Lines = std::vector<std::string>;
using Pos = std::pair<i64, i64>;
using namespace std::chrono_literals;

const std::string kHan3 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語, two cells each

class Mouse : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }

    static void frame() { qy_Render(78, 22); }
    // A left press at content cell (x, y), as the shell hands it on.
    static void click(i64 x, i64 y) {
        const bool menuWasOpen = gMenuOpen >= 0;
        qy_Click(x, y);
        if (!menuWasOpen && y >= 3) Form_Mouse("press", "left", x + 1, y + 1);
    }
    static void dragTo(i64 x, i64 y) { Form_Mouse("motion", "left", x + 1, y + 1); }
    static void hoverAt(i64 x, i64 y) { Form_Mouse("motion", "", x + 1, y + 1); }
    static void release() { Form_Mouse("release", "left", 1, 1); }
    static Pos cursor() { return {gRow, gCol}; }
    static Pos blockBegin() { return {gBBRow, gBBCol}; }
    static Pos blockEnd() { return {gBERow, gBECol}; }

    FakeMouseClock clock;
};

TEST_F(Mouse, AClickPutsTheCursorOnTheCharacterDrawnThere) {
    struct Case {
        const char* what;
        std::string mode;
        Lines lines;
        Pos start;
        i64 x, y;
        Pos want;
    } cases[] = {
        {"the character clicked", "hard", {"hello world", "second"}, {0, 0}, 3, 3, {0, 3}},
        {"past the end of the line", "hard", {"hello world", "second"}, {0, 0}, 20, 3, {0, 11}},
        {"below the last line: the last line", "hard", {"hello", "second"}, {0, 0}, 4, 9, {1, 4}},
        {"a wide character's second cell", "hard", {kHan3 + "abc"}, {0, 0}, 3, 3, {0, 3}},
        {"after wide characters", "hard", {kHan3 + "abc"}, {0, 0}, 6, 3, {0, 9}},
        {"a hidden print control takes no cell", "hard", {"a\x02xyz"}, {0, 0}, 1, 3, {0, 2}},
        {"soft: a later visual row", "soft", {"aaaa bbbb cccc", "dd"}, {0, 0}, 2, 4, {0, 12}},
        {"soft: past a row's text stays on that row",
         "soft",
         {"aaaa bbbb cccc"},
         {0, 0},
         15,
         3,
         {0, 9}},
        {"soft: past the last row's text", "soft", {"aaaa bbbb cccc"}, {0, 0}, 15, 4, {0, 14}},
        {"soft: below the visual rows nothing moves",
         "soft",
         {"aaaa", "dd"},
         {1, 1},
         0,
         10,
         {1, 1}},
        {"right edge: a screen further", "off", {std::string(200, 'x')}, {0, 0}, 76, 3, {0, 146}},
        {"left edge of a scrolled view: a screen back",
         "off",
         {std::string(200, 'x')},
         {0, 150},
         1,
         3,
         {0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        gWrapMode = c.mode;
        gRightMargin = 10;
        loadDocument(c.lines, {}, c.start.first, c.start.second);
        frame();
        clock.advance(1s);
        click(c.x, c.y);
        EXPECT_EQ(cursor(), c.want);
        EXPECT_TRUE(gMouseDown);
    }
}

TEST_F(Mouse, ClicksOutsideTheTextOrWhileAskingLeaveTheCursor) {
    loadDocument({"hello", "world"}, {}, 1, 2);
    gBBRow = 0;
    gBERow = 0;
    gBECol = 3;
    frame();
    gPrefix = "K";
    click(1, 3);
    gPrefix.clear();
    gPromptMode = "find";
    click(1, 3);
    gPromptMode.clear();
    click(1, 1);   // status line
    click(1, 21);  // message line: not the editor's press either
    EXPECT_EQ(cursor(), Pos(1, 2));
    EXPECT_EQ(blockEnd(), Pos(0, 3));
    EXPECT_FALSE(gMouseDown);

    gMessage = "old news";
    click(1, 4);
    EXPECT_EQ(cursor(), Pos(1, 1));
    EXPECT_EQ(gMessage, "");
    EXPECT_EQ(gBERow, -1);  // a press outside the block unmarks it
}

TEST_F(Mouse, TwoPressesOnOneCharacterWithin400MsSelectTheWord) {
    struct Case {
        const char* what;
        i64 secondX;
        std::chrono::milliseconds after;
        bool selected;
    } cases[] = {
        {"same character, 399 ms", 8, 399ms, true},
        {"same character, 400 ms", 8, 400ms, false},
        {"another character", 9, 100ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        loadDocument({"hello brave world"});
        frame();
        clock.advance(1s);
        click(8, 3);
        release();
        clock.advance(c.after);
        click(c.secondX, 3);
        if (c.selected) {
            EXPECT_EQ(blockBegin(), Pos(0, 6));
            EXPECT_EQ(blockEnd(), Pos(0, 11));
            EXPECT_EQ(cursor(), Pos(0, 11));
            EXPECT_EQ(gMessage, "Word selected");
            EXPECT_FALSE(gMouseDown);
        } else {
            EXPECT_EQ(gBBRow, -1);
            EXPECT_TRUE(gMouseDown);
        }
    }
    resetGlobals();
    loadDocument({"hello brave world"});
    frame();
    click(5, 3);  // the space between two words
    click(5, 3);
    EXPECT_EQ(gBBRow, -1);
    EXPECT_EQ(gMessage, "");
}

TEST_F(Mouse, DraggingMarksABlockFromThePress) {
    Lines lines;
    for (int i = 0; i < 20; ++i) lines.push_back("line " + std::to_string(i));
    loadDocument(lines);
    frame();
    click(2, 13);  // line 10
    dragTo(4, 8);  // up to line 5
    EXPECT_EQ(blockBegin(), Pos(10, 2));
    EXPECT_EQ(blockEnd(), Pos(5, 4));
    EXPECT_TRUE(gBlockShow);
    dragTo(3, 21);  // the message line
    dragTo(3, 1);   // the status line
    EXPECT_EQ(blockEnd(), Pos(5, 4));
    EXPECT_EQ(cursor(), Pos(5, 4));
    dragTo(1, 15);  // below the anchor
    EXPECT_EQ(blockEnd(), Pos(12, 1));
    release();
    EXPECT_FALSE(gMouseDown);
    dragTo(0, 3);  // no button held: nothing
    EXPECT_EQ(blockEnd(), Pos(12, 1));

    gColumnMode = true;
    click(1, 4);
    dragTo(3, 6);
    EXPECT_TRUE(gColumnMode);
    EXPECT_EQ(blockBegin(), Pos(1, 1));
    EXPECT_EQ(blockEnd(), Pos(3, 3));
}

TEST_F(Mouse, DraggingTheShownBlockMovesIt) {
    struct Case {
        const char* what;
        std::vector<Pos> dragCells;
        Lines want;
        Pos cursor;
    } cases[] = {
        {"released without moving", {}, {"move me", "target:"}, {0, 1}},
        {"released inside the block", {{3, 3}}, {"move me", "target:"}, {0, 3}},
        {"released outside: moved there", {{3, 3}, {10, 4}}, {" me", "target:move"}, {1, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        loadDocument({"move me", "target:"});
        gBBRow = 0;
        gBBCol = 0;
        gBERow = 0;
        gBECol = 4;
        frame();
        click(1, 3);
        EXPECT_TRUE(gDragDrop);
        for (const Pos& cell : c.dragCells) dragTo(cell.first, cell.second);
        release();
        EXPECT_EQ(gLines, c.want);
        EXPECT_EQ(cursor(), c.cursor);
        EXPECT_FALSE(gDragDrop);
        if (c.dragCells.empty()) {
            EXPECT_EQ(blockEnd(), Pos(0, 4));
        }
    }
}

TEST_F(Mouse, TheWheelScrollsWhatIsShown) {
    Lines lines(40, "some words to wrap here");
    struct Case {
        const char* what;
        std::string mode;
        void (*setUp)();
        i64* moved;
        std::vector<i64> afterDownDownUp;
    } cases[] = {
        {"editor lines", "edit", [] {}, &gTop, {1, 2, 1}},
        {"soft-wrap rows", "edit", [] { gWrapMode = "soft"; }, &gTopVis, {1, 2, 1}},
        {"preview", "preview", [] {}, &gPrevTop, {1, 2, 1}},
        {"opening menu, held to the list",
         "open",
         [] {
             gOpenFiles = {"..", "a"};
         },
         &gOpenSel,
         {1, 1, 0}},
        {"not while a prompt is open", "edit", [] { gPromptMode = "find"; }, &gTop, {0, 0, 0}},
        {"not while a menu is open", "edit", [] { gMenuOpen = 1; }, &gTop, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        gRightMargin = 10;
        loadDocument(lines);
        c.setUp();
        frame();
        gMode = c.mode;
        std::vector<i64> got;
        for (const char* dir : {"down", "down", "up"}) {
            Form_Mouse("wheel", dir, 10, 10);
            got.push_back(*c.moved);
        }
        EXPECT_EQ(got, c.afterDownDownUp);
    }
}

// The View menu's title covers columns 13 to 16; its box holds six items on rows 2 to 7, the
// Flag Column item on row 6, and its bottom border is on row 8.
TEST_F(Mouse, MenusOpenAndRunByClickAndHover) {
    loadDocument({"text"});
    frame();
    click(14, 0);
    EXPECT_EQ(gMenuOpen, 2);
    click(5, 0);  // between File and Edit
    EXPECT_EQ(gMenuOpen, -1);

    click(14, 0);
    click(15, 8);  // the bottom border
    EXPECT_EQ(gMenuOpen, -1);
    EXPECT_FALSE(gShowFlags);
    click(14, 0);
    click(15, 6);
    EXPECT_EQ(gMenuOpen, -1);
    EXPECT_TRUE(gShowFlags);
    EXPECT_EQ(gMessage, "Flag column shown (< hard return, + soft/wrap)");
    EXPECT_FALSE(gMouseDown);  // a click on a menu is no press in the text

    hoverAt(2, 0);
    EXPECT_EQ(gMenuOpen, 0);
    hoverAt(3, 3);  // the File box's second item
    EXPECT_EQ(gMenuSel, 1);
    hoverAt(60, 1);  // the status line beside the box
    EXPECT_EQ(gMenuOpen, 0);
    hoverAt(60, 10);  // the text
    EXPECT_EQ(gMenuOpen, -1);
}

// Undo chosen with the mouse alone steps back exactly as by key: one step per edit, also for
// an edit the mouse made. The Edit menu's title is at column 7, Undo its first item (row 2).
TEST_F(Mouse, UndoByMouseStepsBackOneEditWhateverMadeIt) {
    auto undoByMouse = [] {
        frame();
        click(8, 0);
        click(8, 2);
    };
    loadDocument({""});
    for (const char* k : {"a", "b", "c"}) Form_Key(k);
    undoByMouse();
    EXPECT_EQ(gLines, Lines{"ab"});

    loadDocument({"move me", "target:"});
    gBBRow = 0;
    gBBCol = 0;
    gBERow = 0;
    gBECol = 4;
    frame();
    click(1, 3);
    dragTo(3, 3);
    dragTo(10, 4);
    release();
    ASSERT_EQ(gLines, (Lines{" me", "target:move"}));
    undoByMouse();
    EXPECT_EQ(gMessage, "Undid last change");
    EXPECT_EQ(gLines, (Lines{"move me", "target:"}));
}

// The pointer acts only on what is drawn: behind another screen, a dialog, an open prompt or
// the calculator, passing over the menu bar opens nothing, and neither does a click on it.
TEST_F(Mouse, TheMenuBarAnswersOnlyWhileItHasTheKeys) {
    struct Case {
        const char* what;
        void (*setUp)();
    } cases[] = {
        {"opening menu", [] { gMode = "open"; }}, {"preview", [] { gMode = "preview"; }},
        {"dialog", [] { gDialog = "about"; }},    {"prompt", [] { gPromptMode = "find"; }},
        {"calculator", [] { gCalcOpen = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        loadDocument({"text"});
        frame();
        c.setUp();
        hoverAt(2, 0);
        EXPECT_EQ(gMenuOpen, -1);
        if (gMode == "edit" && gDialog.empty()) {
            click(2, 0);
            EXPECT_EQ(gMenuOpen, -1);
        }
    }
}

TEST_F(Mouse, OneClickOnTheOpeningMenuListOpensTheEntry) {
    ScratchHome home;
    ScratchDir dir;
    for (int i = 0; i < 20; ++i) dir.write("f" + std::to_string(10 + i) + ".txt", "");
    gOpenDir = dir.path();
    enterOpeningMenu();
    frame();       // 14 list rows on screen: entries 0 to 13
    click(5, 21);  // the foot shows no entry, though entry 14 exists
    EXPECT_EQ(gMode, "open");
    click(5, 3);  // above the list
    EXPECT_EQ(gMode, "open");
    click(5, 8);
    EXPECT_EQ(gMode, "edit");
    EXPECT_EQ(gFileName, dir.file(gOpenFiles[1]));
}

TEST_F(Mouse, AClickThatAnswersADialogIsNoPressInTheText) {
    loadDocument({"one line"});
    gBBRow = 0;
    gBERow = 0;
    gBECol = 3;
    gDialog = "softwrap";
    frame();
    click(gDlgBtnLo[0], gDlgBtnRow);  // Yes
    EXPECT_EQ(gWrapMode, "soft");
    EXPECT_EQ(gDialog, "");
    EXPECT_EQ(blockEnd(), Pos(0, 3));
    EXPECT_FALSE(gMouseDown);
}

}  // namespace
