// Owning the terminal: the modes switched on when the program takes it over, and switching them
// off again on every way out, down to a crashing signal handler. Everything terminalLeave
// touches is a plain flag or a system call that is safe inside a signal handler.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/mapped_file.h"

// Taking the terminal over, in this order; kLeaveModes undoes it in reverse.
static constexpr char kEnterModes[] =
    "\x1b[?1049h"  // alternate screen; the normal one and its cursor come back on leaving
    "\x1b[?25l"    // no hardware cursor: the program draws its own cursor cell
    "\x1b[?7l"     // no auto-wrap: a glyph the terminal finds wider than we do cannot scroll
    "\x1b[?1000h"  // mouse presses and releases
    "\x1b[?1002h"  // ... drags, for terminals that know no all-motion mode
    "\x1b[?1003h"  // ... and all motion
    "\x1b[?1006h"  // ... reported in SGR form, which has no column limit
    "\x1b[?2004h"  // bracketed paste
    "\x1b[>1u";    // kitty keyboard protocol, disambiguate flag; others ignore a CSI > u

static constexpr char kLeaveModes[] =
    "\x1b[?2026l"  // a synchronized frame cut short by a crash would freeze the display
    "\x1b[<u"      // pops the kitty flags of the alternate screen, so before leaving it
    "\x1b[?2004l"
    "\x1b[?1006l"
    "\x1b[?1003l"
    "\x1b[?1002l"
    "\x1b[?1000l"
    "\x1b[?7h"
    "\x1b[?25h"
    "\x1b[0m"
    "\x1b[?1049l";

static struct termios gSavedTermios;                 // the modes the terminal had before us
static volatile sig_atomic_t gHaveSavedTermios = 0;  // gSavedTermios holds them
static volatile sig_atomic_t gTerminalTaken = 0;     // our modes are set and must be undone
static volatile sig_atomic_t gTerminalGone = 0;      // hung up: nothing may be written any more
static bool gExitHooksInstalled = false;             // fatal handlers and atexit are in place
static volatile sig_atomic_t gWriteWaitMs = -1;      // longest wait for a full terminal (-1: none)

// Every signal whose default action ends the process, other than those the event loop turns
// into events (SIGHUP, SIGINT, SIGQUIT, SIGTERM) and those that are ignored (SIGPIPE, SIGXFSZ):
// crashes, and signals sent from outside that nobody here expects. The real-time signals, whose
// numbers are known only at run time, are added to them.
static constexpr int kFatalSignals[] = {
    SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,    SIGABRT, SIGTRAP,   SIGSYS, SIGXCPU,
    SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGSTKFLT, SIGPWR, SIGIO,
};
static struct sigaction gPreviousAction[NSIG];  // what each fatal signal did before us

// Called first when a fatal signal arrives: the program keeps its unsaved text.
static void (*volatile gFatalHook)() = nullptr;

// Room for the fatal handler when the crash is a stack overflow.
static char gAltStack[64 * 1024];

// write(2) until everything is out, waiting when the descriptor would block. Returns 0, or the
// errno that stopped it (EIO once the terminal is gone). Async-signal-safe.
static int writeAll(const char* data, size_t size) {
    while (size > 0) {
        if (gTerminalGone) return EIO;
        const ssize_t n = write(STDOUT_FILENO, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n == 0) return EIO;
        const int err = errno;
        if (err == EINTR) continue;
        if (err == EAGAIN || err == EWOULDBLOCK) {
            pollfd p = {STDOUT_FILENO, POLLOUT, 0};
            const int ready = poll(&p, 1, gWriteWaitMs);
            if (ready < 0 && errno != EINTR) return errno;
            if (ready == 0) return ETIMEDOUT;
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return EIO;
            continue;
        }
        // EIO, EPIPE, ENXIO: the other end has gone away for good.
        if (err == EIO || err == EPIPE || err == ENXIO) gTerminalGone = 1;
        return err;
    }
    return 0;
}

