// The event loop: one poll over the terminal, a self-pipe for signals and a wake pipe for timer
// threads. Signal handlers only write a byte; everything else happens here on the loop thread.
#include "platform/event_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/input_decoder.h"
#include "platform/mapped_file.h"
#include "platform/process.h"
#include "platform/term_writer.h"
#include "platform/terminal.h"

static int gSignalPipe[2] = {-1, -1};
static int gWakePipe[2] = {-1, -1};
static std::atomic<bool> gLoopRunning{false};

static const int kHandledSignals[] = {SIGWINCH, SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGTSTP, SIGCONT};

static void onSignal(int sig) {
    const int saved = errno;
    // A child command may hold the loop for minutes; these must not wait for it.
    if (sig == SIGTERM || sig == SIGINT || sig == SIGQUIT || sig == SIGHUP)
        interruptChildCommands();
    const unsigned char b = static_cast<unsigned char>(sig);
    if (gSignalPipe[1] >= 0) (void)!write(gSignalPipe[1], &b, 1);
    errno = saved;
}

static bool makePipe(int fds[2]) {
    if (fds[0] >= 0) return true;
    if (pipe(fds) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
        fcntl(fds[i], F_SETFD, FD_CLOEXEC);
    }
    return true;
}

static void installSignalHandlers() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kHandledSignals) sigaction(sig, &sa, nullptr);
}

static void restoreSignalHandlers() {
    for (int sig : kHandledSignals) signal(sig, SIG_DFL);
}

bool loopPostWake() {
    if (!gLoopRunning.load()) return false;
    const unsigned char b = 1;
    // A full pipe already holds plenty of wake-ups for the loop to act on.
    ssize_t n;
    do n = write(gWakePipe[1], &b, 1);
    while (n < 0 && errno == EINTR);
    return true;
}

// The part of the canvas the terminal can show: writing past its edges would wrap and scroll.
// Only a canvas bigger than the terminal is copied, into `clipped`.
static const Canvas& clipToTerminal(const Canvas& c, TermSize size, Canvas& clipped) {
    if (c.width <= size.cols && c.height <= size.rows) return c;
    const int w = std::min(c.width, size.cols), h = std::min(c.height, size.rows);
    if (clipped.width != w || clipped.height != h) clipped = Canvas(w, h);
    for (int y = 0; y < h; ++y) std::copy_n(c.row(y), w, &clipped.at(0, y));
    // A wide cluster cut in half at the new edge would reach past it.
    for (int y = 0; y < h; ++y)
        if (w > 0 && clipped.at(w - 1, y).width == 2)
            placeText(clipped, w - 1, y, w, " ", clipped.at(w - 1, y).style());
    return clipped;
}

namespace {
struct LoopState {
    explicit LoopState(const LoopProgram& p) : program(p) {}
    const LoopProgram& program;
    DecoderState decoder;
    TermWriter writer;
    TermSize size;
    bool done = false;
    bool failed = false;
    bool hungUp = false;
    bool dirty = true;
    const Canvas* pending = nullptr;  // the view's canvas after the last event
    Canvas clipped;
    // When the terminal's bytes last arrived: the decoder's time-outs count from there, however
    // many wakes and signals come in between.
    std::chrono::steady_clock::time_point lastInput = std::chrono::steady_clock::now();
    // When the last frame was written, and whether a frame is held back until kFrameGap after it.
    std::chrono::steady_clock::time_point lastFrame{};
    bool frameHeld = false;
};
}  // namespace

static Event eventOf(Event::Kind kind, int x = 0, int y = 0) {
    Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    return e;
}

// The loop ends without the program having asked: it gets its last word first.
static void abandon(LoopState& st) {
    if (st.done) return;
    st.done = true;
    if (st.program.abandoned) st.program.abandoned();
}

// The terminal has gone, or is going: nobody is left to answer. Frames stop here; what the
// terminal can still take of the restore is written when the loop ends.
static void hangUp(LoopState& st) {
    st.hungUp = true;
    abandon(st);
}

