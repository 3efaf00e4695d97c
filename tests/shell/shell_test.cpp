#include "shell/shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/buffer.h"
#include "input/keys.h"
#include "screen/editor_screen.h"
#include "state/requests.h"
#include "support/event_support.h"
#include "support/no_desktop.h"
#include "support/scratch_dir.h"

namespace {

std::vector<std::string> gCalls;

void recKey(const std::string& k) {
    gCalls.push_back("key " + k + (keyConsumed ? " consumed" : ""));
    ConsumeKey();
}
void recMouse(const std::string& kind, const std::string& button, i64 x, i64 y) {
    gCalls.push_back("mouse " + kind + " " + button + " " + std::to_string(x) + "," +
                     std::to_string(y));
}
void recClick(i64 x, i64 y) {
    gCalls.push_back("click " + std::to_string(x) + "," + std::to_string(y));
}
void recPaste(const std::string& t) {
    gCalls.push_back("paste " + t);
}

class ShellTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetShell();
        setDoc("");
        gHandlers = {recKey, recMouse, recClick, recPaste};
        gCalls.clear();
        gModel.Width = 80;
        gModel.Height = 24;
        formSize(gModel);
    }
    void TearDown() override { resetShell(); }
};

// The frame is the terminal's size; before the terminal has told it, 80 x 24.
TEST(ShellFrame, FormSizeIsTheTerminalsSize) {
    struct Case {
        i64 w, h;
        bool minimized;
        i64 fw, fh;
    } cases[] = {{0, 0, false, 80, 24},  {50, 15, false, 50, 15},   {40, 12, false, 40, 12},
                 {20, 7, false, 20, 7},  {132, 43, false, 132, 43}, {59, 30, false, 59, 30},
                 {100, 30, true, 100, 1}};
    for (const Case& c : cases) {
        Model m;
        m.Width = c.w;
        m.Height = c.h;
        m.minimized = c.minimized;
        formSize(m);
        EXPECT_EQ(m.formW, c.fw) << c.w << "x" << c.h;
        EXPECT_EQ(m.formH, c.fh) << c.w << "x" << c.h;
    }
    Model start = initialModel();
    EXPECT_EQ(start.Hover, -1);
    EXPECT_EQ(start.HoverTab, -1);
    EXPECT_EQ(start.formW, 80);
    EXPECT_EQ(start.formH, 24);
}

TEST(ShellFrame, FormBoxRows) {
    const std::string box = formBox(20, 4, "─", "│", "╭", "╮", "╰", "╯", "Quillory", "✕ ");
    Screen rows = plainRows(box);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].plainText(), "╭ Quillory ──────✕ ╮");
    EXPECT_EQ(rows[1].plainText(), "│                  │");
    EXPECT_EQ(rows[3].plainText(), "╰──────────────────╯");
    for (const StyledRow& r : rows) EXPECT_EQ(r.cellCount(), 20);

    // The caption and glyphs do not fit: no filler, nothing negative repeated.
    EXPECT_EQ(formBox(6, 1, "-", "|", "+", "+", "+", "+", "Quillory", "x "), "+ Quillory x +");
    EXPECT_EQ(formBox(0, 2, "-", "|", "+", "+", "+", "+", "", ""), "++\n++");
    EXPECT_EQ(blankCanvas(3, 2), "   \n   ");
}

TEST(ShellFrame, RequestedSizeWritesTerminalResizeRequests) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"quillory", "--size", "100,30"}, "\x1b[8;30;100t"},
        {{"quillory", "--size", " 100 , 30 "}, "\x1b[8;30;100t"},
        {{"quillory", "--size", "wide,tall"}, "\x1b[8;tall;widet"},
        {{"quillory", "--size", "100x30"}, ""},
        {{"quillory", "--size", "1,2,3"}, ""},
        {{"quillory", "--size"}, ""},
        {{"quillory", "--SIZE", "100,30"}, ""},
        {{"--size", "1,2"}, ""},  // the program name is never an option
        {{"quillory", "--size", "1,2", "doc.txt", "--size", "3,4"}, "\x1b[8;2;1t\x1b[8;4;3t"},
    };
    for (const Case& c : cases) {
        std::string out;
        applyRequestedSize(c.args, out);
        EXPECT_EQ(out, c.out) << c.args.back();
    }
}

