// The test-wide fakes: no display, a scratch home, fake clipboard tools, printer and document
// opener first on PATH, recorded timer threads.
#include "support/no_desktop.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "support/scratch_dir.h"

static std::unique_ptr<ScratchDir> fakeToolDir;
static std::unique_ptr<ScratchDir> fakeHomeDir;

std::vector<TimerBody>& startedTimers() {
    static std::vector<TimerBody> timers;
    return timers;
}

static void recordTimer(TimerBody body) {
    startedTimers().push_back(std::move(body));
}

static void unsetDisplays() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
}

// A script of `name` in the fake tool folder that reads the clipboard file when its arguments
// ask for output and writes it otherwise; /bin/cat so that it needs no PATH of its own.
static void writeFakeTool(const std::string& name, const std::string& readsWhen) {
    const std::string clip = fakeToolDir->file("clipboard");
    const std::string path = fakeToolDir->write(
        name, "#!/bin/sh\ncase \" $* \" in\n  " + readsWhen + ") exec /bin/cat \"" + clip +
                  "\" 2>/dev/null ;;\n  *) exec /bin/cat > \"" + clip + "\" ;;\nesac\n");
    chmod(path.c_str(), 0755);
}

void NoDesktopEnvironment::SetUp() {
    fakeToolDir = std::make_unique<ScratchDir>();
    writeFakeTool("xclip", "*\" -o \"*");
    writeFakeTool("xsel", "*\" --output \"*");
    writeFakeTool("wl-copy", "__never__");
    writeFakeTool("wl-paste", "*");
    writeFakeTool("pbcopy", "__never__");
    writeFakeTool("pbpaste", "*");
    // Nothing a test does may print on a real printer or open a real viewer.
    for (const char* name : {"lp", "xdg-open", "open"}) {
        const std::string tool = fakeToolDir->write(name, "#!/bin/sh\nexec /bin/cat > /dev/null\n");
        chmod(tool.c_str(), 0755);
    }
    // Nor read or write the user's own settings and dictionaries.
    fakeHomeDir = std::make_unique<ScratchDir>();
    setenv("HOME", fakeHomeDir->path().c_str(), 1);
    const char* path = std::getenv("PATH");
    const std::string fakeFirst =
        fakeToolDir->path() + ":" + (path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    setenv("PATH", fakeFirst.c_str(), 1);
    unsetDisplays();
    setTimerStarterForTest(recordTimer);
}

void NoDesktopEnvironment::TearDown() {
    setTimerStarterForTest(nullptr);
    fakeToolDir.reset();
    fakeHomeDir.reset();
}

void NoDesktopListener::OnTestStart(const ::testing::TestInfo&) {
    unsetDisplays();
    setTimerStarterForTest(recordTimer);
    startedTimers().clear();
}
