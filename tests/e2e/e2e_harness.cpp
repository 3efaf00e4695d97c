/*
 * Runs a program on the slave side of a pseudo-terminal and feeds everything it writes into a
 * libvterm screen, so tests read cells, rows and terminal modes as a user would see them. A
 * session is built first (emulator plus scratch directory), fixture files are written, start forks
 * the child, and then send and the waitFor family drive it. waitFor advances only by calling pump,
 * which moves at most one chunk from the master side into feed and libvterm. The emulator
 * callbacks update the mode fields and the bell count during feed, and they write answers to
 * terminal queries back to the child. waitExit and the destructor end the child and reap it.
 */
#include "e2e/e2e_harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Encodes one code point as UTF-8 by its range: one byte below 0x80, two below 0x800, three below
// 0x10000, otherwise four. For example, 0x4E2D gives 0xE4, then 0x80|0x38 = 0xB8, then 0x80|0x2D =
// 0xAD.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// libvterm marks the right half of a double-width character with this value.
constexpr uint32_t kWideContinuation = 0xFFFFFFFF;

// Builds a sanitizer option string: the defaults, then any inherited value of the same variable,
// then the log path. For example, ASAN_OPTIONS set to detect_leaks=0 gives
// "abort_on_error=0:detect_leaks=0:log_path=<scratch>/asan".
std::string sanitizerOptions(const char* name, const std::filesystem::path& logBase,
                             const char* defaults) {
    std::string value = defaults;
    if (const char* inherited = getenv(name); inherited && *inherited) {
        value += ':';
        value += inherited;
    }
    // Reports go to files: on the pseudo-terminal they would only garble the screen under test.
    value += ":log_path=" + logBase.string();
    return value;
}

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

// Static libvterm callbacks; each receives the session as its user pointer, and the friend
// declaration lets them write its private state.
struct EmulatorCallbacks {
    static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* session = static_cast<TerminalSession*>(user);
        switch (prop) {
            case VTERM_PROP_ALTSCREEN:
                session->altScreen_ = value->boolean != 0;
                break;
            case VTERM_PROP_CURSORVISIBLE:
                session->cursorVisible_ = value->boolean != 0;
                break;
            case VTERM_PROP_MOUSE:
                session->mouseMode_ = value->number;
                break;
            default:
                break;
        }
        // Returning 1 tells libvterm the property was handled; properties not listed are ignored.
        return 1;
    }

    static int bell(void* user) {
        ++static_cast<TerminalSession*>(user)->bells_;
        return 1;
    }

    // Answers to the program's terminal queries (device attributes, cursor reports).
    static void output(const char* bytes, size_t len, void* user) {
        auto* session = static_cast<TerminalSession*>(user);
        // Passes false so writeAll never pumps from here: this runs inside feed, and pumping would
        // feed libvterm again while it is still handling input. Before start there is no master
        // and the answer is dropped.
        if (session->master_ >= 0) session->writeAll(std::string_view(bytes, len), false);
    }
};

// Only property changes and the bell are reported; screen contents are read on demand through
// cell, so damage and scrolling notifications are left unset.
static const VTermScreenCallbacks kScreenCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = EmulatorCallbacks::setTermProp,
    .bell = EmulatorCallbacks::bell,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

std::string ExitStatus::describe() const {
    if (exited) return "exit status " + std::to_string(code);
    return std::string("killed by signal ") + std::to_string(signal) + " (" + strsignal(signal) +
           ")";
}

std::vector<std::string> quilloryArgv(std::vector<std::string> args) {
    args.insert(args.begin(), programUnderTest());
    return args;
}

std::string programUnderTest() {
    const char* installed = getenv("QY_E2E_BINARY");
    // An empty QY_E2E_BINARY counts as unset, so the build's QY_BINARY path is used.
    return installed != nullptr && *installed != '\0' ? installed : QY_BINARY;
}

TerminalSession::TerminalSession(int cols, int rows) : cols_(cols), rows_(rows) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillory-e2e-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the writable buffer of tmpl is passed.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    // scratch_ must be set before homeDir and workDir are used, because both are built from it.
    scratch_ = tmpl;
    std::filesystem::create_directory(homeDir());
    std::filesystem::create_directory(workDir());

    vt_ = vterm_new(rows, cols);
    // Output bytes are decoded as UTF-8, which cell relies on for multi-byte and combining
    // characters.
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, EmulatorCallbacks::output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
    // With the alternate screen enabled, a switch such as ?1049h swaps buffers and is reported as
    // VTERM_PROP_ALTSCREEN.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

