// Small writing utilities: the word count, today's date, the help documents and running a
// shell command.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// Counts words, lines and characters of the whole document into the message line.
void wordCount();

// A date written out in English: "March 5, 2026" (month 1-12).
std::string formatLongDate(int year, int month, int day);

// Inserts today's local date at the cursor.
void insertTodaysDate();

// Opens `name` ("help.html", "whatsnew.html") with the desktop's document opener; `friendly`
// names it in the message.
void openDocInBrowser(const std::string& name, const std::string& friendly);
// Where the program at `exePath` keeps the document `name`: beside it (a build tree), else in
// the share folder of the prefix it was installed under; the first when neither exists, and
// `name` alone when the program's path is unknown.
std::string programDocumentPath(const std::string& exePath, const std::string& name);

// The Run command waits this long for a command and keeps this much of its output; past either
// the command is ended, so that a command that never finishes cannot freeze the editor.
inline constexpr std::chrono::milliseconds kRunTimeout{30000};
inline constexpr size_t kRunOutputCap = 64 * 1024;

// Runs the user's command through "sh -c" and shows its output, on one line, in the message.
void doRunDos(const std::string& cmd);
// doRunDos with its limits chosen by the caller.
void runCommandWithLimits(const std::string& cmd, std::chrono::milliseconds timeout,
                          size_t outputCap);
