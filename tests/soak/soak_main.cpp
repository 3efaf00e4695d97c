// The soak: the sanitizer build of the editor in a real pseudo-terminal, fed random terminal bytes
// (keys, escape sequences of every kind, mouse reports, pastes, some never ended) for as long as
// asked. It fails on any sanitizer report, on an exit other than a normal quit, on a hang (no
// output within 5 s of a window-size change, which always repaints), and on a resident size that
// keeps growing. scripts/soak.sh builds and runs it.
//
//   qy_soak MINUTES [SEED]
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "e2e/e2e_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long a program that got a new window size may stay silent before it counts as hung.
constexpr auto kHangLimit = 5s;
// Resident size is sampled this often; it "keeps growing" when the largest sample of each of
// this many windows in a row is above the last one's and the whole rise passes the bound.
constexpr auto kRssWindow = 30s;
constexpr int kGrowingWindows = 10;
constexpr long kGrowthBoundKb = 150 * 1024;

std::string pick(std::mt19937_64& rng, std::initializer_list<const char*> options) {
    return *(options.begin() + rng() % options.size());
}

// One piece of terminal input.
std::string randomPiece(std::mt19937_64& rng, int cols, int rows) {
    const auto n = [&](int below) {
        return static_cast<int>(rng() % static_cast<unsigned>(below));
    };
    switch (n(20)) {
        case 0:
        case 1:
        case 2:
        case 3: {
            std::string word;
            for (int i = 1 + n(8); i > 0; --i) word += static_cast<char>('a' + n(26));
            return word + (n(3) ? " " : "\r");
        }
        case 4:
            return pick(rng, {"é", "字", "🙂", "e\xcc\x81", "\xe2\x80\x8b", "ß",
                              "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"});
        case 5:
        case 6:
        case 7:
            // Control keys: movement, deletion, the prefixes and what follows them.
            return std::string(1, static_cast<char>(n(32))) +
                   (n(2) ? std::string(1, static_cast<char>('a' + n(26))) : "");
        case 8:
        case 9:
            return pick(
                rng, {"\x1b[A",     "\x1b[B",     "\x1b[C",    "\x1b[D",    "\x1b[H",
                      "\x1b[F",     "\x1b[1~",    "\x1b[4~",   "\x1b[2~",   "\x1b[3~",
                      "\x1b[5~",    "\x1b[6~",    "\x1bOP",    "\x1bOQ",    "\x1b[15~",
                      "\x1b[24~",   "\x1b[Z",     "\x1b[1;5C", "\x1b[1;2A", "\x1b[1;3D",
                      "\x1b[99;6u", "\x1b[13;2u", "\x1b[3;5~", "\x7f",      "\x1b[200~\x1b[201~"});
        case 10: {
            std::string csi = "\x1b[";
            for (int i = n(4); i > 0; --i) csi += std::to_string(n(3000)) + (n(2) ? ";" : ":");
            return csi + static_cast<char>(0x40 + n(63));
        }
        case 11:
            return std::string("\x1b") + static_cast<char>(0x20 + n(95));  // Alt + a key
        case 12:
        case 13: {
            // SGR mouse: presses, drags, releases and wheel turns anywhere, edges included.
            static const int kButtons[] = {0, 1, 2, 32, 33, 34, 35, 64, 65, 4, 8, 16};
            const int b = kButtons[n(12)];
            const int x = 1 + n(cols + 2), y = 1 + n(rows + 2);
            // Not on the frame's close glyph, which would end the session, nor on the menu bar,
            // whose menus lead to Exit.
            if (y == 1 && x >= cols - 3) return "";
            if (y == 2) return "";
            return "\x1b[<" + std::to_string(b) + ";" + std::to_string(x) + ";" +
                   std::to_string(y) + (n(3) ? "M" : "m");
        }
        case 14:
            return std::string("\x1b[M") + static_cast<char>(32 + n(4)) +
                   static_cast<char>(33 + n(cols)) + static_cast<char>(33 + n(rows));
        case 15:
            return pick(rng, {"\x1b]0;title\x07", "\x1b]52;c;aGVsbG8=\x1b\\", "\x1bP1$r0m\x1b\\",
                              "\x1b_APC unended", "\x1b]11;rgb:0000/0000/0000", "\x1b[?1;2c",
                              "\x1bPq#0;2;0;0;0"});
        case 16: {
            std::string paste = "\x1b[200~";
            // Big ones rarely: what they add up to makes every later command slower.
            const int size = n(50) ? n(200) : n(16384);
            for (int i = 0; i < size; ++i) {
                const int c = n(40);
                paste += c == 0   ? '\r'
                         : c == 1 ? '\n'
                         : c == 2 ? '\x1b'
                                  : static_cast<char>('a' + c % 26);
            }
            // Now and then the end marker never comes.
            return paste + (n(6) ? "\x1b[201~" : "");
        }
        case 17: {
            std::string bytes;
            for (int i = 1 + n(16); i > 0; --i) bytes += static_cast<char>(n(256));
            return bytes;
        }
        case 18:
            return "\x1b";
        default:
            return pick(rng, {"\r", "\t", " ", "\x1b\x1b",
                              "\x1b"
                              "f",
                              "\x1bu", "\x1bh"});
    }
}

