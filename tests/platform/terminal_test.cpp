// The terminal is taken over and given back by a child process on a pseudo-terminal, so the
// ways out that end the process (exit, crash) can be watched from outside: what reached the
// terminal, in which order, and the modes the terminal is left in.
#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

struct ChildRun {
    std::string output;  // what the child wrote to the terminal
    int status = 0;      // as from waitpid
    termios after{};     // the terminal's modes once the child is gone
};

// Runs `body` in a child whose standard input and output are a fresh pseudo-terminal of the
// given size; the child's standard error goes to /dev/null.
ChildRun runOnTerminal(void (*body)(), unsigned short cols = 100, unsigned short rows = 30) {
    ChildRun run;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    const std::string slaveName = ptsname(master);
    // Held open here so the terminal outlives the child and its modes can be read afterwards.
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
    winsize ws = {};
    ws.ws_col = cols;
    ws.ws_row = rows;
    ioctl(master, TIOCSWINSZ, &ws);

    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int tty = open(slaveName.c_str(), O_RDWR);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(tty, STDIN_FILENO);
        dup2(tty, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        const rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        body();
        std::exit(0);
    }
    waitpid(pid, &run.status, 0);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    char buf[4096];
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) run.output.append(buf, static_cast<size_t>(n));
    tcgetattr(slave, &run.after);
    close(slave);
    close(master);
    return run;
}

size_t count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

void expectCookedMode(const termios& t) {
    EXPECT_TRUE(t.c_lflag & ICANON);
    EXPECT_TRUE(t.c_lflag & ECHO);
    EXPECT_TRUE(t.c_lflag & ISIG);
    EXPECT_TRUE(t.c_iflag & ICRNL);
}

const std::string kAltScreenOn = "\x1b[?1049h", kAltScreenOff = "\x1b[?1049l";

// Taken over and given back as often as asked: every mode switched off again, the modes restored.
void expectGivenBack(const ChildRun& run, size_t takeovers = 1) {
    ASSERT_FALSE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 3) << "not taken over";
    EXPECT_EQ(count(run.output, kAltScreenOn), takeovers);
    EXPECT_EQ(count(run.output, kAltScreenOff), takeovers);
    EXPECT_LT(run.output.rfind(kAltScreenOn), run.output.rfind(kAltScreenOff));
    // The kitty keyboard flags are a stack in the terminal: every push popped again.
    EXPECT_EQ(count(run.output, "\x1b[>1u"), takeovers);
    EXPECT_EQ(count(run.output, "\x1b[<u"), takeovers);
    for (const char* off : {"\x1b[?1003l", "\x1b[?1006l", "\x1b[?2004l", "\x1b[?25h"})
        EXPECT_NE(run.output.find(off), std::string::npos) << off;
    expectCookedMode(run.after);
}

TEST(Terminal, OrdinaryEndsRestoreTheTerminal) {
    const struct {
        const char* name;
        size_t takeovers;
        void (*body)();
    } cases[] = {
        {"exit without leaving", 1,
         [] {
             if (!terminalEnter()) _exit(3);
             std::exit(0);
         }},
        {"leave twice", 1,
         [] {
             if (!terminalEnter()) _exit(3);
             terminalLeave();
             terminalLeave();
             _exit(0);
         }},
        // A continue that comes without a stop before it (a stray SIGCONT, a stop from outside
        // that never let go of the terminal) must not take the terminal over a second time.
        {"re-enter without having left", 1,
         [] {
             if (!terminalEnter()) _exit(3);
             terminalReenter();
             terminalReenter();
             std::exit(0);
         }},
        {"leave, re-enter after a stop, leave", 2,
         [] {
             if (!terminalEnter()) _exit(3);
             terminalLeave();
             terminalReenter();
             terminalLeave();
             _exit(0);
         }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const ChildRun run = runOnTerminal(tc.body);
        expectGivenBack(run, tc.takeovers);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
    }
}

// Keys typed before a continue that came without a stop are still there to be read afterwards.
TEST(Terminal, ReenteringWithoutHavingLeftKeepsTypedKeys) {
    const ChildRun run = runOnTerminal([] {
        if (!terminalEnter()) _exit(3);
        const char key = 'k';
        if (ioctl(STDIN_FILENO, TIOCSTI, &key) != 0) _exit(6);  // typed, as far as the tty knows
        terminalReenter();
        pollfd p = {STDIN_FILENO, POLLIN, 0};
        _exit(poll(&p, 1, 0) == 1 ? 0 : 5);
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    if (WEXITSTATUS(run.status) == 6) GTEST_SKIP() << "TIOCSTI is not allowed here";
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << "the typed key was dropped";
}

int gSignalToRaise = 0;  // the fatal signal the child raises below

// Crashes, and every signal from outside whose default ends the process, restore the terminal
// and still end it by the signal.
TEST(Terminal, FatalSignalsRestoreAndStillEndTheProcess) {
    for (int sig :
         {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM,
          SIGPROF, SIGSYS, SIGTRAP, SIGPWR, SIGSTKFLT, SIGIO, SIGRTMIN, SIGRTMAX}) {
        SCOPED_TRACE(sig);
        gSignalToRaise = sig;
        const ChildRun run = runOnTerminal([] {
            if (!terminalEnter()) _exit(3);
            raise(gSignalToRaise);
            _exit(0);
        });
        expectGivenBack(run);
        // A sanitizer that had the signal first reports it and exits with its own status.
        EXPECT_FALSE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "survived";
        if (WIFSIGNALED(run.status)) {
            EXPECT_EQ(WTERMSIG(run.status), sig);
        }
    }
}

TEST(Terminal, NothingIsWrittenAfterHangUp) {
    const ChildRun run = runOnTerminal([] {
        if (!terminalEnter()) _exit(3);
        terminalMarkGone();
        if (terminalWrite("frame", 5)) _exit(4);
        terminalLeave();
        _exit(0);
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.output.find("frame"), std::string::npos);
    EXPECT_EQ(run.output.find(kAltScreenOff), std::string::npos);
    expectCookedMode(run.after);
}

TEST(Terminal, RefusesWhenNotATerminal) {
    const ChildRun run = runOnTerminal([] {
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDOUT_FILENO);
        _exit(terminalEnter() ? 4 : 0);
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.output, "");
}

TEST(Terminal, SizeFromKernelWithZeroAsDefault) {
    auto reportSize = [] {
        const TermSize size = terminalSize();
        const std::string s = std::to_string(size.cols) + "x" + std::to_string(size.rows);
        terminalWrite(s.data(), s.size());
        _exit(0);
    };
    EXPECT_EQ(runOnTerminal(reportSize, 100, 30).output, "100x30");
    EXPECT_EQ(runOnTerminal(reportSize, 0, 0).output, "80x24");
}

}  // namespace
