// Small writing utilities: the word count, today's date, the help documents and running a
// shell command.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/measures.h"

// Counts words, lines and characters of the whole document into the message line.
void wordCount();

// A date written out in English: "March 5, 2026" (month 1-12).
std::string formatLongDate(int year, int month, int day);

// Inserts today's local date at the cursor.
void insertTodaysDate();

// Opens `name` ("help.html", "whatsnew.html") with the desktop's document opener; `friendly`
// names it in the message.
void openDocInBrowser(const std::string& name, const std::string& friendly);
// Help > Help and Help > What's New: the document in the browser where a desktop can show it,
// else (a console, a remote login, no opener) in the editor's own help viewer.
void openHelpDocument(const std::string& name, const std::string& friendly);
// Reads the HTML file at `path` into the help viewer, titled `friendly`, wrapped to fit
// `width` columns; false, with the message saying why, when it cannot be read.
bool openHelpViewer(const std::string& path, const std::string& friendly, i64 width);
// Where the program at `exePath` keeps the document `name`: beside it (a build tree), else in
// the share folder of the prefix it was installed under; the first when neither exists, and
// `name` alone when the program's path is unknown.
std::string programDocumentPath(const std::string& exePath, const std::string& name);

// The Run command lets a command run this long and keeps this much of its output; past either
// the command is ended, so that a command that never finishes cannot hold on for ever.
inline constexpr std::chrono::milliseconds kRunTimeout{30000};
inline constexpr size_t kRunOutputCap = 64 * 1024;
// How long a command stopped with Esc has to end before it is killed.
inline constexpr std::chrono::milliseconds kRunStopGrace{500};
// How often a running command is looked at.
inline constexpr std::chrono::milliseconds kRunLookEvery{25};

// Starts the user's command through "sh -c"; the editor goes on drawing while it runs, with
// "Running… Esc to stop" in the message, and its output is shown on one line once it ends (see
// runCommandTick).
void doRunDos(const std::string& cmd);
// doRunDos with its limits chosen by the caller.
void runCommandWithLimits(const std::string& cmd, std::chrono::milliseconds timeout,
                          size_t outputCap);
// A command started by doRunDos is still running.
bool runCommandActive();
// Milliseconds until the running command is to be looked at again; -1 when none runs.
long runCommandMsUntilLook(std::chrono::steady_clock::time_point now);
// Looks at the running command: collects its output and, once it has ended, shows it.
void runCommandTick();
// Esc while a command runs: asks it to end (TERM to its process group, KILL after the grace).
void stopRunCommand();
// The editor is ending: a command still running is killed with its process group.
void endRunCommand();
