// Driving the editor screen from end-to-end tests: starting the program on a file, the bytes of
// the keys a terminal sends, and reading the status line, text rows, message line and the
// program's own cursor cell off the emulated screen of an 80 x 24 terminal.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_harness.h"

namespace e2e {

// Where the editor screen sits inside the frame of an 80 x 24 terminal.
inline constexpr int kStatusY = 2;
inline constexpr int kFirstTextY = 4;
inline constexpr int kTextRows = 18;
inline constexpr int kMessageY = 22;
inline constexpr int kTextX = 1;
inline constexpr int kContentWidth = 78;

// What a terminal sends for the keys the tests press.
namespace keys {
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kPgUp = "\x1b[5~";
inline constexpr std::string_view kPgDn = "\x1b[6~";
inline constexpr std::string_view kEnter = "\r";
}  // namespace keys

// The byte Ctrl and `letter` send: ctrl('k') is 0x0b.
std::string ctrl(char letter);
// `text` wrapped in the bracketed-paste markers.
std::string bracketedPaste(std::string_view text);

// Writes `name` into the session's working directory with `bytes` (no file when `bytes` is
// absent), starts the program with `name` as its argument and waits until the status line
// shows the name and the size popup of start-up has gone. `extraEnv` as TerminalSession::start.
std::unique_ptr<TerminalSession> openEditor(
    const std::string& name, std::optional<std::string_view> bytes,
    const std::vector<std::pair<std::string, std::string>>& extraEnv = {});

// Rows of the editor screen, trailing spaces removed.
std::string statusText(const TerminalSession& s);
std::string messageText(const TerminalSession& s);
std::string textRow(const TerminalSession& s, int row);
// Every text row down to the last one that is not blank.
std::vector<std::string> textRows(const TerminalSession& s);

// The asterisk of a modified document on the status line.
bool modifiedMark(const TerminalSession& s);

bool isCursorCell(const Cell& c);
bool isBlockCell(const Cell& c);

// The terminal cell that the program draws as its cursor inside the text rows.
struct CellPos {
    int x = -1, y = -1;
    bool operator==(const CellPos&) const = default;
};
std::optional<CellPos> cursorCell(const TerminalSession& s);

bool waitForStatus(TerminalSession& s, std::string_view text);
bool waitForMessage(TerminalSession& s, std::string_view text);

std::string readFileBytes(const std::filesystem::path& path);

// The terminal is back in the state the program found it: normal screen, a visible cursor and
// no mouse reporting.
bool terminalRestored(const TerminalSession& s);

}  // namespace e2e