static void deliver(LoopState& st, const Event& raw) {
    if (st.done) return;
    Event e = st.program.filter ? st.program.filter(raw) : raw;
    if (e.kind == Event::Kind::HangUp) {
        hangUp(st);
        return;
    }
    if (e.kind == Event::Kind::Quit) {
        abandon(st);
        return;
    }
    if (st.program.update(e)) {
        st.done = true;
        return;
    }
    // The view is asked after every event: it also settles scroll positions the next event
    // reads. Only the last one of a burst is written out.
    st.pending = &st.program.view();
    st.dirty = true;
}

static void flushFrame(LoopState& st) {
    st.frameHeld = false;
    if (!st.dirty || st.done || !st.pending) return;
    st.dirty = false;
    st.lastFrame = std::chrono::steady_clock::now();
    const std::string& bytes =
        writerFrame(st.writer, clipToTerminal(*st.pending, st.size, st.clipped));
    if (!bytes.empty() && !terminalWrite(bytes.data(), bytes.size())) {
        st.failed = true;
        st.done = true;
        return;
    }
    if (st.program.shown) st.program.shown();
}

// Keys that come faster than this share a frame. A key typed on its own is drawn at once; a held
// key, a burst of PgDn or a drag draws at most one frame per gap, so a slow link carries each
// page once instead of every page in between, and the last key's frame follows within the gap.
// Under the gap between keys of the fastest typist, and well under one a person could see.
static constexpr std::chrono::milliseconds kFrameGap{8};

static void flushOrHold(LoopState& st) {
    if (st.dirty && !st.done && std::chrono::steady_clock::now() - st.lastFrame < kFrameGap) {
        st.frameHeld = true;
        return;
    }
    flushFrame(st);
}

// Milliseconds until a held frame is due: -1 when none is held, 0 when due.
static int msUntilHeldFrame(const LoopState& st) {
    if (!st.frameHeld || !st.dirty) return -1;
    const auto left = kFrameGap - (std::chrono::steady_clock::now() - st.lastFrame);
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, kFrameGap.count()));
}

static void resizeTo(LoopState& st, TermSize size) {
    st.size = size;
    writerInvalidate(st.writer);
    deliver(st, eventOf(Event::Kind::Resize, size.cols, size.rows));
}

static void suspendSelf(LoopState& st) {
    terminalLeave();
    // Stopped, the program cannot answer a lease break: mapped files become its own first.
    copyMappedFilesIntoMemory();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    // Continued: take the terminal back and repaint everything.
    installSignalHandlers();
    terminalReenter();
    resizeTo(st, terminalSize());
}

