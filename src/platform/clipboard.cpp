// The system clipboard through the desktop's command-line tools. The text travels on the tool's
// standard input or output, never on its command line, and the tool is found by searching PATH
// ourselves, so no shell is involved. The event loop waits for the tool, so every wait is bounded:
// a tool that hangs is killed with its whole process group.
#include "platform/clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

using Command = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

static constexpr std::chrono::milliseconds kDefaultTimeout = std::chrono::seconds(2);

// Tools that tests put in place of the desktop's; both empty when none are.
static Command testWriteCmd;
static Command testReadCmd;
static std::chrono::milliseconds toolTimeout = kDefaultTimeout;

void setClipboardToolsForTest(Command writeCmd, Command readCmd,
                              std::chrono::milliseconds timeout) {
    testWriteCmd = std::move(writeCmd);
    testReadCmd = std::move(readCmd);
    toolTimeout = timeout;
}

// --- Finding the tool -----------------------------------------------------------------------

static bool envSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

static bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program's path, found through PATH unless the name holds a slash; "" when there is none.
// Empty PATH entries (the current directory) are skipped: a clipboard tool never lives there.
static std::string findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : "";
    const char* path = std::getenv("PATH");
    if (path == nullptr || name.empty()) return "";
    std::string_view rest = path;
    for (;;) {
        size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) {
            std::string candidate = std::string(dir) + "/" + name;
            if (isExecutableFile(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) return "";
        rest.remove_prefix(colon + 1);
    }
}

struct ToolPair {
    Command write;
    Command read;
};

// The desktop's tools, most fitting first: a Wayland session may run X programs too, not the
// other way round.
static std::vector<ToolPair> desktopTools() {
    std::vector<ToolPair> tools;
    if (envSet("WAYLAND_DISPLAY")) tools.push_back({{"wl-copy"}, {"wl-paste", "--no-newline"}});
    if (envSet("DISPLAY")) {
        tools.push_back(
            {{"xclip", "-selection", "clipboard"}, {"xclip", "-selection", "clipboard", "-o"}});
        tools.push_back({{"xsel", "--clipboard", "--input"}, {"xsel", "--clipboard", "--output"}});
    }
#ifdef __APPLE__
    tools.push_back({{"pbcopy"}, {"pbpaste"}});
#endif
    return tools;
}

// The command for one direction with its program's full path in front; empty when no tool is
// installed.
static Command chooseTool(bool forWrite) {
    std::vector<ToolPair> candidates;
    if (!testWriteCmd.empty() || !testReadCmd.empty()) {
        candidates.push_back({testWriteCmd, testReadCmd});
    } else {
        candidates = desktopTools();
    }
    for (const ToolPair& pair : candidates) {
        Command cmd = forWrite ? pair.write : pair.read;
        if (cmd.empty()) continue;
        std::string path = findProgram(cmd[0]);
        if (path.empty()) continue;
        cmd[0] = path;
        return cmd;
    }
    return {};
}

// --- Running the tool -----------------------------------------------------------------------

static void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// A pipe whose ends are not inherited by any program we start.
static int openPipe(int fds[2]) {
#ifdef __APPLE__
    if (pipe(fds) != 0) return errno;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return 0;
#else
    return pipe2(fds, O_CLOEXEC) == 0 ? 0 : errno;
#endif
}

// Milliseconds until the deadline, rounded up so that a wait never ends just short of it.
static int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60 * 1000));
}

// A tool that stops reading must not kill the editor with SIGPIPE: while we write, the signal
// is blocked so that the write fails with EPIPE instead, and one we caused is taken back out.
struct PipeSignalGuard {
    sigset_t oldMask;
    bool wasPending = false;
};

static void holdPipeSignal(PipeSignalGuard& guard) {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &guard.oldMask);
    sigset_t pending;
    sigpending(&pending);
    guard.wasPending = sigismember(&pending, SIGPIPE) == 1;
}

static void releasePipeSignal(const PipeSignalGuard& guard) {
#ifndef __APPLE__
    if (!guard.wasPending) {
        sigset_t pipeOnly;
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        struct timespec noWait {};
        while (sigtimedwait(&pipeOnly, nullptr, &noWait) == SIGPIPE) {
        }
    }
#endif
    pthread_sigmask(SIG_SETMASK, &guard.oldMask, nullptr);
}

