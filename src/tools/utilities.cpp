// Word count, date insertion, the help documents and the Run command.
#include "tools/utilities.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "document/buffer.h"
#include "document/editing.h"
#include "files/office_import.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/process.h"
#include "platform/text.h"
#include "state/globals.h"

// Counts a word at each non-space character that starts a line or follows a space, so no word runs
// across a line end; characters are runes, and line ends are not counted. Example: "a  bc" gives 2
// words and 5 characters.
void wordCount() {
    i64 words = 0;
    i64 chars = 0;
    for (const std::string_view line : gLines) {
        bool inWord = false;
        for (i64 i = 0; i < byteLen(line);) {
            const i64 next = nextRuneStart(line, i);
            const int32_t cp =
                decodeUtf8Char(line.substr(static_cast<size_t>(i), static_cast<size_t>(next - i)));
            // A byte sequence that does not decode (cp below 0) counts as a non-space character,
            // so it can start or continue a word.
            const bool space = cp >= 0 && isUnicodeSpace(cp);
            if (!space && !inWord) ++words;
            inWord = !space;
            ++chars;
            i = next;
        }
    }
    // An empty document still reports one line.
    const i64 lines = std::max<i64>(static_cast<i64>(gLines.size()), 1);
    gMessage = "Words: " + std::to_string(words) + "    Lines: " + std::to_string(lines) +
               "    Characters: " + std::to_string(chars);
}

std::string formatLongDate(int year, int month, int day) {
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    // A month outside 1-12 is written as "?" instead of indexing past the table.
    const char* name = month >= 1 && month <= 12 ? kMonths[month - 1] : "?";
    return std::string(name) + " " + std::to_string(day) + ", " + std::to_string(year);
}

void insertTodaysDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted to the form formatLongDate
    // takes.
    insertTextAtCursor(formatLongDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
    gMessage = "Date inserted";
}

// --- Help documents ---------------------------------------------------------------------------

// QY_DOCS_FROM_BINDIR, from the build: where an installed program's documents lie, seen from
// the folder that holds the program ("../share/quillory" for bin and share under one prefix).
std::string programDocumentPath(const std::string& exePath, const std::string& name) {
    const size_t slash = exePath.rfind('/');
    // A path without a slash gives no folder to look in, so the bare name is returned.
    if (slash == std::string::npos) return name;
    const std::string beside = exePath.substr(0, slash + 1) + name;
    if (pathExists(beside)) return beside;
    // Example: exePath "/usr/bin/qy" with "../share/quillory" gives
    // "/usr/bin/../share/quillory/help.html", which normalizes to "/usr/share/quillory/help.html".
    const std::filesystem::path installed =
        (std::filesystem::path(exePath.substr(0, slash + 1)) / QY_DOCS_FROM_BINDIR / name)
            .lexically_normal();
    // When neither file exists, the path beside the program is returned, so the failure message
    // names that place.
    return pathExists(installed.string()) ? installed.string() : beside;
}

void openDocInBrowser(const std::string& name, const std::string& friendly) {
    const std::string path = programDocumentPath(executablePath(), name);
    if (!osOpen(path).ok) {
        gMessage = "Could not open " + friendly + " (" + path + ")";
        return;
    }
    gMessage = "Opened " + friendly + " in your browser";
}

// Without a display, xdg-open falls back to a text browser, which would draw over the editor's
// own screen, or fails after we have let go of it; only a desktop session gets the browser.
static bool desktopCanShowDocuments() {
#ifdef __APPLE__
    return true;
#else
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
#endif
}

bool openHelpViewer(const std::string& path, const std::string& friendly, i64 width) {
    std::string html;
    if (const SysStatus read = readWholeFile(path, html); !read) {
        gMessage = "Could not open " + friendly + " (" + path + "): " + read.reason;
        return false;
    }
    // The import lays paragraphs out between the document's margins; the viewer wants them
    // between its own edges, unjustified, and the user's settings back afterwards.
    const i64 left = gLeftMargin, right = gRightMargin;
    // htmlToLines lays text out by the global margins and justify flag, so they are swapped around
    // the call and restored before either return below.
    const bool justify = gJustify;
    gLeftMargin = 1;
    // Example: width 80 gives a right margin of 79; a 10-column screen still gets 20 and a
    // 200-column one 100.
    gRightMargin = std::clamp<i64>(width - 1, 20, 100);
    gJustify = false;
    OfficeImport text = htmlToLines(html);
    gLeftMargin = left;
    gRightMargin = right;
    gJustify = justify;
    if (!text.error.empty()) {
        gMessage = "Could not open " + friendly + " (" + path + "): " + text.error;
        return false;
    }
    gHelpViewLines = std::move(text.lines.lines);
    gHelpViewTitle = friendly;
    // Opening a page while the viewer is already showing one keeps the mode from before the first,
    // so going back never returns to "help" itself.
    if (gMode != "help") gHelpViewBack = gMode;
    gHelpViewTop = 0;
    gHelpViewQuick = false;
    gMode = "help";
    gMessage.clear();
    return true;
}

