// End-to-end harness: runs a program in a pseudo-terminal and keeps a real terminal emulator
// (libvterm) fed with its output, so tests assert on what a user would see on the screen.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

using namespace std::chrono_literals;

// Generous by default: the program runs under AddressSanitizer on a loaded machine.
inline constexpr std::chrono::milliseconds kWaitTimeout = 10s;

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// One cell of the emulator's screen. `text` is the cell's characters as UTF-8 ("" for the right
// half of a double-width character, " " for an empty cell).
struct Cell {
    std::string text;
    int width = 1;
    Rgb fg, bg;
    bool defaultFg = true, defaultBg = true;
    bool bold = false, italic = false, underline = false, strike = false, reverse = false;
};

struct ExitStatus {
    bool exited = false;  // ended through exit(); otherwise killed by `signal`
    int code = 0;
    int signal = 0;
    bool isSuccess() const { return exited && code == 0; }
    std::string describe() const;
};

// The program under test: the build's, or an installed copy named by QY_E2E_BINARY.
std::string programUnderTest();
// The path of the program under test followed by `args`.
std::vector<std::string> quilloryArgv(std::vector<std::string> args = {});

enum class MouseButton { Left = 0, Middle = 1, Right = 2 };

class TerminalSession {
   public:
    // Sets up the emulator and a scratch directory (holding the child's HOME and working
    // directory); `start` launches the child, so fixture files can be written first.
    TerminalSession(int cols, int rows);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Starts argv[0] with a fresh environment (TERM, COLORTERM, HOME, LANG, PATH, sanitizer
    // options) plus `extraEnv`, which replaces any of those it names; working directory
    // workDir().
    void start(const std::vector<std::string>& argv,
               const std::vector<std::pair<std::string, std::string>>& extraEnv = {});

    // From the next start on, the child's terminal sends no signals for ^C, ^\ and ^Z, also
    // after the program gave back the terminal's own modes: random input may not kill it then.
    void withoutSignalKeys() { noSignalKeys_ = true; }

    std::filesystem::path workDir() const;
    std::filesystem::path homeDir() const;
    // Writes a file into workDir() and returns its full path.
    std::filesystem::path writeFile(const std::string& name, std::string_view bytes) const;

    int cols() const { return cols_; }
    int rows() const { return rows_; }

    // Reads whatever output arrives within `timeout` into the emulator.
    void pump(std::chrono::milliseconds timeout);
    // Pumps output until `done` holds (checked after every chunk) or the time-out passes.
    bool waitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = kWaitTimeout);
    bool waitForText(std::string_view text, std::chrono::milliseconds timeout = kWaitTimeout);
    bool waitForTextInRow(int y, std::string_view text,
                          std::chrono::milliseconds timeout = kWaitTimeout);

    // Characters of columns [x, x + count) of row y, the right halves of double-width
    // characters left out; count < 0 means up to the end of the row.
    std::string text(int x, int y, int count = -1) const;
    std::string rowText(int y) const { return text(0, y); }
    bool screenContains(std::string_view needle) const;
    Cell cell(int x, int y) const;

    bool altScreen() const { return altScreen_; }
    bool cursorVisible() const { return cursorVisible_; }
    // 0 when the program asks for no mouse reports (VTERM_PROP_MOUSE_*).
    int mouseMode() const { return mouseMode_; }
    int bellCount() const { return bells_; }

    void send(std::string_view bytes);
    // send, giving up when the child has not taken every byte within `limit`: false then.
    bool sendWithin(std::string_view bytes, std::chrono::milliseconds limit);
    // Press and release of `button` at cell (x, y), in SGR form.
    void sendMouseClick(int x, int y, MouseButton button = MouseButton::Left);
    // One SGR mouse report at cell (x, y) with the button code a terminal sends: 0 a left press,
    // 32 motion with the left button held, 35 motion with none, 64 and 65 the wheel up and down;
    // `released` gives the release form of the report.
    void sendMouseReport(int code, int x, int y, bool released = false);
    // Resizes the emulator and the pseudo-terminal; the kernel sends SIGWINCH to the child.
    void resize(int cols, int rows);
    void signal(int sig);

    bool running();
    // Waits for the child to end and keeps draining its output until end-of-file, so the
    // terminal restore sequences it writes last reach the emulator. False on time-out.
    bool waitExit(ExitStatus& status, std::chrono::milliseconds timeout = kWaitTimeout);

    // Every byte the program has written to the terminal so far (since forgetOutput).
    const std::string& output() const { return output_; }
    void forgetOutput() { output_.clear(); }

    // The child's process id (-1 before start).
    pid_t pid() const { return pid_; }
    // What AddressSanitizer and UndefinedBehaviorSanitizer reported, each headed by its file's
    // name; "" when they reported nothing.
    std::string sanitizerReports() const;

    // The screen as text with row numbers, terminal modes, exit state and sanitizer reports.
    std::string dump() const;

   private:
    friend struct EmulatorCallbacks;
    void feed(const char* bytes, size_t len);
    bool reap(bool block);
    void writeAll(std::string_view bytes, bool pumpWhileBlocked);

    int cols_, rows_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::filesystem::path scratch_;
    pid_t pid_ = -1;
    int master_ = -1;
    bool eof_ = false;
    bool reaped_ = false;
    int waitStatus_ = 0;
    bool altScreen_ = false;
    bool cursorVisible_ = true;
    int mouseMode_ = 0;
    int bells_ = 0;
    bool noSignalKeys_ = false;
    std::string output_;
};

}  // namespace e2e
