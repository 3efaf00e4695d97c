// Child processes through posix_spawn. The loop thread waits for a child with poll, writing its
// input and reading its output as each side is ready, so a child that fills its output pipe
// before reading all its input cannot deadlock us; every wait has a deadline.
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

using Clock = std::chrono::steady_clock;

namespace {

// The descriptors a child gets as its standard input, output and error; -1 is /dev/null.
struct ChildFds {
    int in = -1;
    int out = -1;
    int err = -1;
    // A session of its own: no controlling terminal, so a command can neither draw into the
    // editor's screen through /dev/tty nor wait there for input that never comes.
    bool ownSession = false;
};

struct Pipe {
    int read = -1;
    int write = -1;
};

}  // namespace

// Set from a signal handler: the child being waited for is to be ended. The pipe wakes a wait
// in poll; the flag is what counts.
static volatile sig_atomic_t gInterruptChildren = 0;
static int gInterruptPipe[2] = {-1, -1};

bool prepareChildInterrupt() {
    if (gInterruptPipe[0] >= 0) return true;
    int fds[2];
    if (pipe(fds) != 0) return false;
    for (int fd : fds) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    gInterruptPipe[0] = fds[0];
    gInterruptPipe[1] = fds[1];
    return true;
}

// The process group of the command running while the editor goes on (0: none), and whether a
// signal to the editor killed it.
static volatile sig_atomic_t gRunningGroup = 0;
static volatile sig_atomic_t gRunningInterrupted = 0;

void interruptChildCommands() {
    const int saved = errno;
    gInterruptChildren = 1;
    if (gRunningGroup > 0) {
        gRunningInterrupted = 1;
        kill(-static_cast<pid_t>(gRunningGroup), SIGKILL);
    }
    const char b = 1;
    if (gInterruptPipe[1] >= 0) (void)!write(gInterruptPipe[1], &b, 1);
    errno = saved;
}

void clearChildInterrupt() {
    gInterruptChildren = 0;
    char buf[64];
    if (gInterruptPipe[0] >= 0)
        while (read(gInterruptPipe[0], buf, sizeof buf) > 0) {
        }
}

static void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

static int openPipe(Pipe& p) {
    int fds[2];
#ifdef __APPLE__
    if (pipe(fds) != 0) return errno;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
#else
    if (pipe2(fds, O_CLOEXEC) != 0) return errno;
#endif
    p.read = fds[0];
    p.write = fds[1];
    return 0;
}

static void childFd(posix_spawn_file_actions_t& actions, int fd, int target, int openFlags) {
    if (fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, fd, target);
    else
        posix_spawn_file_actions_addopen(&actions, target, "/dev/null", openFlags, 0);
}

// Starts argv in a new process group with the default signal mask and dispositions. 0 or an
// errno (ENOENT when the program is not found).
static int spawnChild(const std::vector<std::string>& argv, const ChildFds& fds, pid_t& pid) {
    if (argv.empty() || argv[0].empty()) return ENOENT;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    childFd(actions, fds.in, STDIN_FILENO, O_RDONLY);
    childFd(actions, fds.out, STDOUT_FILENO, O_WRONLY);
    childFd(actions, fds.err, STDERR_FILENO, O_WRONLY);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors opened without close-on-exec (by us or a library) stay ours.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif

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
    // A new session is a new process group as well, led by the child.
    const short group = fds.ownSession ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setflags(&attr, group | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int err = posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return err;
}

static ProcessResult startFailure(const std::vector<std::string>& argv, int err) {
    ProcessResult result;
    result.startError = err;
    result.error =
        "cannot start " + (argv.empty() ? std::string() : argv[0]) + ": " + std::strerror(err);
    return result;
}

// Milliseconds until the deadline, rounded up so that a wait never ends just short of it.
static int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60 * 1000));
}