// Keys that end the program are mostly taken out of the stream, so that one editor process lives
// long enough for a slow leak to show. A ^K waits for its second key across mouse reports and
// bytes that make no key, so Q and X go everywhere (but after ^Q, ^O and ^P, whose commands they
// are), ^Q and ^X for a while after ^K, and Enter for a while after Alt opened a menu (Exit is
// one arrow away in the File menu, and Left and Right go from menu to menu). Sessions still end
// now and then, and by hang-ups.
struct QuitFilter {
    char last = 0;
    int afterK = 0;     // bytes since ^K
    int menuBytes = 0;  // bytes since Alt opened a menu

    void apply(std::string& bytes) {
        for (char& c : bytes) {
            const char lower = static_cast<char>(c | 0x20);
            const bool ownPrefix = last == '\x11' || last == '\x0f' || last == '\x10';
            if (last == '\x1b' &&
                std::string_view("fevislhu").find(lower) != std::string_view::npos)
                menuBytes = 64;
            if (((lower == 'q' || lower == 'x') && !ownPrefix) ||
                (afterK > 0 && (c == '\x11' || c == '\x18')) || (menuBytes > 0 && c == '\r'))
                c = 'z';
            afterK = c == '\x0b' ? 32 : std::max(afterK - 1, 0);
            menuBytes = std::max(menuBytes - 1, 0);
            last = c;
        }
    }
};

long rssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Where the program stands, as far as gdb can tell (nothing when there is no gdb).
std::string stacksOf(pid_t pid) {
    const std::string command =
        "gdb -p " + std::to_string(pid) +
        " -batch -ex 'thread apply all bt 25' 2>/dev/null | grep '^#\\|^Thread'";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out.empty() ? "" : "\n" + out;
}

// The signal state of every thread and the terminal's foreground group, as /proc tells it.
std::string signalState(pid_t pid) {
    std::string out;
    std::error_code ec;
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& t : std::filesystem::directory_iterator(task, ec)) {
        std::ifstream status(t.path() / "status");
        std::string line;
        out += "\nthread " + t.path().filename().string() + ":";
        while (std::getline(status, line))
            if (line.rfind("Sig", 0) == 0 || line.rfind("ShdPnd", 0) == 0 ||
                line.rfind("State", 0) == 0)
                out += " " + line;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    return out + "\nstat: " + all;
}

// Whether a hang is a long wait or for good: a minute more.
std::string stillSilent(e2e::TerminalSession& s, size_t before) {
    const auto start = Clock::now();
    if (s.waitFor([&] { return s.output().size() != before || !s.running(); }, 60s))
        return "\n(it answered after " +
               std::to_string(std::chrono::duration<double>(Clock::now() - start).count() + 5) +
               " s)";
    return "\n(still silent a minute later)";
}

// Every so often the document is emptied, so that what typing and pasting add up to stays
// small: the resident size then shows what the program keeps, not what it was given.
constexpr auto kClearEvery = 15s;