// Starts the tool in a process group of its own, with the default signal mask and dispositions.
// Its standard input and output are the given descriptors (or /dev/null for -1); its error
// output goes to /dev/null so that it never reaches the screen. 0 or an errno.
static int spawnTool(const Command& cmd, int childIn, int childOut, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (childIn >= 0) {
        posix_spawn_file_actions_adddup2(&actions, childIn, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (childOut >= 0) {
        posix_spawn_file_actions_adddup2(&actions, childOut, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attr, &noSignals);
    sigset_t everySignal;
    sigfillset(&everySignal);
    sigdelset(&everySignal, SIGKILL);
    sigdelset(&everySignal, SIGSTOP);
    posix_spawnattr_setsigdefault(&attr, &everySignal);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const std::string& arg : cmd) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int err = posix_spawn(&pid, cmd[0].c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return err;
}

// Feeds `input` to the tool and collects its output until both are done or the deadline passes.
// false on the time-out.
static bool exchange(int& toChild, int& fromChild, std::string_view input, std::string& output,
                     Clock::time_point deadline) {
    if (toChild >= 0) fcntl(toChild, F_SETFL, O_NONBLOCK);
#ifdef F_SETNOSIGPIPE
    if (toChild >= 0) fcntl(toChild, F_SETNOSIGPIPE, 1);
#endif
    if (input.empty()) closeFd(toChild);
    while (toChild >= 0 || fromChild >= 0) {
        pollfd fds[2];
        nfds_t count = 0;
        if (toChild >= 0) fds[count++] = {toChild, POLLOUT, 0};
        if (fromChild >= 0) fds[count++] = {fromChild, POLLIN, 0};
        int wait = msLeft(deadline);
        if (wait == 0) return false;
        int ready = poll(fds, count, wait);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == toChild) {
                ssize_t n = write(toChild, input.data(), std::min<size_t>(input.size(), 1 << 16));
                if (n > 0) {
                    input.remove_prefix(static_cast<size_t>(n));
                } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    input = {};  // it stopped reading; its exit status tells whether that is bad
                }
                if (input.empty()) closeFd(toChild);
            } else {
                char buf[1 << 16];
                ssize_t n = read(fromChild, buf, sizeof buf);
                if (n > 0) {
                    output.append(buf, static_cast<size_t>(n));
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    closeFd(fromChild);
                }
            }
        }
    }
    return true;
}

enum class Ending { Exited, TimedOut, Lost };

// Waits for the tool to end, at most until the deadline.
static Ending waitForExit(pid_t pid, Clock::time_point deadline, int& status) {
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return Ending::Exited;
        if (done < 0 && errno != EINTR) return Ending::Lost;
        if (Clock::now() >= deadline) return Ending::TimedOut;
        poll(nullptr, 0, 2);
    }
}

// Runs the tool with `input` on its standard input (none for a read) and, for a read, its
// standard output collected into `output`. A success is an exit status of 0 within the time.
static SysStatus runTool(const Command& cmd, bool forWrite, std::string_view input,
                         std::string& output) {
    const std::string name = cmd[0].substr(cmd[0].rfind('/') + 1);
    auto cannotStart = [&name](int err) {
        return SysStatus{err, "cannot start " + name + ": " + std::strerror(err)};
    };
    int inPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    if (int err = openPipe(forWrite ? inPipe : outPipe); err != 0) return cannotStart(err);
    PipeSignalGuard guard;
    if (forWrite) holdPipeSignal(guard);
    pid_t pid = -1;
    int err = spawnTool(cmd, inPipe[0], outPipe[1], pid);
    closeFd(inPipe[0]);
    closeFd(outPipe[1]);
    if (err != 0) {
        closeFd(inPipe[1]);
        closeFd(outPipe[0]);
        if (forWrite) releasePipeSignal(guard);
        return cannotStart(err);
    }
    const Clock::time_point deadline = Clock::now() + toolTimeout;
    int status = 0;
    Ending ending = Ending::TimedOut;
    if (exchange(inPipe[1], outPipe[0], input, output, deadline)) {
        ending = waitForExit(pid, deadline, status);
    }
    closeFd(inPipe[1]);
    closeFd(outPipe[0]);
    if (forWrite) releasePipeSignal(guard);

    if (ending == Ending::TimedOut) {
        // The whole group: a shell script's children would otherwise outlive it.
        kill(-pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return SysStatus::failure(name + " timed out");
    }
    if (ending == Ending::Lost) return SysStatus::failure(name + ": exit status lost");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return SysStatus::ok();
    return SysStatus::failure(
        WIFEXITED(status) ? name + " exited with status " + std::to_string(WEXITSTATUS(status))
                          : name + " ended by signal " + std::to_string(WTERMSIG(status)));
}

// --- The two directions ---------------------------------------------------------------------

static const char* const kNoTool = "no clipboard tool found";

SysStatus systemClipboardWrite(const std::string& text) {
    Command cmd = chooseTool(true);
    if (cmd.empty()) return SysStatus::failure(kNoTool);
    std::string unused;
    return runTool(cmd, true, text, unused);
}

SysStatus systemClipboardRead(std::string& text) {
    Command cmd = chooseTool(false);
    if (cmd.empty()) return SysStatus::failure(kNoTool);
    std::string output;
    SysStatus st = runTool(cmd, false, {}, output);
    if (st) text = std::move(output);
    return st;
}
