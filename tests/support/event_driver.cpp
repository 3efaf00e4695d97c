// The random event-stream driver. Each session writes a settings file and a document into its
// scratch folder, starts through Form_Load with a command line, takes the keys that bring its
// mode up, and then a stream of random events in which the keys of its mode come often.
#include "support/event_driver.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <random>

#include "document/buffer.h"
#include "document/undo.h"
#include "document/vis_rows.h"
#include "files/opening_menu.h"
#include "platform/event.h"
#include "screen/editor_screen.h"
#include "state/globals.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "support/event_support.h"
#include "support/no_desktop.h"
#include "support/scratch_dir.h"
#include "support/working_dir.h"

namespace {

// One way into a mode: settings file lines, the command line after the program's name ("FILE"
// stands for the session's document), the keys that bring the mode up, the keys that mean
// something there, and how to tell the mode was reached (null where this build has nothing to
// reach yet). Adding a mode is adding a row.
struct ModeRow {
    const char* name;
    const char* settings;
    std::vector<std::string> args;
    std::vector<std::string> enter;
    std::vector<std::string> keys;
    bool (*reached)();
};

bool promptIn(std::initializer_list<const char*> modes) {
    for (const char* m : modes)
        if (gPromptMode == m) return true;
    return false;
}

const std::vector<ModeRow>& modeTable() {
    static const std::vector<ModeRow> rows = {
        {"editor", "", {"FILE"}, {}, {}, [] { return gMode == "edit"; }},
        {"hard wrap",
         "wrapmode = hard\nrightmargin = 24\njustify = on",
         {"FILE"},
         {},
         {"w", "space", "o", "ctrl+b", "enter", "backspace", "ctrl+o", "r"},
         [] { return gWordWrap && gWrapMode == "hard"; }},
        {"soft wrap",
         "wrapmode = soft\nrightmargin = 30",
         {"FILE"},
         {},
         {"w", "space", "down", "up", "end", "home", "ctrl+o", "w", "pgdown"},
         [] { return gWrapMode == "soft" && gVisRows.built(); }},
        {"no wrap",
         "wrapmode = off",
         {"FILE"},
         {},
         {"right", "end", "x", "home", "left"},
         [] { return gWrapMode == "off"; }},
        // ^O W cycles the wrap modes (soft asks first).
        {"wrap-mode cycle",
         "",
         {"FILE"},
         {"ctrl+o", "w"},
         {"ctrl+o", "w", "enter", "esc", "y", "n", "tab", "s"},
         [] { return gDialog == "softwrap" || gWrapMode != "hard"; }},
        {"non-document",
         "",
         {"-n", "FILE"},
         {},
         {".", "p", "a", "enter"},
         [] { return gNonDocument; }},
        {"prompt",
         "",
         {"FILE"},
         {"ctrl+q", "f"},
         {"e", "é", "backspace", "left", "right", "home", "end", "enter", "esc", "ctrl+q", "f"},
         [] {
             return promptIn({"find", "findopts"});
         }},
        {"find and replace",
         "",
         {"FILE"},
         {"ctrl+q", "a", "e", "enter", "E", "enter"},
         {"y", "n", "a", "g", "u", "w", "enter", "esc", "ctrl+l"},
         [] {
             return promptIn({"replopts", "confirmrepl"});
         }},
        {"menus",
         "",
         {"FILE"},
         {"alt+f"},
         {"up", "down", "left", "right", "enter", "esc", "alt+e", "alt+v", "alt+i", "alt+s",
          "alt+l", "alt+u", "alt+h", "b", "c", "u", "y"},
         [] { return gMenuOpen >= 0; }},
        {"exit dialog",
         "",
         {"FILE"},
         {"x", "ctrl+k", "q"},
         {"tab", "shift+tab", "left", "right", "enter", "a", "esc", "s"},
         [] { return gDialog == "exit"; }},
        {"about dialog",
         "",
         {"FILE"},
         {"alt+h", "a"},
         {"x", "enter", "esc"},
         [] { return gDialog == "about"; }},
        {"preview",
         "",
         {"FILE"},
         {"alt+v", "p"},
         {"up", "down", "pgup", "pgdown", "home", "end", "ctrl+c", "alt+v", "p"},
         [] { return gMode == "preview"; }},
        {"opening menu",
         "",
         {},
         {},
         {"up", "down", "pgup", "pgdown", "enter", "d", "n", "l", "e", "o", "y", "esc", "c"},
         [] { return gMode == "open"; }},
        {"configuration screen",
         "",
         {"-c", "FILE"},
         {},
         {"a", "b", "c", "d", "e", "f", "g", "h", "1", "0", "enter", "s", "q", "esc"},
         [] { return gMode == "config"; }},
        {"calculator",
         "",
         {"FILE"},
         {"alt+u", "c"},
         {"1", "9", "+", "-", "*", "(", ")", ".", "%", "enter", "c", "i", "backspace", "esc"},
         [] { return gCalcOpen; }},
        {"spell check",
         "",
         {"FILE"},
         {"alt+u", "s"},
         {"1", "2", "i", "a", "r", "x", "enter", "esc"},
         [] {
             return promptIn({"spell", "spellrepl"});
         }},
        {"thesaurus",
         "",
         {"FILE"},
         {"ctrl+q", "r", "alt+u", "t"},
         {"1", "2", "9", "esc", "ctrl+f", "alt+u", "t"},
         [] { return promptIn({"thes"}); }},
        {"column mode",
         "",
         {"FILE"},
         {"ctrl+k", "n"},
         {"ctrl+k", "b", "k", "c", "v", "y", "down", "right", "end", "ctrl+q", "m"},
         [] { return gColumnMode; }},
        {"macros",
         "",
         {"FILE"},
         {"alt+u", "m", "a", "enter"},
         {"alt+u", "m", "b", "enter", "ctrl+y"},
         [] { return gMacroRecording || gMacroPlaying; }},
        // Mouse presses, drags and the wheel come in every mode; here they come thick and fast.
        {"mouse",
         "wrapmode = soft",
         {"FILE"},
         {},
         {"<drag>", "<drag>", "<wheel>", "<click>"},
         [] { return gMouseDown || gMouseMoved; }},
    };
    return rows;
}

// Keys any mode may get: text of every width, every control key, the prefixes and menus.
// clang-format off
const std::vector<std::string> kAnyKey = {
    "a", "Z", "é", "€", "字", "🙂", "+", ".", " ", "\x02", "\x19", "space", "enter", "esc",
    "tab", "shift+tab", "backspace", "delete", "insert", "home", "end", "pgup", "pgdown", "up",
    "down", "left", "right", "f1", "f12", "ctrl+a", "ctrl+b", "ctrl+c", "ctrl+d", "ctrl+e",
    "ctrl+f", "ctrl+g", "ctrl+h", "ctrl+i", "ctrl+j", "ctrl+k", "ctrl+l", "ctrl+n", "ctrl+o",
    "ctrl+p", "ctrl+q", "ctrl+r", "ctrl+s", "ctrl+t", "ctrl+v", "ctrl+w", "ctrl+x", "ctrl+y",
    "ctrl+z", "ctrl+shift+c", "ctrl+shift+x", "ctrl+shift+v", "alt+f", "alt+e", "alt+u", "alt+h",
    "alt+x", "m", "x", "b", "k", "c", "v", "y", "w", "n", "f", "u", "g", "0", "3", "ctrl+k",
    "ctrl+q", "ctrl+o", "enter"};
// clang-format on

// Documents a session may start with.
std::string sampleDocument(std::mt19937_64& rng) {
    switch (rng() % 7) {
        case 0:
            return "";
        case 1:
            return "first line\r\nsecond é line\r\n\r\n.dot line\r\nlast";
        case 2: {
            std::string doc = ".he Head #\n.fo Foot\n.pl 12\n";
            for (int i = 0; i < 300; ++i)
                doc += "Line " + std::to_string(i) + " \x02" +
                       "bold\x02 中文字 e\xCC\x81t ❤️ ok teh\n";
            return doc;
        }
        case 3:
            return std::string(5000, 'w') + "\n" + std::string(3000, ' ') + "x";
        case 4:
            return "Dear Sir,\x8d\x0aThe ord\xe5r is \x02r\xe5"
                   "ady\x02.\r\n\x13Thanks\x13\x1a";
        case 5:
            return "a\tb\x01\x7f\x1b[2J\xff\xfe\nç\nhelo wrold speling\n.fn note\n.ix entry";
        default: {
            std::string doc;
            for (int i = 0; i < 40; ++i) doc += "word " + std::to_string(i) + " ";
            return doc + "\n\n" + doc;
        }
    }
}

std::string samplePaste(std::mt19937_64& rng) {
    switch (rng() % 8) {
        case 0:
            return "";
        case 1:
            return "one";
        case 2:
            return "two\r\nthree\r\n";
        case 3:
            return "a\rb\nc\x1b[2J\x07\x02";
        case 4:
            return "é€🙂\n字\n";
        case 5:
            // A paste far bigger than any line the document had.
            return std::string(1 + rng() % (4u << 20), 'p');
        case 6: {
            std::string many;
            for (int i = 0; i < 2000; ++i) many += "pasted line " + std::to_string(i) + "\n";
            return many;
        }
        default: {
            // Any byte but "/": a file name typed into a prompt stays in the scratch folder.
            const char byte = static_cast<char>(rng() % 256);
            return std::string(1, byte == '/' ? '\\' : byte) + "\xc3";
        }
    }
}

// A window size: the smallest and largest often, anything in between otherwise.
std::pair<int, int> sampleSize(std::mt19937_64& rng) {
    switch (rng() % 6) {
        case 0:
            return {1, 1};
        case 1:
            return {400, 120};
        case 2:
            return {80, 24};
        default:
            return {1 + static_cast<int>(rng() % 400), 1 + static_cast<int>(rng() % 120)};
    }
}

std::string describe(const Event& e) {
    switch (e.kind) {
        case Event::Kind::Key:
            return "key " + e.text;
        case Event::Kind::Paste:
            return "paste of " + std::to_string(e.text.size()) + " bytes";
        case Event::Kind::Resize:
            return "resize " + std::to_string(e.x) + "x" + std::to_string(e.y);
        case Event::Kind::Click:
            return "click " + e.button + " " + std::to_string(e.x) + "," + std::to_string(e.y);
        case Event::Kind::Motion:
            return "motion " + e.button + " " + std::to_string(e.x) + "," + std::to_string(e.y);
        case Event::Kind::Release:
            return "release " + std::to_string(e.x) + "," + std::to_string(e.y);
        case Event::Kind::Wheel:
            return "wheel " + e.button + " " + std::to_string(e.x) + "," + std::to_string(e.y);
        case Event::Kind::Wake:
            return "wake";
        case Event::Kind::Quit:
            return "quit";
        default:
            return "other";
    }
}

// What must hold after every event, or a description of what does not: the document's
// invariants, known mode values, and a screen that fits the window. The content has no more
// rows than the frame holds, the window is the terminal's size, and the frame drawn around the
// content is whole: nothing ran over it; a window too small for any frame says so on its top
// row. (Rows may run past the right edge, cut there by the frame: setting rows keep long paths
// whole.)
std::string brokenInvariant(const Canvas& canvas) {
    if (std::string doc = documentInvariantError(); !doc.empty()) return doc;
    static const std::vector<std::string> kModes = {"edit", "open", "preview", "config", "help"};
    if (std::find(kModes.begin(), kModes.end(), gMode) == kModes.end()) return "mode " + gMode;
    if (gMenuOpen < -1 || gMenuOpen > 7) return "menu " + std::to_string(gMenuOpen);
    if (frameTooSmall(gModel)) {
        if (canvas.width != gModel.Width || canvas.height != gModel.Height)
            return "a " + std::to_string(canvas.width) + "x" + std::to_string(canvas.height) +
                   " notice for a terminal of " + std::to_string(gModel.Width) + "x" +
                   std::to_string(gModel.Height);
        const std::string notice = "Window too small";
        if (notice.rfind(canvas.rowText(0).substr(0, notice.size()), 0) != 0)
            return "no notice in a window too small: " + canvas.rowText(0);
        return "";
    }
    const i64 fw = gModel.formW, fh = gModel.formH;
    const i64 h = std::max<i64>(fh - 2, 0);
    const Screen& screen = qy_Render(fw - 2, h);
    if (static_cast<i64>(screen.size()) > h)
        return "the screen has " + std::to_string(screen.size()) + " rows for " + std::to_string(h);
    if (canvas.width != std::max<i64>(gModel.Width, fw) ||
        canvas.height != std::max<i64>(gModel.Height, fh))
        return "a " + std::to_string(canvas.width) + "x" + std::to_string(canvas.height) +
               " window for a terminal of " + std::to_string(gModel.Width) + "x" +
               std::to_string(gModel.Height);
    const auto glyph = [&](i64 x, i64 y) {
        return std::string(canvas.at(static_cast<int>(x), static_cast<int>(y)).text());
    };
    for (i64 y = 1; y + 1 < fh; ++y)
        if (glyph(0, y) != "│" || glyph(fw - 1, y) != "│")
            return "the frame's side is overwritten in row " + std::to_string(y) + ": " +
                   canvas.rowText(static_cast<int>(y)).substr(0, 300);
    if (glyph(0, 0) != "╭" || glyph(fw - 1, 0) != "╮" || glyph(0, fh - 1) != "╰" ||
        glyph(fw - 1, fh - 1) != "╯")
        return "a corner of the frame is overwritten";
    return "";
}

// Undo sees every change the commands made: stepping back and forward again brings back exactly
// this text.
std::string undoRoundTripError() {
    reconcileUndo();
    const std::string now = joinDoc();
    const i64 steps = std::min<i64>(undoDepth(), 3);
    for (i64 k = 0; k < steps; ++k) doUndo();
    for (i64 k = 0; k < steps; ++k) doRedo();
    return joinDoc() == now ? "" : "undo and redo did not bring the text back";
}

class Driver {
   public:
    Driver(const DriveLimits& limits, const ScratchDir& dir)
        : limits_(limits), dir_(dir), folder_(dir.path()), rng_(limits.seed) {}