// While we write to a child, SIGPIPE is held back so that a child that stops reading makes the
// write fail with EPIPE instead of ending the editor; one we caused is taken back out.
class PipeSignalHold {
   public:
    PipeSignalHold() {
        sigemptyset(&pipeOnly_);
        sigaddset(&pipeOnly_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeOnly_, &oldMask_);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~PipeSignalHold() {
#ifndef __APPLE__
        if (!wasPending_) {
            struct timespec noWait {};
            while (sigtimedwait(&pipeOnly_, nullptr, &noWait) == SIGPIPE) {
            }
        }
#endif
        pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
    }
    PipeSignalHold(const PipeSignalHold&) = delete;
    PipeSignalHold& operator=(const PipeSignalHold&) = delete;

   private:
    sigset_t pipeOnly_;
    sigset_t oldMask_;
    bool wasPending_ = false;
};

enum class Outcome { Done, TimedOut, OutputFull, Interrupted };

// Feeds `input` to toChild and collects fromChild into `output` (at most maxOutput bytes) until
// both are closed, the deadline passes or the output is full.
static Outcome exchange(int& toChild, int& fromChild, std::string_view input, std::string& output,
                        size_t maxOutput, Clock::time_point deadline) {
    if (toChild >= 0) fcntl(toChild, F_SETFL, O_NONBLOCK);
    if (input.empty()) closeFd(toChild);
    while (toChild >= 0 || fromChild >= 0) {
        if (gInterruptChildren) return Outcome::Interrupted;
        pollfd fds[3];
        nfds_t count = 0;
        if (toChild >= 0) fds[count++] = {toChild, POLLOUT, 0};
        if (fromChild >= 0) fds[count++] = {fromChild, POLLIN, 0};
        if (gInterruptPipe[0] >= 0) fds[count++] = {gInterruptPipe[0], POLLIN, 0};
        const int wait = msLeft(deadline);
        if (wait == 0) return Outcome::TimedOut;
        const int ready = poll(fds, count, wait);
        if (ready < 0 && errno != EINTR) return Outcome::TimedOut;
        if (ready <= 0) continue;
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0 || fds[i].fd == gInterruptPipe[0]) continue;
            if (fds[i].fd == toChild) {
                const ssize_t n =
                    write(toChild, input.data(), std::min<size_t>(input.size(), 1 << 16));
                if (n > 0)
                    input.remove_prefix(static_cast<size_t>(n));
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    input = {};  // it stopped reading; its exit status tells whether that is bad
                if (input.empty()) closeFd(toChild);
                continue;
            }
            char buf[1 << 16];
            const ssize_t n = read(fromChild, buf, sizeof buf);
            if (n > 0) {
                const size_t room = maxOutput - output.size();
                output.append(buf, std::min(static_cast<size_t>(n), room));
                if (static_cast<size_t>(n) > room) return Outcome::OutputFull;
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                closeFd(fromChild);
            }
        }
    }
    return Outcome::Done;
}

// False when the deadline passed or the wait was interrupted, with the child still running.
static bool waitUntil(pid_t pid, Clock::time_point deadline, int& status) {
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) {
            status = -1;
            return true;
        }
        if (Clock::now() >= deadline || gInterruptChildren) return false;
        poll(nullptr, 0, 2);
    }
}

