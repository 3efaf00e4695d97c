// The system clipboard through the desktop's command-line tools. The text travels on the tool's
// standard input or output, never on its command line, and the tool is found by searching PATH
// ourselves, so no shell is involved. The event loop waits for the tool, so every wait is bounded:
// a tool that hangs is killed with its whole process group.
#include "platform/clipboard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/process.h"

using Command = std::vector<std::string>;

static constexpr std::chrono::milliseconds kDefaultTimeout = std::chrono::seconds(2);

// Tools that tests put in place of the desktop's; both empty when none are.
static Command testWriteCmd;
static Command testReadCmd;
static std::chrono::milliseconds toolTimeout = kDefaultTimeout;

void setClipboardToolsForTest(Command writeCmd, Command readCmd,
                              std::chrono::milliseconds timeout) {
    testWriteCmd = std::move(writeCmd);
    testReadCmd = std::move(readCmd);
    toolTimeout = timeout;
}

// --- Finding the tool -----------------------------------------------------------------------

static bool envSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

static bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program's path, found through PATH unless the name holds a slash; "" when there is none.
// Empty PATH entries (the current directory) are skipped: a clipboard tool never lives there.
static std::string findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : "";
    const char* path = std::getenv("PATH");
    if (path == nullptr || name.empty()) return "";
    std::string_view rest = path;
    for (;;) {
        size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) {
            std::string candidate = std::string(dir) + "/" + name;
            if (isExecutableFile(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) return "";
        rest.remove_prefix(colon + 1);
    }
}

struct ToolPair {
    Command write;
    Command read;
};

// The desktop's tools, most fitting first: a Wayland session may run X programs too, not the
// other way round.
static std::vector<ToolPair> desktopTools() {
    std::vector<ToolPair> tools;
    if (envSet("WAYLAND_DISPLAY")) tools.push_back({{"wl-copy"}, {"wl-paste", "--no-newline"}});
    if (envSet("DISPLAY")) {
        tools.push_back(
            {{"xclip", "-selection", "clipboard"}, {"xclip", "-selection", "clipboard", "-o"}});
        tools.push_back({{"xsel", "--clipboard", "--input"}, {"xsel", "--clipboard", "--output"}});
    }
#ifdef __APPLE__
    tools.push_back({{"pbcopy"}, {"pbpaste"}});
#endif
    return tools;
}

// The command for one direction with its program's full path in front; empty when no tool is
// installed.
static Command chooseTool(bool forWrite) {
    std::vector<ToolPair> candidates;
    if (!testWriteCmd.empty() || !testReadCmd.empty()) {
        candidates.push_back({testWriteCmd, testReadCmd});
    } else {
        candidates = desktopTools();
    }
    for (const ToolPair& pair : candidates) {
        Command cmd = forWrite ? pair.write : pair.read;
        if (cmd.empty()) continue;
        std::string path = findProgram(cmd[0]);
        if (path.empty()) continue;
        cmd[0] = path;
        return cmd;
    }
    return {};
}

// --- Running the tool -----------------------------------------------------------------------

// A paste larger than this is refused rather than read into memory without end.
static constexpr size_t kMaxPasteBytes = size_t{256} << 20;

// What a run of the tool means for the clipboard, with the tool named as the user knows it.
static SysStatus toolStatus(const Command& cmd, const ProcessResult& run) {
    const std::string name = cmd[0].substr(cmd[0].rfind('/') + 1);
    if (run.ok) return SysStatus::ok();
    if (run.startError != 0)
        return SysStatus{run.startError,
                         "cannot start " + name + ": " + std::strerror(run.startError)};
    if (run.timedOut) return SysStatus::failure(name + " timed out");
    if (run.outputCut) return SysStatus::failure(name + " gave more than 256 MiB");
    return SysStatus::failure(name + " " + run.error);
}

// --- The two directions ---------------------------------------------------------------------

static const char* const kNoTool = "no clipboard tool found";

SysStatus systemClipboardWrite(const std::string& text) {
    Command cmd = chooseTool(true);
    if (cmd.empty()) return SysStatus::failure(kNoTool);
    return toolStatus(cmd, runWithInput(cmd, text, toolTimeout));
}

SysStatus systemClipboardRead(std::string& text) {
    Command cmd = chooseTool(false);
    if (cmd.empty()) return SysStatus::failure(kNoTool);
    ProcessResult run = runCapture(cmd, toolTimeout, kMaxPasteBytes);
    SysStatus st = toolStatus(cmd, run);
    if (st) text = std::move(run.output);
    return st;
}