static void handleSignals(LoopState& st) {
    unsigned char buf[64];
    ssize_t n;
    while ((n = read(gSignalPipe[0], buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < n && !st.done; ++i) {
            switch (buf[i]) {
                case SIGWINCH:
                    resizeTo(st, terminalSize());
                    break;
                case SIGTERM:
                case SIGINT:
                case SIGQUIT:
                    deliver(st, eventOf(Event::Kind::Quit));
                    break;
                case SIGHUP:
                    hangUp(st);
                    break;
                case SIGTSTP:
                    suspendSelf(st);
                    break;
                case SIGCONT:
                    terminalReenter();
                    resizeTo(st, terminalSize());
                    break;
            }
        }
    }
    // The signals read above are answered, so no child command is to be cut short for them; one
    // that came after the read is still in the pipe and is answered before any handler runs.
    clearChildInterrupt();
}

static void handleWakes(LoopState& st) {
    unsigned char buf[256];
    ssize_t n;
    while ((n = read(gWakePipe[0], buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < n && !st.done; ++i) deliver(st, eventOf(Event::Kind::Wake));
    }
}

static void deliverAll(LoopState& st, std::vector<Event>& events) {
    for (const Event& e : events) {
        if (st.done) break;
        deliver(st, e);
    }
    events.clear();
}

static void handleInput(LoopState& st) {
    char buf[65536];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    std::vector<Event> events;
    if (n <= 0) {
        // End of input or an error on the terminal.
        decodeEnd(st.decoder, events);
        deliverAll(st, events);
        hangUp(st);
        return;
    }
    st.lastInput = std::chrono::steady_clock::now();
    decodeInput(st.decoder, std::string_view(buf, static_cast<size_t>(n)), events);
    deliverAll(st, events);
}

// Milliseconds left before the decoder's pending bytes time out: -1 when none wait, 0 when due.
static int msUntilDecoderTimeout(const LoopState& st) {
    const int timeoutMs = decoderTimeoutMs(st.decoder);
    if (timeoutMs < 0) return -1;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - st.lastInput);
    return static_cast<int>(std::max<long long>(0, timeoutMs - waited.count()));
}

// Milliseconds until the program's timer is due: -1 when it has none.
static int msUntilProgramTimer(const LoopState& st) {
    if (!st.program.msUntilTimer || !st.program.timer) return -1;
    return static_cast<int>(std::clamp<long>(st.program.msUntilTimer(), -1, 60 * 1000));
}

// The earlier of two poll time-outs, where -1 is none.
static int earlier(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

int runEventLoop(const LoopProgram& program) {
    if (!makePipe(gSignalPipe) || !makePipe(gWakePipe)) return 1;
    if (!prepareChildInterrupt()) return 1;
    if (!terminalEnter()) {
        std::fprintf(stderr,
                     "quillory: the editor needs a terminal on standard input and output\n");
        return 1;
    }
    installSignalHandlers();
    gLoopRunning = true;

    LoopState st(program);
    st.writer.trueColour = terminalHasTrueColour();
    st.writer.eraseWithBackground = terminalErasesWithBackground();
    resizeTo(st, terminalSize());
    flushFrame(st);

    while (!st.done) {
        const int timerMs = msUntilProgramTimer(st);
        const int decoderMs = msUntilDecoderTimeout(st);
        const int frameMs = msUntilHeldFrame(st);
        const int timeout = earlier(earlier(decoderMs, timerMs), frameMs);
        if (frameMs == 0) {
            flushFrame(st);
            continue;
        }
        if (decoderMs == 0) {
            std::vector<Event> events;
            decodeTimeout(st.decoder, events);
            deliverAll(st, events);
            flushFrame(st);
            continue;
        }
        pollfd fds[3] = {
            {STDIN_FILENO, POLLIN, 0}, {gSignalPipe[0], POLLIN, 0}, {gWakePipe[0], POLLIN, 0}};
        const int r = poll(fds, 3, timeout);
        if (r < 0) {
            if (errno == EINTR) continue;
            st.failed = true;
            break;
        }
        // Timed work runs only when nothing is waiting, so a key that has arrived never waits
        // for it; a burst of input puts it off until the burst ends.
        if (r == 0 && timerMs >= 0 && msUntilProgramTimer(st) == 0) {
            program.timer();
            st.pending = &program.view();  // the timer's work may have left a message
            st.dirty = true;
            flushFrame(st);
            continue;
        }
        const bool signalled = (fds[1].revents & POLLIN) != 0;
        const bool typed = (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        const bool woken = (fds[2].revents & POLLIN) != 0;
        if (signalled) handleSignals(st);
        if (!st.done && typed) handleInput(st);
        if (!st.done && woken) handleWakes(st);
        if (typed && !signalled && !woken)
            flushOrHold(st);
        else
            flushFrame(st);
    }

    gLoopRunning = false;
    if (st.hungUp) {
        // Sent from outside, a hang-up finds the terminal still there, in our modes: give it
        // back as far as it takes it, without waiting on one that has really gone.
        terminalLeaveWithin(200);
        terminalMarkGone();
    } else {
        terminalLeave();
    }
    restoreSignalHandlers();
    if (st.hungUp) return 128 + SIGHUP;
    return st.failed ? 1 : 0;
}