TEST_F(ShellTest, ClicksReachHandlersByPosition) {
    struct Case {
        int x, y;
        std::string button;
        i64 menuOpen;
        std::vector<std::string> calls;
    } cases[] = {
        {1, 1, "left", -1, {"mouse click left 1,1", "click 0,0"}},
        {1, 4, "left", -1, {"mouse click left 1,4", "click 0,3", "mouse press left 1,4"}},
        {1, 4, "left", 2, {"mouse click left 1,4", "click 0,3"}},
        {10, 10, "right", -1, {"mouse click right 10,10"}},
        {10, 10, "middle", -1, {"mouse click left 10,10"}},
        {0, 5, "left", -1, {"mouse click left 0,5"}},    // the frame's left border
        {79, 5, "left", -1, {"mouse click left 79,5"}},  // the right border
        {5, 23, "left", -1, {"mouse click left 5,23"}},  // the bottom border
        {76, 0, "left", -1, {"mouse click left 76,0"}},  // beside the close glyph
        {79, 0, "left", -1, {"mouse click left 79,0"}},
    };
    for (const Case& c : cases) {
        gCalls.clear();
        gMenuOpen = c.menuOpen;
        EXPECT_EQ(Update(gModel, makeEvent(Event::Kind::Click, c.x, c.y, c.button)), Command::None);
        EXPECT_EQ(gCalls, c.calls) << c.x << "," << c.y << " " << c.button;
        EXPECT_FALSE(quitRequested);
    }
}

TEST_F(ShellTest, CloseGlyphQuitsOrAsksWhenModified) {
    for (int x : {77, 78}) {
        quitRequested = false;
        gModified = false;
        EXPECT_EQ(Update(gModel, makeEvent(Event::Kind::Click, x, 0, "left")), Command::Quit);

        quitRequested = false;
        gModified = true;
        gDialog.clear();
        EXPECT_EQ(Update(gModel, makeEvent(Event::Kind::Click, x, 0, "left")), Command::None);
        EXPECT_EQ(gDialog, "exit");
        EXPECT_EQ(gDialogSel, 0);
    }
    gModified = false;
    gDialog.clear();
    EXPECT_EQ(Update(gModel, makeEvent(Event::Kind::Click, 78, 0, "right")), Command::None);
}

TEST_F(ShellTest, MotionWheelReleaseAndPaste) {
    Update(gModel, makeEvent(Event::Kind::Motion, 5, 5, "left"));
    EXPECT_EQ(gModel.Hover, 0);
    Update(gModel, makeEvent(Event::Kind::Motion, 0, 5, "right"));
    EXPECT_EQ(gModel.Hover, -1);
    Update(gModel, makeEvent(Event::Kind::Motion, 79, 23, ""));
    Update(gModel, makeEvent(Event::Kind::Wheel, 3, 4, "down"));
    Update(gModel, makeEvent(Event::Kind::Wheel, 3, 4, "left"));
    Update(gModel, makeEvent(Event::Kind::Release, 3, 4, "right"));
    Update(gModel, makeEvent(Event::Kind::Paste, 0, 0, "", "a\r\nb"));
    const std::vector<std::string> want = {"mouse motion left 5,5", "mouse motion  0,5",
                                           "mouse motion  79,23",   "mouse wheel down 3,4",
                                           "mouse wheel up 3,4",    "mouse release left 3,4",
                                           "paste a\r\nb"};
    EXPECT_EQ(gCalls, want);
    EXPECT_EQ(gModel.HoverTab, -1);
}

TEST_F(ShellTest, KeysAreHandedOverWithConsumedFlagCleared) {
    keyConsumed = true;
    EXPECT_EQ(Update(gModel, makeEvent(Event::Kind::Key, 0, 0, "", "ctrl+c")), Command::None);
    EXPECT_EQ(Update(gModel, makeEvent(Event::Kind::Key, 0, 0, "", "esc")), Command::None);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"key ctrl+c", "key esc"}));

    gHandlers.key = [](const std::string&) { RequestQuit(); };
    EXPECT_EQ(Update(gModel, makeEvent(Event::Kind::Key, 0, 0, "", "x")), Command::Quit);
}

TEST_F(ShellTest, RealKeyHandlerNeverEndsTheProgram) {
    resetShell();
    setDoc("");
    for (const char* k : {"ctrl+c", "esc", "tab", "shift+tab", "ctrl+q"}) {
        EXPECT_EQ(Update(gModel, makeEvent(Event::Kind::Key, 0, 0, "", k)), Command::None) << k;
        EXPECT_TRUE(keyConsumed) << k;
    }
}