TerminalSession::~TerminalSession() {
    if (pid_ > 0 && !reaped_) {
        // A child still running is killed and then waited for with blocking, so no zombie outlives
        // the session.
        kill(pid_, SIGKILL);
        reap(true);
    }
    if (master_ >= 0) close(master_);
    vterm_free(vt_);
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(scratch_, ignored);
}

std::filesystem::path TerminalSession::workDir() const {
    return scratch_ / "work";
}
std::filesystem::path TerminalSession::homeDir() const {
    return scratch_ / "home";
}

std::filesystem::path TerminalSession::writeFile(const std::string& name,
                                                 std::string_view bytes) const {
    std::filesystem::path path = workDir() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so this also catches a file that could not be opened.
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return path;
}

void TerminalSession::start(const std::vector<std::string>& argv,
                            const std::vector<std::pair<std::string, std::string>>& extraEnv) {
    // A session runs one child; a second start throws.
    if (pid_ > 0) throw std::logic_error("session already started");
    const char* path = getenv("PATH");
    std::vector<std::string> env = {
        "TERM=xterm-256color",
        "COLORTERM=truecolor",
        "HOME=" + homeDir().string(),
        "LANG=C.UTF-8",
        std::string("PATH=") + (path ? path : "/usr/local/bin:/usr/bin:/bin"),
        "ASAN_OPTIONS=" + sanitizerOptions("ASAN_OPTIONS", scratch_ / "asan", "abort_on_error=0"),
        "UBSAN_OPTIONS=" +
            sanitizerOptions("UBSAN_OPTIONS", scratch_ / "ubsan", "print_stacktrace=1"),
    };
    // An extra variable of a name already set replaces it: a second entry would go unseen.
    for (const auto& [name, value] : extraEnv) {
        // The prefix includes '=', so a name matches only exactly: LANG replaces "LANG=C.UTF-8"
        // but would not replace a LANGUAGE entry.
        const std::string prefix = name + "=";
        auto same = std::find_if(env.begin(), env.end(),
                                 [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
        if (same != env.end())
            *same = prefix + value;
        else
            env.push_back(prefix + value);
    }

    // Everything the child needs is built before fork: it may only make async-signal-safe calls.
    std::vector<char*> argvPtrs, envPtrs;
    for (const auto& a : argv) argvPtrs.push_back(const_cast<char*>(a.c_str()));
    argvPtrs.push_back(nullptr);
    for (const auto& e : env) envPtrs.push_back(const_cast<char*>(e.c_str()));
    envPtrs.push_back(nullptr);
    std::string work = workDir().string();

    struct winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(cols_);
    // The window size is given at fork time, so the child sees cols_ by rows_ from its first call.
    pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
    if (pid < 0) throw std::runtime_error(std::string("forkpty: ") + strerror(errno));
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        // A forked child inherits the parent's blocked signals and ignored dispositions; clearing
        // both lets the program's own signal handling, and the signal tests, behave as they do
        // when it is started from a shell.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGWINCH, SIGCHLD})
            ::signal(sig, SIG_DFL);
        // No descriptor of the harness beyond the terminal's standard streams reaches the program.
        closefrom(3);
        if (noSignalKeys_) {
            struct termios modes;
            if (tcgetattr(STDIN_FILENO, &modes) == 0) {
                modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
                tcsetattr(STDIN_FILENO, TCSANOW, &modes);
            }
        }
        // 126 for a failed chdir and 127 for a failed exec, the shell's codes for "cannot run" and
        // "not found".
        if (chdir(work.c_str()) != 0) _exit(126);
        execve(argvPtrs[0], argvPtrs.data(), envPtrs.data());
        const char msg[] = "e2e harness: exec failed\r\n";
        // Descriptor 2 is the pseudo-terminal, so the message lands on the emulated screen and
        // shows in dump.
        ssize_t ignored = write(2, msg, sizeof msg - 1);
        (void)ignored;
        _exit(127);
    }
    pid_ = pid;
    // A non-blocking master lets pump's read and writeAll's write return EAGAIN instead of hanging
    // the test.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Keeps the master from leaking into other programs the test process may exec later.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
}

void TerminalSession::feed(const char* bytes, size_t len) {
    // Every byte is kept in output_ as well as fed to the emulator, so tests can check raw escape
    // sequences.
    output_.append(bytes, len);
    vterm_input_write(vt_, bytes, len);
}

void TerminalSession::pump(std::chrono::milliseconds timeout) {
    if (master_ < 0 || eof_) {
        // With nothing to read, sleeping the whole timeout still lets waitFor's deadline pass
        // instead of spinning.
        std::this_thread::sleep_for(timeout);
        return;
    }
    struct pollfd pfd = {master_, POLLIN, 0};
    int ready = poll(&pfd, 1, static_cast<int>(timeout.count()));
    if (ready <= 0) return;
    char buf[4096];
    // At most one 4096-byte chunk per call; waitFor rechecks its condition between chunks.
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
        feed(buf, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // Linux answers EIO once the last holder of the slave side has closed it.
        eof_ = true;
    }
}

bool TerminalSession::waitFor(const std::function<bool()>& done,
                              std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // The condition is checked before any pump, so one that already holds returns at once, and
        // a zero timeout checks exactly once.
        if (done()) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) return false;
        // Slices of at most 50 ms keep the condition rechecked at least that often even when no
        // output arrives.
        pump(std::min(left, std::chrono::milliseconds(50)));
    }
}