void openHelpDocument(const std::string& name, const std::string& friendly) {
    const std::string path = programDocumentPath(executablePath(), name);
    // The browser is tried only where a display exists; without one, or when the opener fails, the
    // built-in viewer takes the document at screen width gW.
    if (desktopCanShowDocuments() && osOpen(path).ok) {
        gMessage = "Opened " + friendly + " in your browser";
        return;
    }
    openHelpViewer(path, friendly, gW);
}

// --- Run command ------------------------------------------------------------------------------

// The output on one line: trimmed, carriage returns dropped, each line feed shown as " | ".
static std::string oneLine(const std::string& output) {
    // Trimming comes first, so a trailing line feed leaves no " | " at the end. Example:
    // "a\r\nb\n" becomes "a | b".
    const std::string_view trimmed = trimSpace(output);
    std::string line;
    line.reserve(trimmed.size());
    for (char c : trimmed) {
        if (c == '\r') continue;
        if (c == '\n')
            line += " | ";
        else
            line += c;
    }
    return line;
}

void runCommandWithLimits(const std::string& cmd, std::chrono::milliseconds timeout,
                          size_t outputCap) {
    // A blank command, or a start while one is still running, is ignored without a message.
    if (trimSpace(cmd).empty() || runCommandActive()) return;
    const ProcessResult started = startShellCommand(cmd, timeout, outputCap, gRunCommand);
    if (!started.ok) {
        gMessage = "Run failed: " + started.error;
        return;
    }
    gMessage = "Running… Esc to stop";
    gRunNextLook = std::chrono::steady_clock::now() + kRunLookEvery;
}

bool runCommandActive() {
    // gRunCommand.pid is non-negative only between a successful start and the end of the command.
    return gRunCommand.pid >= 0;
}

long runCommandMsUntilLook(std::chrono::steady_clock::time_point now) {
    if (!runCommandActive()) return -1;
    // Rounding up keeps a wait of 0.4 ms from reading as 0; an overdue look gives a negative
    // count, which the clamp turns into 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(gRunNextLook - now).count();
    return std::max<long>(0, static_cast<long>(left));
}

void runCommandTick() {
    if (!runCommandActive()) return;
    // The next look is scheduled before polling, so each call pushes it out by kRunLookEvery
    // whether or not the command has ended.
    gRunNextLook = std::chrono::steady_clock::now() + kRunLookEvery;
    // The limits are read from gRunCommand before it goes to pollShellCommand, and the failure
    // message below reports them.
    const size_t outputCap = gRunCommand.maxOutput;
    const std::chrono::milliseconds timeout = gRunCommand.timeout;
    ProcessResult run;
    // A false result means the command has not ended; nothing changes until a later tick.
    if (!pollShellCommand(gRunCommand, run)) return;
    const std::string output = oneLine(run.output);
    if (run.ok) {
        gMessage = output.empty() ? "Ran (no output)" : "Run: " + output;
        return;
    }
    // Reached after stopRunCommand: an Esc stop is reported as such, ahead of the failure causes
    // below.
    if (run.stopped) {
        gMessage = "Run stopped" + (output.empty() ? "" : ": " + output);
        return;
    }
    // A command we ended says so first: its output alone would read as if it had finished.
    std::string why;
    if (run.timedOut) {
        // The timeout is shown in seconds: a limit of 30000 ms is divided by 1000 before formatG
        // writes it.
        why = "still running after " +
              formatG(static_cast<double>(timeout.count()) / 1000.0) + " s, so it was ended";
    } else if (run.outputCut) {
        why = "more than " + std::to_string(outputCap) + " bytes of output, so it was ended";
    } else if (run.interrupted) {
        why = "ended because the editor was asked to quit";
    }
    // The " | " separator appears only when there is both a cause and output; a failure with no
    // known cause shows its output alone.
    gMessage = "Run failed: " + why + (!why.empty() && !output.empty() ? " | " : "") + output;
}

void stopRunCommand() {
    if (!runCommandActive()) return;
    // The command is still active after this call; its end is reported by a later runCommandTick
    // as "Run stopped".
    stopShellCommand(gRunCommand, kRunStopGrace);
    gMessage = "Stopping the command…";
}

void endRunCommand() {
    endShellCommand(gRunCommand);
}

void doRunDos(const std::string& cmd) {
    // Uses the default limits: 30 s of running and 64 KiB of output.
    runCommandWithLimits(cmd, kRunTimeout, kRunOutputCap);
}