// Esc (alone, so a pause after it) closes menus, prompts, dialogs and other screens; then the
// whole document is marked as a block and deleted. Best effort: a column block, say, leaves some.
void clearDocument(e2e::TerminalSession& s) {
    for (int i = 0; i < 4; ++i) {
        s.sendWithin("\x1b", 1s);
        s.pump(80ms);
    }
    // ^Q R, ^K B, ^Q C, ^K K, ^K Y, spelled out as keys: in one string literal "\x0bb" is a
    // single escape, not ^K followed by "b".
    constexpr char kCtrlK = 0x0b, kCtrlQ = 0x11;
    s.sendWithin(std::string{kCtrlQ, 'r', kCtrlK, 'b', kCtrlQ, 'c', kCtrlK, 'k', kCtrlK, 'y'}, 1s);
}

struct Soak {
    std::mt19937_64 rng;
    uint64_t seed;
    std::string failure;
    long sessions = 0, bytesSent = 0, probes = 0;
    double longestSession = 0;
    long peakRssKb = 0;
    std::deque<std::string> recent;  // the last pieces sent, for the failure report

    explicit Soak(uint64_t s) : rng(s), seed(s) {}

    void note(const std::string& piece) {
        std::string shown;
        for (unsigned char c : piece.substr(0, 60))
            shown += c >= 0x20 && c < 0x7f ? std::string(1, static_cast<char>(c))
                                           : "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) +
                                                 "0123456789abcdef"[c & 15];
        recent.push_back(
            shown + (piece.size() > 60 ? "... (" + std::to_string(piece.size()) + " bytes)" : ""));
        if (recent.size() > 30) recent.pop_front();
    }

    void fail(const std::string& what, e2e::TerminalSession& s) {
        failure = what + " (seed " + std::to_string(seed) + ", session " +
                  std::to_string(sessions) + ")\nlast input:\n";
        for (const std::string& r : recent) failure += "  " + r + "\n";
        failure += s.dump();
    }

