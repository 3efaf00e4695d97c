// The system clipboard through real child processes: fake tools written as small scripts into a
// scratch directory stand in for the desktop's, found through PATH as the real ones would be.
#include "platform/clipboard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_dir.h"

namespace {

using namespace std::chrono_literals;

// Sets environment variables for one test and puts the old values back afterwards.
class EnvOverride {
   public:
    ~EnvOverride() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    void set(const std::string& name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name.c_str(), value, 1);
        } else {
            unsetenv(name.c_str());
        }
    }

   private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class SystemClipboard : public ::testing::Test {
   protected:
    ScratchDir dir;
    EnvOverride env;

    void TearDown() override { setClipboardToolsForTest({}, {}); }

    // An executable shell script in the scratch directory.
    std::string script(const std::string& name, const std::string& body) {
        std::string path = dir.write(name, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    // A fake clipboard tool in `bin` that records its name, arguments and standard input in the
    // fixture's directory, and prints "out". It needs no PATH, so a test's PATH can leave out the
    // folders where the desktop's real tools live.
    void fakeTool(const ScratchDir& bin, const std::string& name) {
        std::string path =
            bin.write(name, "#!/bin/sh\necho \"${0##*/}\" \"$@\" > \"" + dir.file("args") +
                                "\"\n/bin/cat > \"" + dir.file("stdin") + "\"\nprintf out\n");
        chmod(path.c_str(), 0755);
    }
};

TEST_F(SystemClipboard, TextRoundTripsUnchanged) {
    std::string clip = dir.file("clip");
    setClipboardToolsForTest({"sh", "-c", "cat > \"$0\"", clip}, {"cat", clip});
    // Bigger than a pipe's buffer, with every byte value, CR LF and a final line feed.
    std::string text;
    for (int i = 0; i < 300000; ++i) text += static_cast<char>(i % 256);
    text += "\r\nend\n";
    SysStatus st = systemClipboardWrite(text);
    ASSERT_TRUE(st) << st.reason;
    std::string back;
    st = systemClipboardRead(back);
    ASSERT_TRUE(st) << st.reason;
    EXPECT_EQ(back, text);
}

TEST_F(SystemClipboard, DesktopToolsAreFoundThroughPath) {
    struct Case {
        const char* wayland;
        const char* display;
        std::vector<std::string> installed;
        std::string writeArgs, readArgs;
    } const cases[] = {
        {"wayland-0", ":0", {"wl-copy", "wl-paste", "xclip"}, "wl-copy", "wl-paste --no-newline"},
        {"wayland-0",
         ":0",
         {"xclip"},
         "xclip -selection clipboard",
         "xclip -selection clipboard -o"},
        {nullptr,
         ":0",
         {"xsel", "wl-copy", "wl-paste"},
         "xsel --clipboard --input",
         "xsel --clipboard --output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writeArgs);
        ScratchDir bin;
        for (const std::string& tool : c.installed) fakeTool(bin, tool);
        // Only the fakes: a real xclip found first would talk to a real display.
        env.set("PATH", ("/nonexistent::" + bin.path()).c_str());
        env.set("WAYLAND_DISPLAY", c.wayland);
        env.set("DISPLAY", c.display);

        SysStatus st = systemClipboardWrite("the text");
        ASSERT_TRUE(st) << st.reason;
        EXPECT_EQ(ScratchDir::read(dir.file("args")), c.writeArgs + "\n");
        EXPECT_EQ(ScratchDir::read(dir.file("stdin")), "the text");

        std::string text;
        st = systemClipboardRead(text);
        ASSERT_TRUE(st) << st.reason;
        EXPECT_EQ(ScratchDir::read(dir.file("args")), c.readArgs + "\n");
        EXPECT_EQ(text, "out");
    }
}

TEST_F(SystemClipboard, FailsWithAReasonWhenNoToolWorks) {
    fakeTool(dir, "xclip");
    env.set("WAYLAND_DISPLAY", "wayland-0");
    env.set("DISPLAY", ":0");
    env.set("PATH", "");
    std::string text = "kept";
    SysStatus st = systemClipboardWrite("x");
    EXPECT_FALSE(st);
    EXPECT_FALSE(st.reason.empty());
    st = systemClipboardRead(text);
    EXPECT_FALSE(st);
    EXPECT_FALSE(st.reason.empty());
    EXPECT_EQ(text, "kept");

    env.set("PATH", "/usr/bin:/bin");
    setClipboardToolsForTest({"false"}, {"sh", "-c", "printf partial; exit 3"});
    st = systemClipboardWrite("x");
    EXPECT_FALSE(st);
    EXPECT_EQ(st.reason, "false exited with status 1");
    st = systemClipboardRead(text);
    EXPECT_FALSE(st);
    EXPECT_EQ(st.reason, "sh exited with status 3");
    EXPECT_EQ(text, "kept");
}

// A tool that exits without reading its input must not take the editor down with SIGPIPE.
TEST_F(SystemClipboard, ToolThatIgnoresItsInput) {
    setClipboardToolsForTest({"true"}, {});
    const SysStatus st = systemClipboardWrite(std::string(1 << 20, 'x'));
    EXPECT_TRUE(st) << st.reason;
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

// A tool that never ends is killed with the children it started.
TEST_F(SystemClipboard, HangingToolTimesOut) {
    std::string pidFile = dir.file("pid");
    std::string hang = script("hang", "sleep 30 &\necho $! > \"" + pidFile + "\"\nwait");
    setClipboardToolsForTest({hang}, {hang}, 300ms);
    for (bool writing : {true, false}) {
        SCOPED_TRACE(writing ? "write" : "read");
        auto start = std::chrono::steady_clock::now();
        std::string text;
        const SysStatus st = writing ? systemClipboardWrite("x") : systemClipboardRead(text);
        EXPECT_FALSE(st);
        EXPECT_EQ(st.reason, "hang timed out");
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);

        pid_t sleeper = std::stoi(ScratchDir::read(pidFile));
        // Gone, or a zombie waiting for whoever adopted it.
        bool gone = false;
        for (int i = 0; i < 100 && !gone; ++i) {
            std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
            std::string pid, comm, state;
            gone = !(stat >> pid >> comm >> state) || state == "Z";
            if (!gone) std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(gone);
    }
}

}  // namespace