// `when` is TCSAFLUSH on taking the terminal over, which drops what was typed to whoever had it,
// and TCSANOW when setting the modes again, which must not drop keys typed to us.
static void applyRawMode(int when) {
    struct termios raw = gSavedTermios;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, when, &raw);
}

static void takeTerminal() {
    gTerminalTaken = 1;
    applyRawMode(TCSAFLUSH);
    writeAll(kEnterModes, sizeof kEnterModes - 1);
}

static void onFatalSignal(int sig, siginfo_t* info, void*) {
    // A page of a mapped file that vanished reads as zeros instead.
    if (sig == SIGBUS && info != nullptr && repairMappedFault(info->si_addr)) return;
    const int savedErrno = errno;
    if (void (*hook)() = gFatalHook) hook();
    terminalLeave();
    // Hand the signal to whoever had it before (the default action, or a sanitizer's report);
    // it stays blocked until this handler returns and is then delivered there.
    struct sigaction previous = gPreviousAction[sig];
    if (previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
    sigaction(sig, &previous, nullptr);
    raise(sig);
    errno = savedErrno;
}

static void catchFatal(int sig, const struct sigaction& sa) {
    if (sig > 0 && sig < NSIG) sigaction(sig, &sa, &gPreviousAction[sig]);
}

static void installExitHooks() {
    if (gExitHooksInstalled) return;
    gExitHooksInstalled = true;

    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t alt = {};
        alt.ss_sp = gAltStack;
        alt.ss_size = sizeof gAltStack;
        sigaltstack(&alt, nullptr);
    }
    struct sigaction sa = {};
    sa.sa_sigaction = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK | SA_SIGINFO;
    for (int sig : kFatalSignals) catchFatal(sig, sa);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) catchFatal(sig, sa);

    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // A write to a terminal that has gone must fail with EPIPE, not end the process.
    sigaction(SIGPIPE, &ignore, nullptr);
    // A file-size limit makes a save fail with EFBIG, which it reports, rather than end the
    // program with the text unsaved.
    sigaction(SIGXFSZ, &ignore, nullptr);

    std::atexit(terminalLeave);
}

void setFatalSignalHook(void (*hook)()) {
    gFatalHook = hook;
    installExitHooks();
}

SysStatus terminalEnter() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        return SysStatus::failure("standard input and output are not a terminal");
    }
    if (tcgetattr(STDIN_FILENO, &gSavedTermios) != 0) return SysStatus::fromErrno(errno);
    gHaveSavedTermios = 1;
    gTerminalGone = 0;
    installExitHooks();
    takeTerminal();
    return SysStatus::ok();
}

void terminalLeave() {
    if (!gTerminalTaken) return;
    gTerminalTaken = 0;
    writeAll(kLeaveModes, sizeof kLeaveModes - 1);
    if (gHaveSavedTermios) {
        // TCSANOW: waiting for output to drain could hang a crashing process on a stuck
        // terminal. Mouse reports still in flight are dropped rather than left to the shell.
        tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
        tcflush(STDIN_FILENO, TCIFLUSH);
    }
}

void terminalLeaveWithin(int ms) {
    // Non-blocking for the moment, so that a terminal that takes nothing cannot hold us in
    // write(2); the flag belongs to the terminal's open file, which the shell shares.
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    gWriteWaitMs = ms;
    terminalLeave();
    gWriteWaitMs = -1;
    if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags);
}

void terminalReenter() {
    if (!gHaveSavedTermios) return;
    // Continued without having left (a stop from outside, a stray SIGCONT): the modes are still
    // set, and setting them again would stack a second kitty flag set.
    if (gTerminalTaken) {
        applyRawMode(TCSANOW);
        return;
    }
    takeTerminal();
}

TermSize terminalSize() {
    TermSize size;
    winsize ws = {};
    if ((ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 || ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) == 0) &&
        ws.ws_col > 0 && ws.ws_row > 0) {
        size.cols = ws.ws_col;
        size.rows = ws.ws_row;
    }
    return size;
}

SysStatus terminalWrite(const char* data, unsigned long size) {
    return SysStatus::fromErrno(writeAll(data, size));
}

void terminalMarkGone() {
    gTerminalGone = 1;
}