    DriveResult run() {
        const auto start = std::chrono::steady_clock::now();
        const auto timeUp = [&] {
            if (limits_.seconds > 0)
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                           .count() >= limits_.seconds;
            return result_.events >= limits_.events;
        };
        while (result_.ok && !timeUp()) {
            startSession();
            remaining_ = 20 + static_cast<long>(rng_() % 400);
            for (; remaining_ > 0 && result_.ok && !sessionOver_ && !timeUp(); --remaining_) {
                const Event e = randomEvent();
                send(e);
                // Every frame after a pasted megabyte costs what a line that long costs: a few
                // are enough to show it is handled.
                if (e.text.size() > (1u << 20)) remaining_ = std::min(remaining_, 8L);
            }
        }
        return result_;
    }

   private:
    void startSession() {
        ++result_.sessions;
        sessionOver_ = false;
        recent_.clear();
        // Round the table, so that a short run reaches every mode.
        row_ = &modeTable()[(limits_.seed + static_cast<uint64_t>(result_.sessions)) %
                            modeTable().size()];
        noteName(result_.modesSeen);
        resetShell();
        startedTimers().clear();
        std::filesystem::current_path(folder_);
        // Small word list and thesaurus, so that every session may load them afresh.
        const std::string words = dir_.write("words", "first\nline\nsecond\nlast\nword\nhello\n");
        const std::string thes =
            dir_.write("thes.dat",
                       "UTF-8\nword|1\n(noun)|term|vocable\nline|1\n(noun)|row\nfirst|1\n"
                       "(adj)|initial|opening\nhead|1\n(noun)|top\ndear|1\n(adj)|beloved\n");
        dir_.write(".quillory", std::string("dictionary = ") + words + "\nthesaurus = " + thes +
                                    "\n" + row_->settings + "\n");
        const std::string doc =
            dir_.write(rng_() % 2 ? "doc.WSu" : "doc.txt", sampleDocument(rng_));
        std::vector<std::string> args = {"quillory"};
        for (const std::string& a : row_->args) args.push_back(a == "FILE" ? doc : a);
        if (Form_Load(args)) {
            fail("the command line ended the program");
            return;
        }
        const auto [w, h] = sampleSize(rng_);
        send(makeEvent(Event::Kind::Resize, w, h));
        for (const std::string& key : row_->enter) send(makeEvent(Event::Kind::Key, 0, 0, "", key));
    }

