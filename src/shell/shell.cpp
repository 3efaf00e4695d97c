// The shell between the event loop and the editor: it turns each loop event into a handler
// call, draws the window frame around the content, and times the window-size popup. Requests
// from handlers and the timer threads themselves live in state/requests.
#include "shell/shell.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <thread>

#include "document/movement.h"
#include "files/recovery.h"
#include "files/rescue.h"
#include "input/dialog_keys.h"
#include "input/keys.h"
#include "input/mouse.h"
#include "input/save_commands.h"
#include "platform/event_loop.h"
#include "platform/numbers.h"
#include "platform/terminal.h"
#include "platform/text.h"
#include "screen/editor_screen.h"
#include "screen/fit.h"
#include "state/requests.h"
#include "shell/startup.h"
#include "tools/downloads.h"
#include "tools/utilities.h"

Model gModel;

static const ShellHandlers kRealHandlers = {Form_Key, Form_Mouse, qy_Click, Form_Paste};
ShellHandlers gHandlers = kRealHandlers;

void applyRequestedSize(const std::vector<std::string>& args, std::string& out) {
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] != "--size" || i + 1 >= args.size()) continue;
        const std::string& v = args[i + 1];
        size_t comma = v.find(',');
        if (comma == std::string::npos || v.find(',', comma + 1) != std::string::npos) continue;
        out += "\x1b[8;" + std::string(trimSpace(v.substr(comma + 1))) + ";" +
               std::string(trimSpace(v.substr(0, comma))) + "t";
    }
}

Event dlgQuitFilter(Model& model, const Event& msg) {
    (void)model;
    if (msg.kind != Event::Kind::Quit || quitRequested || !gModified) return msg;
    // Once the exit question is on the screen, a second request to quit is taken as the answer.
    // Before the user could have seen it, or while another dialog stands in its place, the
    // request only brings the question up: the unsaved text must not go unasked.
    if (exitDialogOpen() && gExitDialogShown) return msg;
    if (const char* rescued = rescueUnsavedText())
        gMessage = "Unsaved text kept in " + std::string(rescued);
    if (!exitDialogOpen()) openExitDialog();
    Event wake;
    wake.kind = Event::Kind::Wake;
    return wake;
}

void noteFrameShown() {
    if (exitDialogOpen()) gExitDialogShown = true;
}

void Terminal_Resize(i64 w, i64 h) {
    (void)w;
    (void)h;
    gResizeShow = true;
    const i64 gen = ++gResizeGen;
    startTimerThread([gen] { resizePopupTimer(gen); });
}

void resizePopupTimer(i64 gen) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    if (gResizeGen.load() == gen) {
        gResizeShow = false;
        postWake();
    }
}

// The smallest window the editor draws in: the frame around the menu bar, the status line, the
// ruler, one text row and the message line, twenty columns wide. A frame wider than the terminal
// would hide the status line and the cursor, so a smaller window shows a notice instead.
static constexpr i64 kMinFrameCols = 20;
static constexpr i64 kMinFrameRows = 7;

// The terminal's size, or 80 x 24 before the first window-size event has told it.
static i64 terminalCols(const Model& model) {
    return model.Width <= 0 ? 80 : model.Width;
}
static i64 terminalRows(const Model& model) {
    return model.Height <= 0 ? 24 : model.Height;
}

bool frameTooSmall(const Model& model) {
    return terminalCols(model) < kMinFrameCols || terminalRows(model) < kMinFrameRows;
}

void formSize(Model& model) {
    model.formW = terminalCols(model);
    model.formH = terminalRows(model);
    if (model.minimized) model.formH = 1;
}

