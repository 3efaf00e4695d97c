#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

#include "support/scratch_dir.h"

namespace {

using namespace std::chrono_literals;

TEST(Process, RunWithInputFeedsStandardInputAndReportsTheExit) {
    ScratchDir dir;
    const std::string copy = dir.file("copy");
    // More than a pipe holds, so the input must be fed while the child runs.
    const std::string big(1 << 20, 'x');
    ProcessResult r = runWithInput({"sh", "-c", "cat > '" + copy + "'"}, big + "\r\nend", 10s);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(ScratchDir::read(copy), big + "\r\nend");

    struct Case {
        std::vector<std::string> argv;
        const char* error;
    } failures[] = {
        {{"sh", "-c", "exit 3"}, "exited with status 3"},
        {{"sh", "-c", "kill -TERM $$"}, "ended by signal 15"},
        {{"quillory-no-such-program"},
         "cannot start quillory-no-such-program: No such file or directory"},
        // It never reads its input: the write fails quietly and the status decides.
        {{"sh", "-c", "exec 0<&-; exit 0"}, nullptr},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.argv.back());
        r = runWithInput(c.argv, big, 10s);
        EXPECT_EQ(r.ok, c.error == nullptr);
        EXPECT_EQ(r.error, c.error ? c.error : "");
    }
}

TEST(Process, ChildrenGetTheirOwnGroupNoExtraDescriptorsAndNoBlockedSignals) {
    // A descriptor of ours without close-on-exec must not reach the child.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    sigset_t usr1, old;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, &old);
    ProcessResult r = runShellCapture(
        "ls /proc/self/fd | sort -n | tr '\\n' ' '; echo; grep SigBlk /proc/self/status; "
        "cut -d' ' -f5 /proc/$$/stat; echo $$",
        10s, 4096);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(fds[0]);
    close(fds[1]);
    ASSERT_TRUE(r.ok) << r.error;
    std::istringstream lines(r.output);
    std::string fdList, sigBlk, pgid, pid;
    std::getline(lines, fdList);
    std::getline(lines, sigBlk);
    std::getline(lines, pgid);
    std::getline(lines, pid);
    // ls itself holds one more descriptor for the directory it lists.
    EXPECT_EQ(fdList, "0 1 2 3 ");
    EXPECT_EQ(sigBlk, "SigBlk:\t0000000000000000");
    EXPECT_EQ(pgid, pid);
}

TEST(Process, ShellCaptureCollectsBothStreamsAndEndsRunawayCommands) {
    ProcessResult r = runShellCapture("echo out; echo err >&2; echo out2", 10s, 1024);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.output, "out\nerr\nout2\n");

    r = runShellCapture("echo partial; exit 4", 10s, 1024);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "exited with status 4");
    EXPECT_EQ(r.output, "partial\n");

    // A command that never ends, with a child of its own holding the pipe: the whole group goes.
    const auto start = std::chrono::steady_clock::now();
    r = runShellCapture("echo started; sleep 30 & sleep 30", 300ms, 1024);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "timed out and was ended");
    EXPECT_EQ(r.output, "started\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    r = runShellCapture("yes", 10s, 100);
    EXPECT_TRUE(r.outputCut);
    EXPECT_FALSE(r.ok);
    std::string fifty;
    for (int i = 0; i < 50; ++i) fifty += "y\n";
    EXPECT_EQ(r.output, fifty);
}

// A command run from the editor leads a session of its own with no controlling terminal (the
// seventh field of its stat line, tty_nr, is 0), so /dev/tty cannot reach the editor's screen.
TEST(Process, ShellCaptureRunsWithoutAControllingTerminal) {
    const ProcessResult r = runShellCapture(
        "set -- $(cat /proc/$$/stat); [ \"$6\" = \"$$\" ] && echo leader; echo tty=$7; "
        "echo X > /dev/tty || echo refused",
        10s, 4096);
    EXPECT_NE(r.output.find("leader\ntty=0\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("refused"), std::string::npos) << r.output;
}

TEST(Process, StartDetachedDoesNotWait) {
    ScratchDir dir;
    const std::string mark = dir.file("mark");
    const auto start = std::chrono::steady_clock::now();
    ProcessResult r = startDetached({"sh", "-c", "sleep 0.2; echo done > \"$0\"", mark});
    EXPECT_TRUE(r.ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 150ms);
    for (int i = 0; i < 100 && ScratchDir::read(mark).empty(); ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ScratchDir::read(mark), "done\n");
    EXPECT_FALSE(startDetached({"quillory-no-such-program"}).ok);
}

// A TERM or hang-up while the print command or a run command is waited for: the child and its
// own children end at once instead of after their minutes of time-out, and the next child runs
// as usual once the signal has been answered.
TEST(Process, AnInterruptEndsTheWaitedForChildWithItsGroup) {
    ASSERT_TRUE(prepareChildInterrupt());
    ScratchDir dir;
    const std::string pidFile = dir.file("pid");
    const std::string body = "sleep 30 & echo $! > '" + pidFile + "'; wait";
    struct Case {
        const char* what;
        std::function<ProcessResult()> run;
    };
    const Case cases[] = {
        {"print command, input fed", [&] { return runWithInput({"sh", "-c", body}, "text", 120s); }},
        {"run command, output read", [&] { return runShellCapture(body, 30s, 1024); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(pidFile.c_str());
        std::thread signaller([&] {
            for (int i = 0; i < 500 && ScratchDir::read(pidFile).empty(); ++i)
                std::this_thread::sleep_for(10ms);
            interruptChildCommands();
        });
        const auto start = std::chrono::steady_clock::now();
        const ProcessResult r = c.run();
        signaller.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        EXPECT_TRUE(r.interrupted);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "ended because the editor was asked to quit");
        const pid_t grandchild = std::atoi(ScratchDir::read(pidFile).c_str());
        ASSERT_GT(grandchild, 0);
        bool gone = false;
        for (int i = 0; i < 200 && !gone; ++i) {
            const std::string stat = ScratchDir::read("/proc/" + std::to_string(grandchild) + "/stat");
            gone = stat.empty() || stat.find(") Z ") != std::string::npos;
            if (!gone) std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(gone) << "the command's own child still runs";
        clearChildInterrupt();
        EXPECT_TRUE(runShellCapture("true", 10s, 16).ok);
    }
}

}  // namespace