    // One editor process, until it quits, the time is up, or something breaks.
    void session(Clock::time_point end) {
        ++sessions;
        int cols = 80 + static_cast<int>(rng() % 60), rows = 24 + static_cast<int>(rng() % 20);
        e2e::TerminalSession s(cols, rows);
        s.withoutSignalKeys();
        std::filesystem::create_directories(s.workDir() / "no-tools");
        const auto doc = s.writeFile("soak.txt",
                                     "A letter to start from.\r\n\r\n.he Head\r\n"
                                     "Dear reader, teh text is here.\r\n");
        // No shell or other program on PATH: a command typed at random fails at once.
        s.start(e2e::quilloryArgv({doc.string()}), {{"PATH", (s.workDir() / "no-tools").string()}});
        if (!s.waitForText("Quillory", 30s)) return fail("the editor did not start", s);
        const auto started = Clock::now();
        // Hang-ups end sessions on purpose: the rescue path runs under the soak too.
        const auto hangUpAt = started + std::chrono::seconds(240 + rng() % 360);
        auto nextProbe = started + 2s, nextRss = started + 1s, nextClear = started + kClearEvery;
        auto windowEnd = started + kRssWindow;
        long windowMax = 0, lastWindowMax = 0, growthStartKb = 0;
        int growing = 0;
        QuitFilter quits;
        while (Clock::now() < end && Clock::now() < hangUpAt) {
            std::string piece = randomPiece(rng, cols, rows);
            quits.apply(piece);
            note(piece);
            if (!s.sendWithin(piece, kHangLimit)) {
                const std::string stacks = stacksOf(s.pid());
                const auto waitStart = Clock::now();
                const bool took = s.sendWithin(piece, 60s);
                return fail("the editor stopped reading its input for 5 s" + stacks +
                                (took ? "\n(it read on after " +
                                            std::to_string(std::chrono::duration<double>(
                                                               Clock::now() - waitStart)
                                                               .count() +
                                                           5) +
                                            " s)"
                                      : "\n(still not reading a minute later)"),
                            s);
            }
            bytesSent += static_cast<long>(piece.size());
            s.pump(std::chrono::milliseconds(rng() % 8));
            if (s.output().size() > (8u << 20)) s.forgetOutput();
            // Left the alternate screen: the editor was told to quit and is on its way out.
            if (!s.running() || !s.altScreen()) break;
            if (Clock::now() >= nextRss) {
                nextRss += 1s;
                const long rss = rssKb(s.pid());
                peakRssKb = std::max(peakRssKb, rss);
                windowMax = std::max(windowMax, rss);
                if (Clock::now() >= windowEnd) {
                    windowEnd += kRssWindow;
                    if (lastWindowMax > 0 && windowMax > lastWindowMax) {
                        if (growing++ == 0) growthStartKb = lastWindowMax;
                    } else {
                        growing = 0;
                    }
                    if (growing >= kGrowingWindows && windowMax - growthStartKb > kGrowthBoundKb)
                        return fail("resident size kept growing: " + std::to_string(growthStartKb) +
                                        " kB to " + std::to_string(windowMax) + " kB",
                                    s);
                    lastWindowMax = windowMax;
                    windowMax = 0;
                }
            }
            if (Clock::now() >= nextClear) {
                nextClear += kClearEvery;
                clearDocument(s);
            }
            if (Clock::now() >= nextProbe) {
                ++probes;
                nextProbe = Clock::now() + 2s;
                if (std::string r = s.sanitizerReports(); !r.empty())
                    return fail("a sanitizer report", s);
                // A new size repaints everything: silence after it means the loop is stuck.
                const int oldCols = cols;
                do cols = 20 + static_cast<int>(rng() % 180);
                while (cols == oldCols);
                rows = 5 + static_cast<int>(rng() % 55);
                const size_t before = s.output().size();
                s.resize(cols, rows);
                if (!s.waitFor([&] { return s.output().size() != before || !s.running(); },
                               kHangLimit))
                    return fail("no output within 5 s of a window-size change" +
                                    signalState(s.pid()) + stacksOf(s.pid()) +
                                    stillSilent(s, before),
                                s);
            }
        }
        longestSession =
            std::max(longestSession, std::chrono::duration<double>(Clock::now() - started).count());
        e2e::ExitStatus status;
        if (!s.altScreen()) {
            // The input made the editor quit: say after what, so quits can be told apart.
            std::string last;
            for (size_t i = recent.size() > 4 ? recent.size() - 4 : 0; i < recent.size(); ++i)
                last += " " + recent[i];
            std::printf("soak: session %ld quit after %.0f s, after%s\n", sessions,
                        std::chrono::duration<double>(Clock::now() - started).count(),
                        last.c_str());
            std::fflush(stdout);
        }
        const bool hungUp = s.running() && s.altScreen();
        if (hungUp) s.signal(SIGHUP);
        if (!s.waitExit(status, 60s)) return fail("the editor did not end after a hang-up", s);
        // A hang-up ends the editor with 128 + SIGHUP, a quit the input caused (perhaps just
        // before the hang-up came) with 0.
        const bool expected =
            status.exited && (status.code == 0 || (hungUp && status.code == 128 + SIGHUP));
        if (!expected) return fail("the editor ended with " + status.describe(), s);
        if (std::string r = s.sanitizerReports(); !r.empty()) return fail("a sanitizer report", s);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qy_soak MINUTES [SEED]\n");
        return 2;
    }
    const double minutes = std::strtod(argv[1], nullptr);
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10)
                                   : std::random_device{}() ^ static_cast<uint64_t>(time(nullptr));
    std::printf("soak: %.1f minutes, seed %llu, program %s\n", minutes,
                static_cast<unsigned long long>(seed), e2e::programUnderTest().c_str());
    std::fflush(stdout);
    Soak soak(seed);
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(minutes * 60));
    while (soak.failure.empty() && Clock::now() < end) soak.session(end);
    const double ran = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "soak: %.0f s, %ld sessions (longest %.0f s), %ld bytes sent, %ld hang probes, peak RSS "
        "%ld kB\n",
        ran, soak.sessions, soak.longestSession, soak.bytesSent, soak.probes, soak.peakRssKb);
    if (!soak.failure.empty()) {
        std::printf("soak FAILED: %s\n", soak.failure.c_str());
        return 1;
    }
    std::printf("soak: clean\n");
    return 0;
}