bool TerminalSession::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
    return waitFor([&] { return screenContains(text); }, timeout);
}

bool TerminalSession::waitForTextInRow(int y, std::string_view text,
                                       std::chrono::milliseconds timeout) {
    return waitFor([&] { return rowText(y).find(text) != std::string::npos; }, timeout);
}

Cell TerminalSession::cell(int x, int y) const {
    Cell out;
    VTermScreenCell raw;
    if (x < 0 || y < 0 || x >= cols_ || y >= rows_ ||
        !vterm_screen_get_cell(screen_, VTermPos{y, x}, &raw)) {
        // Coordinates off the screen, or a cell libvterm cannot give, yield empty text with every
        // other field at its default.
        out.text = "";
        return out;
    }
    if (raw.chars[0] == kWideContinuation) {
        out.width = 0;
    } else if (raw.chars[0] == 0) {
        out.text = " ";
    } else {
        // A base character and its combining marks share one cell; for example "e" followed by
        // U+0301 comes out as "e\xcc\x81".
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i]; ++i)
            appendUtf8(out.text, raw.chars[i]);
    }
    if (raw.chars[0] != kWideContinuation) out.width = raw.width;
    // The default-colour flags are read before the conversion, which replaces default and indexed
    // colours with their RGB values.
    out.defaultFg = VTERM_COLOR_IS_DEFAULT_FG(&raw.fg);
    out.defaultBg = VTERM_COLOR_IS_DEFAULT_BG(&raw.bg);
    vterm_screen_convert_color_to_rgb(screen_, &raw.fg);
    vterm_screen_convert_color_to_rgb(screen_, &raw.bg);
    out.fg = {raw.fg.rgb.red, raw.fg.rgb.green, raw.fg.rgb.blue};
    out.bg = {raw.bg.rgb.red, raw.bg.rgb.green, raw.bg.rgb.blue};
    out.bold = raw.attrs.bold;
    out.italic = raw.attrs.italic;
    out.underline = raw.attrs.underline != VTERM_UNDERLINE_OFF;
    out.strike = raw.attrs.strike;
    out.reverse = raw.attrs.reverse;
    return out;
}

std::string TerminalSession::text(int x, int y, int count) const {
    // For example, text(0, 0, 5) over a wide character, x, e with an accent and y gives all four:
    // the wide character's right half contributes "".
    int end = count < 0 ? cols_ : std::min(cols_, x + count);
    std::string out;
    // A negative x starts at column 0, while the end still counts from x.
    for (int col = std::max(0, x); col < end; ++col) out += cell(col, y).text;
    return out;
}

bool TerminalSession::screenContains(std::string_view needle) const {
    // Rows are searched one by one, so a needle split across a row boundary is not found.
    for (int y = 0; y < rows_; ++y)
        if (rowText(y).find(needle) != std::string::npos) return true;
    return false;
}

void TerminalSession::writeAll(std::string_view bytes, bool pumpWhileBlocked) {
    while (!bytes.empty()) {
        ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // A child that is busy writing stops reading; draining its output unblocks it.
            if (pumpWhileBlocked) {
                pump(10ms);
            } else {
                struct pollfd pfd = {master_, POLLOUT, 0};
                // When no room appears within a second, the rest of the bytes is dropped.
                if (poll(&pfd, 1, 1000) <= 0) return;
            }
        } else {
            return;  // the child is gone; what it would have read no longer matters
        }
    }
}

