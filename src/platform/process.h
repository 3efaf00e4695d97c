// Starting other programs. Nothing here goes through a shell unless the caller asks for "sh"
// "-c" itself; text for a program travels on its standard input, never on its command line.
// Every child runs in a process group of its own with the default signal mask and dispositions,
// and inherits none of our descriptors beyond the three standard ones we give it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ProcessResult {
    bool ok = false;         // started and ended by itself with status 0 (or, detached, started)
    std::string error;       // why not, as a short text: "cannot start lp: ...", "exited with
                             // status 1", "timed out and was ended", ...
    std::string output;      // the captured output, for runShellCapture
    bool timedOut = false;   // the child was still running at the time-out and was killed
    bool outputCut = false;  // the output passed the cap; the child was killed there
    bool interrupted = false;  // the editor was asked to end while the child ran: it was killed
    bool stopped = false;      // stopShellCommand ended it
    int startError = 0;      // the errno when the program could not be started at all
};

// --- Cutting a child short ---------------------------------------------------------------------
// A signal that asks the editor to end (a hang-up, TERM) must not wait for a print command's two
// minutes: interruptChildCommands, called from the signal handler, ends the child being waited
// for (or the next one, until clearChildInterrupt) with its whole process group, and the run
// returns with `interrupted`.

// Sets up what interruptChildCommands needs; false when it cannot. Called once, before signals
// are caught.
bool prepareChildInterrupt();
// Async-signal-safe.
void interruptChildCommands();
// The signal has been answered: children run to their end again.
void clearChildInterrupt();

// Runs argv (argv[0] looked up in PATH) with `input` on its standard input and waits for it.
// Its output and error output are thrown away. A child still running after `timeout` is killed
// with its whole process group.
ProcessResult runWithInput(const std::vector<std::string>& argv, std::string_view input,
                           std::chrono::milliseconds timeout);

// Runs "sh -c command" with nothing on standard input, in a session of its own without a
// controlling terminal, and collects what it writes to standard output and standard error, in
// the order it writes it. Output beyond maxOutputBytes ends the
// child, as does the time-out; either way the output so far is kept.
ProcessResult runShellCapture(const std::string& command, std::chrono::milliseconds timeout,
                              size_t maxOutputBytes);

// --- A shell command that runs while the editor goes on ----------------------------------------
// As runShellCapture, but startShellCommand returns at once and the caller looks at the command
// now and then with pollShellCommand until it has ended. Only one runs at a time: a signal that
// asks the editor to end (interruptChildCommands) kills its whole process group.
struct RunningCommand {
    int pid = -1;  // the child, which leads its session and process group; -1: none
    int out = -1;  // the read end of its output and error output
    std::string output;
    size_t maxOutput = 0;
    std::chrono::milliseconds timeout{0};
    std::chrono::steady_clock::time_point deadline;
    bool stopping = false;  // stopShellCommand asked it to end
    std::chrono::steady_clock::time_point killAt;  // when stopping: KILL from here on
};

// Starts "sh -c command"; ok when it runs.
ProcessResult startShellCommand(const std::string& command, std::chrono::milliseconds timeout,
                                size_t maxOutputBytes, RunningCommand& run);
// Collects what the command wrote since the last look and settles its end: true once it has
// ended by itself or been ended (time-out, output cap, stop, a signal to the editor), with
// `result` as runShellCapture gives it and `run` empty again. Never waits.
bool pollShellCommand(RunningCommand& run, ProcessResult& result);
// Asks the command's process group to end with TERM; pollShellCommand sends KILL once `grace`
// has passed.
void stopShellCommand(RunningCommand& run, std::chrono::milliseconds grace);
// Kills the command's process group at once and reaps it (the editor is ending).
void endShellCommand(RunningCommand& run);

// Runs argv (argv[0] looked up in PATH) with nothing on standard input and collects its standard
// output; its error output is thrown away. Output beyond maxOutputBytes ends the child, as does
// the time-out.
ProcessResult runCapture(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                         size_t maxOutputBytes);

// Starts argv (argv[0] looked up in PATH) and does not wait for it; it is reaped in the
// background when it ends. ok when it could be started.
ProcessResult startDetached(const std::vector<std::string>& argv);

// Starts the desktop's document opener on `target` ("open" on macOS, "xdg-open" elsewhere), not
// waiting for it. ok when it could be started.
ProcessResult osOpen(const std::string& target);