// Ends the child's whole group (a shell's children too) and reaps the child.
static void killGroup(pid_t pid) {
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

static void describeExit(int status, ProcessResult& result) {
    if (status == -1) {
        result.error = "exit status lost";
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result.ok = true;
    } else if (WIFEXITED(status)) {
        result.error = "exited with status " + std::to_string(WEXITSTATUS(status));
    } else {
        result.error = "ended by signal " + std::to_string(WTERMSIG(status));
    }
}

// Runs a started child to its end: input in, output out, then its exit status.
static ProcessResult finishChild(pid_t pid, int& toChild, int& fromChild, std::string_view input,
                                 size_t maxOutput, std::chrono::milliseconds timeout) {
    ProcessResult result;
    const Clock::time_point deadline = Clock::now() + timeout;
    const Outcome outcome = exchange(toChild, fromChild, input, result.output, maxOutput, deadline);
    closeFd(toChild);
    closeFd(fromChild);
    int status = 0;
    if (outcome == Outcome::Done && waitUntil(pid, deadline, status)) {
        describeExit(status, result);
        return result;
    }
    killGroup(pid);
    if (outcome == Outcome::Interrupted || (outcome == Outcome::Done && gInterruptChildren)) {
        result.interrupted = true;
        result.error = "ended because the editor was asked to quit";
    } else if (outcome == Outcome::OutputFull) {
        result.outputCut = true;
        result.error =
            "output passed " + std::to_string(maxOutput) + " bytes; the command was ended";
    } else {
        result.timedOut = true;
        result.error = "timed out and was ended";
    }
    return result;
}

ProcessResult runWithInput(const std::vector<std::string>& argv, std::string_view input,
                           std::chrono::milliseconds timeout) {
    Pipe in;
    if (const int err = openPipe(in); err != 0) return startFailure(argv, err);
    PipeSignalHold hold;
    pid_t pid = -1;
    const int err = spawnChild(argv, ChildFds{in.read, -1, -1}, pid);
    closeFd(in.read);
    if (err != 0) {
        closeFd(in.write);
        return startFailure(argv, err);
    }
    int noOutput = -1;
    return finishChild(pid, in.write, noOutput, input, 0, timeout);
}

// Runs argv with its standard output (and, when withErrors, its error output) collected.
static ProcessResult runCollecting(const std::vector<std::string>& argv, bool withErrors,
                                   std::chrono::milliseconds timeout, size_t maxOutputBytes,
                                   bool ownSession = false) {
    Pipe out;
    if (const int err = openPipe(out); err != 0) return startFailure(argv, err);
    pid_t pid = -1;
    const int err =
        spawnChild(argv, ChildFds{-1, out.write, withErrors ? out.write : -1, ownSession}, pid);
    closeFd(out.write);
    if (err != 0) {
        closeFd(out.read);
        return startFailure(argv, err);
    }
    int noInput = -1;
    return finishChild(pid, noInput, out.read, {}, maxOutputBytes, timeout);
}

ProcessResult runShellCapture(const std::string& command, std::chrono::milliseconds timeout,
                              size_t maxOutputBytes) {
    return runCollecting({"sh", "-c", command}, true, timeout, maxOutputBytes, true);
}

// --- A shell command that runs while the editor goes on ----------------------------------------

ProcessResult startShellCommand(const std::string& command, std::chrono::milliseconds timeout,
                                size_t maxOutputBytes, RunningCommand& run) {
    const std::vector<std::string> argv = {"sh", "-c", command};
    Pipe out;
    if (const int err = openPipe(out); err != 0) return startFailure(argv, err);
    pid_t pid = -1;
    const int err = spawnChild(argv, ChildFds{-1, out.write, out.write, true}, pid);
    closeFd(out.write);
    if (err != 0) {
        closeFd(out.read);
        return startFailure(argv, err);
    }
    fcntl(out.read, F_SETFL, fcntl(out.read, F_GETFL) | O_NONBLOCK);
    run = RunningCommand{};
    run.pid = static_cast<int>(pid);
    run.out = out.read;
    run.maxOutput = maxOutputBytes;
    run.timeout = timeout;
    run.deadline = Clock::now() + timeout;
    gRunningInterrupted = 0;
    gRunningGroup = static_cast<sig_atomic_t>(pid);
    ProcessResult started;
    started.ok = true;
    return started;
}

// Reads what the pipe holds now; false when the output passed the cap.
static bool drainOutput(RunningCommand& run) {
    char buf[1 << 16];
    while (run.out >= 0) {
        const ssize_t n = read(run.out, buf, sizeof buf);
        if (n > 0) {
            const size_t room = run.maxOutput - run.output.size();
            run.output.append(buf, std::min(static_cast<size_t>(n), room));
            if (static_cast<size_t>(n) > room) return false;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return true;
        } else {
            closeFd(run.out);
        }
    }
    return true;
}

// The command has ended: the signal handler must no longer aim at its group, whose number the
// system may give to another once the child is reaped.
static void forgetRunning(RunningCommand& run, ProcessResult& result) {
    gRunningGroup = 0;
    closeFd(run.out);
    result.output = std::move(run.output);
    run = RunningCommand{};
}

bool pollShellCommand(RunningCommand& run, ProcessResult& result) {
    result = ProcessResult{};
    if (run.pid < 0) return true;
    const pid_t pid = static_cast<pid_t>(run.pid);
    const bool outputFits = drainOutput(run);
    if (!outputFits || gRunningInterrupted || (!run.stopping && Clock::now() >= run.deadline)) {
        const bool interrupted = gRunningInterrupted != 0;
        gRunningGroup = 0;
        killGroup(pid);
        if (interrupted) {
            result.interrupted = true;
            result.error = "ended because the editor was asked to quit";
        } else if (!outputFits) {
            result.outputCut = true;
            result.error = "output passed " + std::to_string(run.maxOutput) +
                           " bytes; the command was ended";
        } else {
            result.timedOut = true;
            result.error = "timed out and was ended";
        }
        forgetRunning(run, result);
        return true;
    }
    if (run.stopping && Clock::now() >= run.killAt) kill(-pid, SIGKILL);
    // Finished once its output is closed (its children may hold the pipe after it) and it has
    // ended; looked at without reaping, so that the group stays ours until forgotten.
    if (run.out >= 0) return false;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == 0)
        return false;
    gRunningGroup = 0;
    int status = 0;
    pid_t done;
    do done = waitpid(pid, &status, 0);
    while (done < 0 && errno == EINTR);
    if (done != pid) status = -1;
    if (run.stopping) {
        result.stopped = true;
        result.error = "stopped";
    } else {
        describeExit(status, result);
    }
    forgetRunning(run, result);
    return true;
}

void stopShellCommand(RunningCommand& run, std::chrono::milliseconds grace) {
    if (run.pid < 0 || run.stopping) return;
    run.stopping = true;
    run.killAt = Clock::now() + grace;
    kill(-static_cast<pid_t>(run.pid), SIGTERM);
}

void endShellCommand(RunningCommand& run) {
    if (run.pid < 0) return;
    gRunningGroup = 0;
    killGroup(static_cast<pid_t>(run.pid));
    ProcessResult ignored;
    forgetRunning(run, ignored);
}

ProcessResult runCapture(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                         size_t maxOutputBytes) {
    return runCollecting(argv, false, timeout, maxOutputBytes);
}

ProcessResult startDetached(const std::vector<std::string>& argv) {
    pid_t pid = -1;
    if (const int err = spawnChild(argv, ChildFds{}, pid); err != 0) return startFailure(argv, err);
    // The reaper touches nothing but the child's exit status.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    ProcessResult result;
    result.ok = true;
    return result;
}

ProcessResult osOpen(const std::string& target) {
#ifdef __APPLE__
    return startDetached({"open", target});
#else
    return startDetached({"xdg-open", target});
#endif
}