TEST_F(ShellTest, ResizeSetsSizesAndShowsPopupOnlyForANewSize) {
    // The first report is the size the editor starts in: no popup.
    gModel = initialModel();
    EXPECT_EQ(Update(gModel, makeEvent(Event::Kind::Resize, 120, 40)), Command::None);
    EXPECT_FALSE(gResizeShow.load());
    EXPECT_TRUE(startedTimers().empty());

    EXPECT_EQ(Update(gModel, makeEvent(Event::Kind::Resize, 50, 15)), Command::None);
    EXPECT_EQ(gModel.Width, 50);
    EXPECT_EQ(gModel.formW, 50);
    EXPECT_EQ(gModel.formH, 15);
    EXPECT_TRUE(gResizeShow.load());
    EXPECT_EQ(gResizeGen.load(), 1);
    EXPECT_EQ(startedTimers().size(), 1u);  // the popup's timer

    // The same size again changes nothing the user could see.
    EXPECT_EQ(Update(gModel, makeEvent(Event::Kind::Resize, 50, 15)), Command::None);
    EXPECT_EQ(gResizeGen.load(), 1);
}

TEST_F(ShellTest, QuitFilterTurnsQuitIntoExitDialogOnlyWhenWorkIsUnsaved) {
    ScratchDir dir;
    gFileName = dir.file("doc.WSu");
    setDoc("typed\ntext");
    const Event quit = makeEvent(Event::Kind::Quit);
    EXPECT_EQ(dlgQuitFilter(gModel, quit).kind, Event::Kind::Quit);  // nothing to lose

    gModified = true;
    EXPECT_EQ(dlgQuitFilter(gModel, quit).kind, Event::Kind::Wake);
    EXPECT_EQ(gDialog, "exit");
    // A KILL often follows a TERM within seconds: the text is kept before anything is asked.
    EXPECT_EQ(ScratchDir::read(gFileName + ".save"), "typed\ntext");
    EXPECT_EQ(gMessage, "Unsaved text kept in " + gFileName + ".save");
    // Two signals in a row must not end the program before the question reached the screen.
    EXPECT_EQ(dlgQuitFilter(gModel, quit).kind, Event::Kind::Wake);
    EXPECT_EQ(gDialog, "exit");
    noteFrameShown();
    EXPECT_EQ(dlgQuitFilter(gModel, quit).kind, Event::Kind::Quit);  // asked and seen
    // Ending now keeps no second copy of the same text; a changed text gets one of its own.
    EXPECT_EQ(rescueUnsavedText(), nullptr);
    gLines[0] = "changed";
    EXPECT_STREQ(rescueUnsavedText(), (gFileName + ".save.1").c_str());
    EXPECT_FALSE(std::filesystem::exists(gFileName + ".save.2"));

    // Another dialog in front with unsaved text: the question takes its place.
    for (const char* other : {"about", "softwrap"}) {
        gDialog = other;
        EXPECT_EQ(dlgQuitFilter(gModel, quit).kind, Event::Kind::Wake) << other;
        EXPECT_EQ(gDialog, "exit") << other;
        EXPECT_FALSE(gExitDialogShown) << other;
    }

    gDialog.clear();
    quitRequested = true;
    EXPECT_EQ(dlgQuitFilter(gModel, quit).kind, Event::Kind::Quit);

    quitRequested = false;
    const Event key = makeEvent(Event::Kind::Key, 0, 0, "", "a");
    EXPECT_EQ(dlgQuitFilter(gModel, key), key);
    EXPECT_TRUE(gDialog.empty());
}

TEST_F(ShellTest, PopupTimerClearsOnlyForTheLatestResize) {
    gResizeShow = true;
    gResizeGen = 2;
    resizePopupTimer(1);
    EXPECT_TRUE(gResizeShow.load());
    resizePopupTimer(2);
    EXPECT_FALSE(gResizeShow.load());
}

TEST_F(ShellTest, AutoScrollWakeScrollsInItsDirection) {
    setDoc("1\n2\n3\n4\n5");
    gAutoScroll = 1;
    Update(gModel, makeEvent(Event::Kind::Wake));
    Update(gModel, makeEvent(Event::Kind::Wake));
    EXPECT_EQ(gTop, 2);
    gAutoScroll = -1;
    Update(gModel, makeEvent(Event::Kind::Wake));
    EXPECT_EQ(gTop, 1);
    gAutoScroll = 0;
    Update(gModel, makeEvent(Event::Kind::Wake));
    EXPECT_EQ(gTop, 1);
    autoScrollTick();  // returns at once when scrolling is off
}