    Event randomEvent() {
        const unsigned roll = static_cast<unsigned>(rng_() % 100);
        const int x = static_cast<int>(rng_() % static_cast<unsigned>(gModel.formW + 4)) - 1;
        const int y = static_cast<int>(rng_() % static_cast<unsigned>(gModel.formH + 4)) - 1;
        if (roll < 40 && !row_->keys.empty()) {
            const std::string& key = row_->keys[rng_() % row_->keys.size()];
            if (key == "<drag>") return dragStep(x, y);
            if (key == "<wheel>")
                return makeEvent(Event::Kind::Wheel, x, y, rng_() % 2 ? "up" : "down");
            if (key == "<click>") return makeEvent(Event::Kind::Click, x, y, "left");
            return makeEvent(Event::Kind::Key, 0, 0, "", key);
        }
        if (roll < 75)
            return makeEvent(Event::Kind::Key, 0, 0, "", kAnyKey[rng_() % kAnyKey.size()]);
        if (roll < 80) {
            static const char* const kButtons[] = {"left", "left", "right", "middle"};
            return makeEvent(Event::Kind::Click, x, y, kButtons[rng_() % 4]);
        }
        if (roll < 85) return makeEvent(Event::Kind::Motion, x, y, rng_() % 3 ? "left" : "");
        if (roll < 87) return makeEvent(Event::Kind::Release, x, y, "left");
        if (roll < 90) return makeEvent(Event::Kind::Wheel, x, y, rng_() % 2 ? "up" : "down");
        if (roll < 93) return makeEvent(Event::Kind::Paste, 0, 0, "", samplePaste(rng_));
        if (roll < 96) {
            const auto [w, h] = sampleSize(rng_);
            return makeEvent(Event::Kind::Resize, w, h);
        }
        if (roll < 99) return makeEvent(Event::Kind::Wake);
        return makeEvent(Event::Kind::Quit);
    }