void TerminalSession::send(std::string_view bytes) {
    // Does nothing before start.
    if (master_ >= 0) writeAll(bytes, true);
}

bool TerminalSession::sendWithin(std::string_view bytes, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!bytes.empty() && master_ >= 0) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The deadline is checked only while the child is not reading; false means bytes were
            // left unsent.
            if (Clock::now() >= deadline) return false;
            pump(10ms);
        } else {
            return true;  // the child is gone
        }
    }
    return true;
}

void TerminalSession::sendMouseClick(int x, int y, MouseButton button) {
    // Press then release with the same code; for cell (0, 0) this sends "\x1b[<0;1;1M" then
    // "\x1b[<0;1;1m".
    sendMouseReport(static_cast<int>(button), x, y);
    sendMouseReport(static_cast<int>(button), x, y, true);
}

void TerminalSession::sendMouseReport(int code, int x, int y, bool released) {
    // SGR reports count columns and rows from 1, hence the +1.
    send("\x1b[<" + std::to_string(code) + ";" + std::to_string(x + 1) + ";" +
         std::to_string(y + 1) + (released ? "m" : "M"));
}

void TerminalSession::resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    vterm_set_size(vt_, rows, cols);
    struct winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    // Before start only the emulator changes size; start then passes the new size to forkpty.
    if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

void TerminalSession::signal(int sig) {
    // No signal is sent once the child has been reaped, when its process id may already belong to
    // another process.
    if (pid_ > 0 && !reaped_) kill(pid_, sig);
}

bool TerminalSession::reap(bool block) {
    // Returns false before start; once the child is reaped, returns true without calling waitpid
    // again.
    if (pid_ <= 0 || reaped_) return reaped_;
    int status = 0;
    pid_t got;
    do {
        got = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == pid_) {
        reaped_ = true;
        // The raw status is kept for waitExit to decode.
        waitStatus_ = status;
    }
    return reaped_;
}

bool TerminalSession::running() {
    // False before start and after the child has been reaped.
    return pid_ > 0 && !reap(false);
}

bool TerminalSession::waitExit(ExitStatus& status, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::optional<Clock::time_point> reapedAt;
    while (Clock::now() < deadline) {
        if (reap(false) && !reapedAt) reapedAt = Clock::now();
        // Stops as soon as the child is reaped and its terminal has reached end-of-file.
        if (reapedAt && eof_) break;
        // A grandchild may still hold the terminal open; the child's own output is in by now.
        if (reapedAt && Clock::now() - *reapedAt > 2s) break;
        pump(20ms);
    }
    // Still running at the deadline: status is left unchanged.
    if (!reaped_) return false;
    status.exited = WIFEXITED(waitStatus_);
    status.code = status.exited ? WEXITSTATUS(waitStatus_) : 0;
    // Only one of code and signal is set; a process that ended through exit has signal 0.
    status.signal = WIFSIGNALED(waitStatus_) ? WTERMSIG(waitStatus_) : 0;
    return true;
}

std::string TerminalSession::dump() const {
    std::ostringstream out;
    out << "\n--- screen " << cols_ << "x" << rows_ << " ---\n";
    for (int y = 0; y < rows_; ++y) {
        std::string row = rowText(y);
        // find_last_not_of gives npos for an all-blank row, and npos + 1 wraps to 0, so the row is
        // emptied.
        row.erase(row.find_last_not_of(' ') + 1);
        // Rows below 10 get a leading space so the bars line up.
        out << (y < 10 ? " " : "") << y << "|" << row << "\n";
    }
    out << "--- altscreen " << altScreen_ << ", cursor visible " << cursorVisible_
        << ", mouse mode " << mouseMode_ << ", bells " << bells_ << ", child "
        << (pid_ <= 0 ? "not started"
            : reaped_ ? "ended"
                      : "running")
        << " ---\n";
    out << sanitizerReports();
    return out.str();
}

std::string TerminalSession::sanitizerReports() const {
    std::string reports;
    std::error_code ec;
    // The error_code overload yields no entries instead of throwing when the directory cannot be
    // read.
    for (const auto& entry : std::filesystem::directory_iterator(scratch_, ec)) {
        std::string name = entry.path().filename().string();
        // Files are picked by their "asan" and "ubsan" name prefixes, the log_path bases set in
        // start.
        if (name.rfind("asan", 0) == 0 || name.rfind("ubsan", 0) == 0)
            reports += "--- " + name + " ---\n" + readWhole(entry.path()).substr(0, 8000) + "\n";
    }
    return reports;
}

}  // namespace e2e