// Auto-scroll stopped and started again while the first ticker still sleeps: that ticker must end
// instead of running beside the new one (which would scroll twice as fast).
TEST_F(ShellTest, AutoScrollRestartedRunsOneTicker) {
    using namespace std::chrono_literals;
    startAutoScroll(1);
    stopAutoScroll();
    startAutoScroll(1);
    ASSERT_EQ(startedTimers().size(), 2u);
    auto stale = std::async(std::launch::async, startedTimers()[0]);
    auto current = std::async(std::launch::async, startedTimers()[1]);
    const bool staleEnded = stale.wait_for(10s) == std::future_status::ready;
    const bool currentRunning = current.wait_for(300ms) == std::future_status::timeout;
    stopAutoScroll();
    stale.wait();
    current.wait();
    EXPECT_TRUE(staleEnded);
    EXPECT_TRUE(currentRunning);
}

TEST_F(ShellTest, ViewFramesTheEditorScreen) {
    Canvas c = View(gModel);
    ASSERT_EQ(c.width, 80);
    ASSERT_EQ(c.height, 24);
    const std::string top = c.rowText(0);
    EXPECT_EQ(top.rfind("╭ Quillory ─", 0), 0u);
    EXPECT_EQ(c.at(77, 0).text(), "✕");
    EXPECT_EQ(c.at(79, 0).text(), "╮");
    EXPECT_EQ(c.at(0, 23).text(), "╰");
    EXPECT_EQ(c.at(79, 23).text(), "╯");
    EXPECT_EQ(c.at(0, 10).text(), "│");
    EXPECT_EQ(c.at(79, 10).text(), "│");
    EXPECT_EQ(c.rowText(1).rfind("│ File  Edit", 0), 0u);
    EXPECT_EQ(c.rowText(2).rfind("│ Quillory    untitled.WSu", 0), 0u);
    EXPECT_EQ(gW, 78);
    EXPECT_EQ(gH, 22);
}

// A small terminal gets a frame of its own size, down to 20 x 7, with the status line fitted to
// it; a smaller one shows a notice, and the mouse has nothing there to act on.
TEST_F(ShellTest, SmallTerminalsGetAFrameOfTheirSize) {
    struct Case {
        i64 w, h;
        const char* bottomRight;
        const char* firstRow;
    } cases[] = {
        {40, 12, "╯", "╭ Quillory ──"},
        {20, 7, "╯", "╭ Quillory ─"},
        {19, 7, " ", "Window too small   "},
        {20, 6, " ", "Window too small    "},
        {8, 2, " ", "Window t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Update(gModel, makeEvent(Event::Kind::Resize, c.w, c.h));
        const Canvas& canvas = View(gModel);
        ASSERT_EQ(canvas.width, c.w);
        ASSERT_EQ(canvas.height, c.h);
        EXPECT_EQ(canvas.at(static_cast<int>(c.w) - 1, static_cast<int>(c.h) - 1).text(),
                  c.bottomRight);
        EXPECT_EQ(canvas.rowText(0).rfind(c.firstRow, 0), 0u) << canvas.rowText(0);
    }

    Update(gModel, makeEvent(Event::Kind::Resize, 40, 12));
    View(gModel);
    EXPECT_EQ(gW, 38);
    EXPECT_EQ(gH, 10);
    EXPECT_EQ(View(gModel).rowText(2).rfind("│  untitled.WSu  1:1 INS HARD   ", 0), 0u);

    Update(gModel, makeEvent(Event::Kind::Resize, 10, 4));
    gCalls.clear();
    for (Event::Kind kind : {Event::Kind::Click, Event::Kind::Motion, Event::Kind::Release})
        Update(gModel, makeEvent(kind, 3, 1, "left"));
    EXPECT_TRUE(gCalls.empty());
}

// A terminal far bigger than any screen (10000 x 10000 cells) gets a bounded frame in its
// top-left corner instead of a canvas that memory cannot hold.
TEST_F(ShellTest, HugeTerminalGetsABoundedFrame) {
    Update(gModel, makeEvent(Event::Kind::Resize, 10000, 10000));
    EXPECT_EQ(gModel.formW, 1000);
    EXPECT_EQ(gModel.formH, 1000);
    const Canvas c = View(gModel);
    EXPECT_EQ(c.width, 1000);
    EXPECT_EQ(c.height, 1000);
    EXPECT_EQ(c.at(999, 999).text(), "\u256f");
    Update(gModel, makeEvent(Event::Kind::Resize, 1200, 300));
    EXPECT_EQ(gModel.formW, 1000);
    EXPECT_EQ(gModel.formH, 300);
}

// An exception that escapes a handler never ends the program: the unsaved text goes to an
// emergency file first, and the message says what happened and where the text is.
TEST_F(ShellTest, ExceptionFromAHandlerBecomesAMessageAfterTheRescue) {
    ScratchDir dir;
    gFileName = dir.file("doc.txtu");
    setDoc("typed text");
    struct Case {
        void (*key)(const std::string&);
        bool modified;
        std::string message;
    };
    const Case cases[] = {
        {[](const std::string&) { throw std::runtime_error("boom"); }, true,
         "Command failed: boom; unsaved text kept in " + gFileName + ".save"},
        {[](const std::string&) { throw std::bad_alloc(); }, true,
         "Command failed: not enough memory; unsaved text kept in " + gFileName + ".save.1"},
        {[](const std::string&) { throw 42; }, false, "Command failed: unknown error"},
    };
    for (const Case& c : cases) {
        gHandlers.key = c.key;
        gModified = c.modified;
        EXPECT_EQ(guardedUpdate(gModel, makeEvent(Event::Kind::Key, 0, 0, "", "a")), Command::None);
        EXPECT_EQ(gMessage, c.message);
    }
    EXPECT_EQ(ScratchDir::read(gFileName + ".save"), "typed text");
    EXPECT_EQ(ScratchDir::read(gFileName + ".save.1"), "typed text");
    EXPECT_FALSE(std::filesystem::exists(gFileName + ".save.2"));
    EXPECT_EQ(guardedView(gModel).width, 80);
}

}  // namespace