    // One step of a drag: a press, the pointer moved with the button held, or the release.
    Event dragStep(int x, int y) {
        switch (dragPhase_++ % 4) {
            case 0:
                return makeEvent(Event::Kind::Click, x, y, "left");
            case 3:
                return makeEvent(Event::Kind::Release, x, y, "left");
            default:
                return makeEvent(Event::Kind::Motion, x, y, "left");
        }
    }

    // The event as the loop hands it on: through the quit filter, to Update, then View.
    void send(const Event& raw) {
        if (!result_.ok || sessionOver_) return;
        ++result_.events;
        recent_.push_back(describe(raw));
        if (recent_.size() > 12) recent_.pop_front();
        try {
            const Event e = dlgQuitFilter(gModel, raw);
            if (e.kind == Event::Kind::Quit) {
                rescueUnsavedText();  // what the loop does when it is ended from outside
                sessionOver_ = true;
                return;
            }
            if (Update(gModel, e) == Command::Quit) {
                sessionOver_ = true;
                return;
            }
            const Canvas& canvas = View(gModel);
            noteFrameShown();
            keepInsideTheScratchFolder();
            if (const std::string broken = brokenInvariant(canvas); !broken.empty())
                return fail(broken);
            if (row_->reached != nullptr && row_->reached()) noteName(result_.modesReached);
        } catch (const std::exception& ex) {
            fail(std::string("an exception escaped: ") + ex.what());
            return;
        }
        if (result_.events % 50 == 0) {
            if (const std::string undo = undoRoundTripError(); !undo.empty()) return fail(undo);
        }
    }