// Display width of the frame's strings: each of their characters takes one column.
static i64 glyphWidth(const std::string& s) {
    i64 n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

std::string formBox(i64 fw, i64 fh, const std::string& horizontal, const std::string& vertical,
                    const std::string& topLeft, const std::string& topRight,
                    const std::string& bottomLeft, const std::string& bottomRight,
                    std::string caption, const std::string& glyphs) {
    if (!caption.empty()) caption = " " + caption + " ";
    const i64 inner = fw - 2 < 0 ? 0 : fw - 2;
    std::string box = topLeft + caption +
                      repeatText(horizontal, inner - glyphWidth(caption) - glyphWidth(glyphs)) +
                      glyphs + topRight;
    if (fh < 2) return box;
    const std::string middle = vertical + std::string(static_cast<size_t>(inner), ' ') + vertical;
    for (i64 r = 0; r < fh - 2; ++r) box += "\n" + middle;
    box += "\n" + bottomLeft + repeatText(horizontal, inner) + bottomRight;
    return box;
}

std::string blankCanvas(i64 w, i64 h) {
    std::string row(static_cast<size_t>(w < 0 ? 0 : w), ' ');
    std::string out;
    for (i64 r = 0; r < h; ++r) {
        if (r > 0) out += "\n";
        out += row;
    }
    return out;
}

Model initialModel() {
    Model m;
    m.Hover = -1;
    m.HoverTab = -1;
    formSize(m);
    return m;
}

void Form_Wake() {
    pollDownload();
    const i64 dir = gAutoScroll.load();
    if (dir != 0) scrollView(dir);
}

static Command quitIfRequested() {
    return quitRequested ? Command::Quit : Command::None;
}

static Command onClick(Model& model, const Event& msg) {
    if (frameTooSmall(model)) return Command::None;  // nothing drawn to click on
    const i64 x = msg.x, y = msg.y;
    const bool left = msg.button != "right" && msg.button != "middle";
    gHandlers.mouse("click", msg.button == "right" ? "right" : "left", x, y);
    if (quitRequested) return Command::Quit;
    if (!left) return Command::None;
    if (y == 0 && (x == model.formW - 3 || x == model.formW - 2)) {
        requestExit();
        return quitIfRequested();
    }
    if (x >= 1 && x < model.formW - 1 && y >= 1 && y < model.formH - 1) {
        model.Focus = 0;
        const bool menuWasOpen = gMenuOpen >= 0;
        gHandlers.click(x - 1, y - 1);
        if (!menuWasOpen && y - 1 >= 3) gHandlers.mouse("press", "left", x, y);
        return quitIfRequested();
    }
    return Command::None;
}

// Frames are drawn at most this size; a bigger terminal shows the frame in its top-left corner
// rather than have the program build screens of a size memory cannot hold.
static constexpr i64 kMaxFrameCols = 1000;
static constexpr i64 kMaxFrameRows = 1000;

Command Update(Model& model, const Event& msg) {
    // While a command runs the editor only draws: the pointer is dropped as keys and pastes are
    // (Form_Key leaves Esc to stop the command), the window's close box included.
    const bool pointer = msg.kind == Event::Kind::Click || msg.kind == Event::Kind::Motion ||
                         msg.kind == Event::Kind::Wheel || msg.kind == Event::Kind::Release;
    if (pointer && runCommandActive()) return Command::None;
    switch (msg.kind) {
        case Event::Kind::Wake:
            Form_Wake();
            return Command::None;
        case Event::Kind::Resize: {
            // The size the terminal reports at start-up, or again unchanged (a multiplexer
            // re-attaching), is no news to the user: the popup answers a window actually resized.
            const bool known = model.Width > 0 && model.Height > 0;
            const i64 oldW = model.Width, oldH = model.Height;
            model.Width = std::min<i64>(msg.x, kMaxFrameCols);
            model.Height = std::min<i64>(msg.y, kMaxFrameRows);
            formSize(model);
            if (known && (model.Width != oldW || model.Height != oldH))
                Terminal_Resize(model.Width, model.Height);
            return Command::None;
        }
        case Event::Kind::Click:
            return onClick(model, msg);
        case Event::Kind::Motion:
            if (frameTooSmall(model)) return Command::None;
            gHandlers.mouse("motion", msg.button == "left" ? "left" : "", msg.x, msg.y);
            model.Hover =
                (msg.x > 0 && msg.x < model.formW - 1 && msg.y > 0 && msg.y < model.formH - 1) ? 0
                                                                                               : -1;
            model.HoverTab = -1;
            return Command::None;
        case Event::Kind::Wheel:
            gHandlers.mouse("wheel", msg.button == "down" ? "down" : "up", msg.x, msg.y);
            return Command::None;
        case Event::Kind::Release:
            if (frameTooSmall(model)) return Command::None;
            gHandlers.mouse("release", "left", msg.x, msg.y);
            return Command::None;
        case Event::Kind::Paste:
            gHandlers.paste(msg.text);
            return Command::None;
        case Event::Kind::Key:
            keyConsumed = false;
            gHandlers.key(msg.text);
            return quitIfRequested();
        default:
            return Command::None;
    }
}

namespace {
// What the last View drew, so that the next one costs what changed: the canvas, the sizes its
// blank and frame were built for, and the version of each content row placed on it.
struct ViewCache {
    Canvas canvas;
    i64 cw = -1, ch = -1, formW = -1, formH = -1;
    bool minimized = false;
    bool tooSmall = false;
    std::vector<uint64_t> placed;  // 0: nothing placed
};
}  // namespace

static ViewCache& viewCache() {
    static ViewCache cache;
    return cache;
}

// Content rows that the last frame placed elsewhere (the text scrolled) are moved on the canvas
// rather than placed again; the writer then scrolls them on the terminal.
static void moveShiftedRows(ViewCache& v, const std::vector<uint64_t>& versions) {
    const auto n = static_cast<i64>(std::min(versions.size(), v.placed.size()));
    for (i64 r = 0; r < n; ++r) {
        const uint64_t want = versions[static_cast<size_t>(r)];
        if (want == v.placed[static_cast<size_t>(r)]) continue;
        i64 from = -1;
        for (i64 k = 0; k < n && from < 0; ++k)
            if (v.placed[static_cast<size_t>(k)] == want) from = k;
        if (from < 0) continue;
        const i64 d = from - r;
        i64 last = r;
        while (last + 1 < n && last + 1 + d >= 0 && last + 1 + d < n &&
               versions[static_cast<size_t>(last + 1)] != v.placed[static_cast<size_t>(last + 1)] &&
               versions[static_cast<size_t>(last + 1)] ==
                   v.placed[static_cast<size_t>(last + 1 + d)])
            ++last;
        // Rows [r, last] take the rows d further on; copied in the order that reads each
        // source row before it is overwritten.
        const i64 count = last - r + 1;
        const size_t rowCells = static_cast<size_t>(v.canvas.width);
        Cell* dst = v.canvas.writeRow(static_cast<int>(1 + r));
        for (i64 k = 1; k < count; ++k) v.canvas.writeRow(static_cast<int>(1 + r + k));
        std::memmove(dst, v.canvas.row(static_cast<int>(1 + from)),
                     static_cast<size_t>(count) * rowCells * sizeof(Cell));
        std::copy_n(versions.begin() + r, count, v.placed.begin() + r);
        r = last;
    }
}

const Canvas& View(const Model& model) {
    const i64 cw = terminalCols(model);
    const i64 ch = terminalRows(model);
    const bool tooSmall = frameTooSmall(model);
    ViewCache& v = viewCache();
    if (cw != v.cw || ch != v.ch || model.formW != v.formW || model.formH != v.formH ||
        model.minimized != v.minimized || tooSmall != v.tooSmall) {
        std::vector<Layer> layers;
        layers.push_back(Layer{0, 0, 0, plainRows(blankCanvas(cw, ch))});
        if (tooSmall)
            layers.push_back(Layer{0, 0, 1, plainRows(qyFit("Window too small", cw))});
        else
            layers.push_back(Layer{0, 0, 1,
                                   plainRows(formBox(model.formW, model.formH, "─", "│", "╭", "╮",
                                                     "╰", "╯", "Quillory", "✕ "))});
        v.canvas = composeLayers(static_cast<int>(cw), static_cast<int>(ch), std::move(layers));
        v.cw = cw;
        v.ch = ch;
        v.formW = model.formW;
        v.formH = model.formH;
        v.minimized = model.minimized;
        v.tooSmall = tooSmall;
        v.placed.clear();
    }
    if (model.minimized || tooSmall) return v.canvas;
    const i64 w = model.formW - 2, h = std::max<i64>(model.formH - 2, 0);
    const Screen& content = qy_Render(w, h);
    const std::vector<uint64_t>& versions = qy_RowVersions();
    // The content fills its area: rows are cut or filled to its width, missing rows blank.
    v.placed.resize(static_cast<size_t>(h), 0);
    moveShiftedRows(v, versions);
    static const StyledRow kBlankRow;
    for (size_t r = 0; r < v.placed.size(); ++r) {
        const bool present = r < content.size() && r < versions.size();
        const uint64_t version = present ? versions[r] : UINT64_MAX;
        if (version == v.placed[r]) continue;
        placeRow(v.canvas, 1, 1 + static_cast<int>(r), static_cast<int>(1 + w),
                 present ? content[r] : kBlankRow);
        v.placed[r] = version;
    }
    return v.canvas;
}

// --- Keeping the text through failures -----------------------------------------------------

const char* rescueUnsavedText() {
    if (!gModified) return nullptr;
    const uint64_t changes = gLines.changeCount();
    if (gRescued && gRescuedChange == changes) return nullptr;
    const char* written = writeRescueFile();
    if (written != nullptr) {
        gRescued = true;
        gRescuedChange = changes;
    }
    return written;
}

// What an exception that escaped a handler is called in the message.
static std::string failureText(const std::exception* e) {
    if (e == nullptr) return "unknown error";
    if (dynamic_cast<const std::bad_alloc*>(e) != nullptr) return "not enough memory";
    return e->what();
}

// After an exception escaped a handler: the unsaved text goes to an emergency file, and the
// message says what happened. Building the message needs memory, which may be what ran out.
static void survive(const std::exception* e) {
    const char* rescued = gModified ? writeRescueFile() : nullptr;
    try {
        gMessage = "Command failed: " + failureText(e);
        if (rescued != nullptr) gMessage += "; unsaved text kept in " + std::string(rescued);
    } catch (...) {
        gMessage = "Out of memory";
    }
}

Command guardedUpdate(Model& model, const Event& msg) {
    try {
        return Update(model, msg);
    } catch (const std::exception& e) {
        survive(&e);
    } catch (...) {
        survive(nullptr);
    }
    return quitIfRequested();
}

const Canvas& guardedView(const Model& model) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            return View(model);
        } catch (const std::exception& e) {
            survive(&e);
        } catch (...) {
            survive(nullptr);
        }
    }
    static const Canvas kNothing;
    return kNothing;
}

