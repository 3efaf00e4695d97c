// The harness checked against plain shell commands, so a failing end-to-end test points at the
// program and not at the emulator plumbing.
#include "e2e/e2e_harness.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace e2e {
namespace {

// Wraps a script as /bin/sh -c, for argv-style start.
std::vector<std::string> shell(const std::string& script) {
    return {"/bin/sh", "-c", script};
}

TEST(TerminalSession, OutputReachesScreenAndExitCodeIsReported) {
    TerminalSession s(40, 5);
    // The shell's sleep keeps the child running after printing, so "hello" is seen before the
    // exit.
    s.start(shell("printf hello; sleep 1; exit 3"));
    ASSERT_TRUE(s.waitForText("hello")) << s.dump();
    EXPECT_EQ(s.rowText(0).substr(0, 5), "hello");
    ExitStatus status;
    ASSERT_TRUE(s.waitExit(status)) << s.dump();
    // The shell's exit code 3 must come back as an exit, not a signal.
    EXPECT_TRUE(status.exited && status.code == 3) << status.describe();
}

TEST(TerminalSession, CellsCarryWideAndCombiningCharactersColoursAndAttributes) {
    TerminalSession s(40, 5);
    // Written just before exit: only output drained up to end-of-file shows up.
    s.start(shell(
        R"(printf '\033[1;3;4;9;38;2;1;2;3;48;2;250;251;252m\344\270\255x\033[0me\314\201y')"));
    ExitStatus status;
    ASSERT_TRUE(s.waitExit(status)) << s.dump();
    EXPECT_TRUE(status.isSuccess()) << status.describe();

    Cell wide = s.cell(0, 0);
    EXPECT_EQ(wide.text, "中");
    EXPECT_EQ(wide.width, 2);
    // The wide character's right half reads as empty text.
    EXPECT_EQ(s.cell(1, 0).text, "");
    Cell x = s.cell(2, 0);
    EXPECT_EQ(x.text, "x");
    EXPECT_EQ(x.fg, (Rgb{1, 2, 3}));
    EXPECT_EQ(x.bg, (Rgb{250, 251, 252}));
    EXPECT_FALSE(x.defaultFg || x.defaultBg);
    EXPECT_TRUE(x.bold && x.italic && x.underline && x.strike);
    Cell plain = s.cell(3, 0);
    EXPECT_EQ(plain.text, "e\xcc\x81");
    EXPECT_TRUE(plain.defaultFg && plain.defaultBg);
    EXPECT_FALSE(plain.bold || plain.italic || plain.underline || plain.strike);
    // Five columns yield four characters, because the right-half cell adds nothing.
    EXPECT_EQ(s.text(0, 0, 5), "中xe\xcc\x81y");
}

TEST(TerminalSession, ResizeReachesChildThroughPseudoTerminal) {
    TerminalSession s(80, 24);
    // stty size prints rows then columns; read waits for the carriage return sent after the
    // resize.
    s.start(shell("stty size; read line; stty size; sleep 1"));
    ASSERT_TRUE(s.waitForText("24 80")) << s.dump();
    s.resize(100, 30);
    s.send("\r");
    ASSERT_TRUE(s.waitForText("30 100")) << s.dump();
}

TEST(TerminalSession, TracksTerminalModesAndDeliversSignals) {
    TerminalSession s(40, 5);
    // Turns on the alternate screen, hides the cursor and asks for every-motion mouse reports;
    // exec makes sleep the signalled process itself.
    s.start(shell(R"(printf '\033[?1049h\033[?25l\033[?1003h'; exec sleep 30)"));
    ASSERT_TRUE(s.waitFor([&] { return s.altScreen() && !s.cursorVisible() && s.mouseMode(); }))
        << s.dump();
    s.signal(SIGTERM);
    ExitStatus status;
    ASSERT_TRUE(s.waitExit(status)) << s.dump();
    // Death by SIGTERM is reported as a signal, not an exit.
    EXPECT_FALSE(status.exited);
    EXPECT_EQ(status.signal, SIGTERM);
}

}  // namespace
}  // namespace e2e