    // Commands that change folders (Change Dir, the opening menu's "..") may not take later
    // random keys to where they could rename or delete real files.
    void keepInsideTheScratchFolder() {
        if (std::filesystem::current_path() != std::filesystem::path(folder_))
            std::filesystem::current_path(folder_);
        if (gOpenDir != ".") {
            gOpenDir = ".";
            refreshFileList();
        }
        // No ticker runs: a scroll left on would only turn every wake into a scroll.
        if (rng_() % 4 == 0) gAutoScroll = 0;
        if (startedTimers().size() > 64) startedTimers().clear();
    }

    void noteName(std::vector<std::string>& names) const {
        if (std::find(names.begin(), names.end(), row_->name) == names.end())
            names.push_back(row_->name);
    }

    void fail(const std::string& what) {
        result_.ok = false;
        std::string trail;
        for (const std::string& e : recent_) trail += "\n  " + e;
        result_.failure = what + "\nseed " + std::to_string(limits_.seed) + ", event " +
                          std::to_string(result_.events) + ", session " +
                          std::to_string(result_.sessions) + " in mode \"" + row_->name +
                          "\", after:" + trail;
    }

    DriveLimits limits_;
    const ScratchDir& dir_;
    std::string folder_;
    std::mt19937_64 rng_;
    DriveResult result_;
    const ModeRow* row_ = nullptr;
    bool sessionOver_ = false;
    long remaining_ = 0;  // events left in this session
    unsigned dragPhase_ = 0;
    std::deque<std::string> recent_;
};

}  // namespace