void afterEvent(std::chrono::steady_clock::time_point now) {
    recoveryAfterEvent(now);
    if (!quitRequested) offerRecoveryCopy();
}

long msUntilShellTimer(std::chrono::steady_clock::time_point now) {
    const long recovery = recoveryMsUntilDue(now);
    const long run = runCommandMsUntilLook(now);
    if (recovery < 0 || run < 0) return std::max(recovery, run);
    return std::min(recovery, run);
}

void shellTimer(std::chrono::steady_clock::time_point now) {
    try {
        runCommandTick();
        recoveryTick(now);
    } catch (const std::exception& e) {
        survive(&e);
    } catch (...) {
        survive(nullptr);
    }
}

void resetShell() {
    resetGlobals();
    gModel = initialModel();
    gHandlers = kRealHandlers;
}

static int runEditor(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    gModel = initialModel();
    if (const std::optional<int> status = Form_Load(args)) return *status;
    // From here on every signal that would end the program keeps the unsaved text first. The
    // command-line modes keep the default actions: a printout piped into head ends quietly.
    setFatalSignalHook([] { (void)rescueUnsavedText(); });
    // Written only once the screen is going to start, so a printout on standard output never
    // begins with a terminal request.
    std::string request;
    applyRequestedSize(args, request);
    if (!request.empty()) {
        std::fwrite(request.data(), 1, request.size(), stdout);
        std::fflush(stdout);
    }

    using Clock = std::chrono::steady_clock;
    static bool abandoned = false;
    LoopProgram program;
    program.filter = [](const Event& e) { return dlgQuitFilter(gModel, e); };
    program.update = [](const Event& e) {
        const bool quit = guardedUpdate(gModel, e) == Command::Quit;
        if (!quit) afterEvent(Clock::now());
        return quit;
    };
    program.view = []() -> const Canvas& { return guardedView(gModel); };
    program.abandoned = [] {
        abandoned = true;
        (void)rescueUnsavedText();
    };
    program.shown = noteFrameShown;
    program.msUntilTimer = [] { return msUntilShellTimer(Clock::now()); };
    program.timer = [] { shellTimer(Clock::now()); };
    const int status = runEventLoop(program);
    endRunCommand();
    // Ended by the user's own choice, the recovery copy has done its work; ended from outside,
    // it stays beside the emergency file.
    if (status == 0 && !abandoned) recoveryQuit();
    return status;
}

int Main(int argc, char** argv) {
    try {
        return runEditor(argc, argv);
    } catch (...) {
        rescueUnsavedText();
        terminalLeave();  // so the line below reaches the normal screen
        std::fputs("quillory: ended by an unexpected failure\n", stderr);
        return 1;
    }
}