namespace {

// The window as a first frame draws it: the blank canvas, the frame, and every content row of a
// screen rebuilt from nothing (a dialog in between makes qy_Render forget its rows).
Canvas freshView() {
    const std::string dialog = gDialog;
    gDialog = "about";
    View(gModel);
    gDialog = dialog;
    const i64 w = gModel.formW - 2, h = gModel.formH - 2;
    const Screen rows = qy_Render(w, h);
    Canvas c = composeLayers(static_cast<int>(gModel.formW), static_cast<int>(gModel.formH),
                             {Layer{0, 0, 0, plainRows(blankCanvas(gModel.formW, gModel.formH))},
                              Layer{0, 0, 1,
                                    plainRows(formBox(gModel.formW, gModel.formH, "─", "│", "╭",
                                                      "╮", "╰", "╯", "Quillory", "✕ "))}});
    for (i64 r = 0; r < h; ++r)
        placeRow(c, 1, static_cast<int>(1 + r), static_cast<int>(1 + w),
                 r < static_cast<i64>(rows.size()) ? rows[static_cast<size_t>(r)] : StyledRow{});
    return c;
}

// Frames drawn one after another, reusing what did not change (rows kept, text rows scrolled
// along), show exactly what a first frame of the same state shows.
TEST(ShellView, KeptFramesMatchAFreshFrame) {
    resetShell();
    std::string doc;
    for (int i = 0; i < 120; ++i) {
        doc += "Line " + std::to_string(i) + " \x02" +
               "bold\x02 中文字 e\xCC\x81t\xC3\xA9 ❤️ ok";
        if (i % 7 == 0) doc += " and a much longer tail of words that goes past the right margin";
        doc += "\n";
    }
    setDoc(doc);
    gModel.Width = 100;
    gModel.Height = 30;
    formSize(gModel);
    // Actions of one or more keys; none of them saves, quits or opens a file.
    const std::vector<std::vector<std::string>> actions = {
        {"down"},        {"down"},          {"pgdown"},
        {"up"},          {"right"},         {"x"},
        {"字"},          {"enter"},         {"ctrl+z"},
        {"ctrl+w"},      {"end"},           {"home"},
        {"pgup"},        {"backspace"},     {"ctrl+y"},
        {"ctrl+k", "b"}, {"ctrl+k", "k"},   {"ctrl+k", "n"},
        {"ctrl+o", "d"}, {"ctrl+j", "esc"}, {"alt+f", "down", "esc"}};
    std::mt19937 rng(1234);
    for (int step = 0; step < 150; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // A few frames in a row build on each other; then the last is held against a fresh one
        // (which makes the next frame start afresh).
        std::string pressed;
        Canvas kept;
        for (int k = 0; k < 4; ++k) {
            for (const std::string& key : actions[rng() % actions.size()]) {
                pressed += key + " ";
                Form_Key(key);
                kept = View(gModel);
            }
        }
        const Canvas fresh = freshView();
        ASSERT_EQ(kept.width, fresh.width);
        ASSERT_EQ(kept.height, fresh.height);
        for (int y = 0; y < kept.height; ++y)
            ASSERT_TRUE(std::equal(kept.row(y), kept.row(y) + kept.width, fresh.row(y)))
                << "row " << y << " after " << pressed << ": '" << kept.rowText(y) << "' vs '"
                << fresh.rowText(y) << "'";
    }
    resetShell();
}

}  // namespace