std::vector<std::string> driverModeNames() {
    std::vector<std::string> names;
    for (const ModeRow& row : modeTable()) names.push_back(row.name);
    return names;
}

namespace {

// Sets an environment variable for as long as the object lives.
class EnvGuard {
   public:
    EnvGuard(const char* name, const std::string& value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvGuard() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

   private:
    const char* name_;
    std::optional<std::string> old_;
};

// The programs random keys may start: the test fakes of the printer, the opener and the clipboard
// tools when they stand first on PATH, else none. No shell is found, so a command typed into Run
// or the print command fails at once instead of running.
std::string fakeToolsOnly(const ScratchDir& folder) {
    const char* path = getenv("PATH");
    const std::string first =
        path != nullptr ? std::string(path).substr(0, std::string(path).find(':')) : "";
    if (!first.empty() && std::filesystem::exists(first + "/lp")) return first;
    std::filesystem::create_directories(folder.file("no-tools"));
    return folder.file("no-tools");
}

}  // namespace

DriveResult driveRandomEvents(const DriveLimits& limits) {
    ScratchDir folder;
    WorkingDirGuard cwd;
    EnvGuard home("HOME", folder.path());
    EnvGuard tools("PATH", fakeToolsOnly(folder));
    DriveResult result = Driver(limits, folder).run();
    resetShell();
    return result;
}
