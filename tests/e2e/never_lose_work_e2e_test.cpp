// The program keeps the user's text and the user's terminal whatever happens around it: the
// terminal hanging up, signals from outside, suspending, pastes that never end, files it may
// not replace, devices, file-size limits and terminals of absurd size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/e2e_harness.h"
#include "e2e/editor_e2e_support.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

size_t count(const std::string& hay, std::string_view needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A new document with two typed lines, shown on the screen.
std::unique_ptr<TerminalSession> typedDocument(const std::string& name) {
    auto s = openEditor(name, std::nullopt);
    EXPECT_TRUE(waitForMessage(*s, "New file")) << s->dump();
    s->send("Dear diary,\rthe terminal is about to go.");
    EXPECT_TRUE(s->waitFor([&] { return textRow(*s, 1) == "the terminal is about to go."; }))
        << s->dump();
    return s;
}

TEST(NeverLoseWorkE2E, HangUpWritesTheTypedTextToAnEmergencyFile) {
    auto s = typedDocument("notes.txt");
    s->signal(SIGHUP);
    ExitStatus status;
    ASSERT_TRUE(s->waitExit(status)) << s->dump();
    // Sent from outside, the hang-up finds the terminal still there: it gets its modes back, and
    // the exit status says what ended the program.
    EXPECT_TRUE(terminalRestored(*s)) << s->dump();
    EXPECT_TRUE(status.exited && status.code == 128 + SIGHUP) << status.describe();
    const fs::path rescued = s->workDir() / "notes.txt.save";
    EXPECT_EQ(readFileBytes(rescued), "Dear diary,\r\nthe terminal is about to go.");
    EXPECT_EQ(modeOf(rescued), 0600u);
    EXPECT_FALSE(fs::exists(s->workDir() / "notes.txt"));

    // Opening the document again points at the emergency file.
    auto again = std::make_unique<TerminalSession>(80, 24);
    fs::copy_file(rescued, again->workDir() / "notes.txt.save");
    again->start(quilloryArgv({"notes.txt"}));
    EXPECT_TRUE(waitForMessage(*again, "notes.txt.save holds unsaved text from an earlier session"))
        << again->dump();
}

// A service manager's TERM, then its KILL half a second later: the question the TERM brought up
// was never answered, and the emergency file written on the TERM holds the text.
TEST(NeverLoseWorkE2E, TermThenKillKeepsTheTypedText) {
    auto s = openEditor("notes.WSu", std::nullopt);
    ASSERT_TRUE(waitForMessage(*s, "New file")) << s->dump();
    s->send("typed before\rthe shutdown");
    ASSERT_TRUE(s->waitFor([&] { return textRow(*s, 1) == "the shutdown"; })) << s->dump();
    s->signal(SIGTERM);
    s->pump(500ms);
    s->signal(SIGKILL);
    ExitStatus status;
    ASSERT_TRUE(s->waitExit(status)) << s->dump();
    EXPECT_EQ(status.signal, SIGKILL) << status.describe();
    EXPECT_EQ(readFileBytes(s->workDir() / "notes.WSu.save"), "typed before\nthe shutdown");
}

// A KILL with no warning at all, after typing paused for longer than the recovery copy waits:
// the copy holds the text, and opening the document again offers it.
TEST(NeverLoseWorkE2E, KillAfterAPauseLeavesARecoveryCopyThatIsOffered) {
    auto s = openEditor("notes.WSu", std::nullopt);
    ASSERT_TRUE(waitForMessage(*s, "New file")) << s->dump();
    s->send("typed before\rthe power cut");
    ASSERT_TRUE(s->waitFor([&] { return textRow(*s, 1) == "the power cut"; })) << s->dump();
    const fs::path copy = s->workDir() / "notes.WSu.recover";
    s->pump(3500ms);
    for (int i = 0; i < 100 && !fs::exists(copy); ++i) s->pump(100ms);
    s->signal(SIGKILL);
    ExitStatus status;
    ASSERT_TRUE(s->waitExit(status)) << s->dump();
    ASSERT_EQ(readFileBytes(copy), "typed before\nthe power cut");
    struct stat st {};
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto again = std::make_unique<TerminalSession>(80, 24);
    fs::copy_file(copy, again->workDir() / "notes.WSu.recover");
    again->start(quilloryArgv({"notes.WSu"}));
    ASSERT_TRUE(waitForMessage(*again, "notes.WSu.recover holds unsaved text")) << again->dump();
    again->send("y");
    EXPECT_TRUE(again->waitFor([&] { return textRow(*again, 1) == "the power cut"; }))
        << again->dump();
    EXPECT_EQ(textRow(*again, 0), "typed before");
    EXPECT_TRUE(modifiedMark(*again)) << again->dump();
}

// A hang-up while File > Run waits for a command that would run for its whole half minute: the
// command and its own children end at once, and the text is kept as for any hang-up.
TEST(NeverLoseWorkE2E, HangUpDuringARunCommandEndsItAndKeepsTheText) {
    auto s = typedDocument("notes.txt");
    const fs::path started = s->workDir() / "started";
    s->send("\x1b" "f" "r");
    ASSERT_TRUE(waitForMessage(*s, "Run command:")) << s->dump();
    s->send("sleep 60 & touch started; sleep 60\r");
    ASSERT_TRUE(s->waitFor([&] { return fs::exists(started); })) << s->dump();
    s->signal(SIGHUP);
    ExitStatus status;
    ASSERT_TRUE(s->waitExit(status, 10s)) << "the hang-up waited for the command" << s->dump();
    EXPECT_TRUE(status.exited && status.code == 128 + SIGHUP) << status.describe();
    EXPECT_EQ(readFileBytes(s->workDir() / "notes.txt.save"),
              "Dear diary,\r\nthe terminal is about to go.");
}

// Every signal from outside whose default would end the program: the text goes to the
// emergency file, the terminal gets its modes back, and the program still ends by the signal.
TEST(NeverLoseWorkE2E, SignalsThatEndTheProgramRescueTheTextAndRestoreTheTerminal) {
    for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGPWR,
                    SIGSTKFLT}) {
        SCOPED_TRACE(strsignal(sig));
        auto s = typedDocument("diary.txt");
        s->signal(sig);
        ExitStatus status;
        ASSERT_TRUE(s->waitExit(status)) << s->dump();
        EXPECT_FALSE(status.exited) << status.describe();
        EXPECT_EQ(status.signal, sig) << status.describe();
        EXPECT_TRUE(terminalRestored(*s)) << s->dump();
        EXPECT_EQ(readFileBytes(s->workDir() / "diary.txt.save"),
                  "Dear diary,\r\nthe terminal is about to go.");
    }
}

// Each suspend gives the terminal back and each resume takes it over once: the kitty keyboard
// flags pushed and the alternate screen entered exactly as often as they are undone, also
// when a continue comes without a stop.
TEST(NeverLoseWorkE2E, SuspendAndResumeTakeTheTerminalOverOncePerResume) {
    auto s = openEditor("doc.txt", "text\n");
    const auto pops = [&] { return count(s->output(), "\x1b[<u"); };
    for (size_t round = 1; round <= 3; ++round) {
        // The stop is discarded for an orphaned process group such as the harness's, so the
        // program gives the terminal back and takes it over again at once.
        s->signal(SIGTSTP);
        ASSERT_TRUE(s->waitFor([&] { return pops() == round; })) << s->dump();
        ASSERT_TRUE(s->waitFor([&] { return s->cell(79, 23).text == "\u256f"; })) << s->dump();
        s->signal(SIGCONT);
        s->pump(200ms);
    }
    s->signal(SIGCONT);
    s->pump(200ms);
    ASSERT_TRUE(s->waitFor([&] { return s->cell(79, 23).text == "\u256f"; })) << s->dump();
    s->send(ctrl('k') + "q");
    ExitStatus status;
    ASSERT_TRUE(s->waitExit(status)) << s->dump();
    EXPECT_TRUE(status.isSuccess()) << status.describe();
    const std::string& out = s->output();
    EXPECT_EQ(count(out, "\x1b[>1u"), 4u);
    EXPECT_EQ(count(out, "\x1b[<u"), 4u);
    EXPECT_EQ(count(out, "\x1b[?1049h"), count(out, "\x1b[?1049l"));
    EXPECT_TRUE(terminalRestored(*s)) << s->dump();
}

// A big file is mapped under a lease, which a stopped program cannot give back when another
// program wants to write the file: the text becomes the program's own before it stops, so the
// other program writes at once, and the document still reads as it was opened, end included.
TEST(NeverLoseWorkE2E, SuspendGivesABigFileBackAndKeepsItsText) {
    std::string text;
    int lines = 0;
    for (; text.size() < (size_t{5} << 20); ++lines)
        text += "line " + std::to_string(lines) + " of a big file\n";
    auto s = openEditor("big.txt", text);
    ASSERT_EQ(textRow(*s, 0), "line 0 of a big file") << s->dump();
    const auto pushes = [&] { return count(s->output(), "\x1b[>1u"); };
    const size_t pushed = pushes();
    s->signal(SIGTSTP);
    // Taking the terminal back comes after the copy.
    ASSERT_TRUE(s->waitFor([&] { return pushes() == pushed + 1; })) << s->dump();

    const fs::path path = s->workDir() / "big.txt";
    // Under the program's lease this fails at once with EWOULDBLOCK.
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(write(fd, "cut\n", 4), 4);
    close(fd);

    s->signal(SIGCONT);
    s->send(ctrl('q') + "c");
    const std::string last = "line " + std::to_string(lines - 1) + " of a big file";
    EXPECT_TRUE(s->waitFor([&] { return s->screenContains(last); })) << s->dump();
    s->send(ctrl('q') + "r");
    EXPECT_TRUE(s->waitFor([&] { return textRow(*s, 0) == "line 0 of a big file"; })) << s->dump();
    EXPECT_EQ(readFileBytes(path), "cut\n");
}

// A paste whose end marker never comes is delivered after a second without bytes, and the keys
// after it are keys again; an empty paste switches between insert and overtype.
TEST(NeverLoseWorkE2E, PasteWithoutItsEndGivesTheKeysBackAndAnEmptyPasteTogglesOvertype) {
    auto s = openEditor("doc.WSu", std::nullopt);
    ASSERT_TRUE(waitForMessage(*s, "New file")) << s->dump();
    s->send("\x1b[200~pasted text");
    ASSERT_TRUE(waitForMessage(*s, "Pasted 11 chars")) << s->dump();
    s->send("!" + ctrl('k') + "s");
    ASSERT_TRUE(waitForMessage(*s, "Saved doc.WSu")) << s->dump();
    EXPECT_EQ(readFileBytes(s->workDir() / "doc.WSu"), "pasted text!");

    s->send(bracketedPaste(""));
    ASSERT_TRUE(waitForMessage(*s, "Overtype ON (Insert off)")) << s->dump();
    s->send(bracketedPaste(""));
    ASSERT_TRUE(waitForMessage(*s, "Insert ON")) << s->dump();
}

// A file argument that cannot be opened leaves the document untitled; saving it over an
// existing untitled.WSu, or writing a block over the document's own file, asks first.
TEST(NeverLoseWorkE2E, ReplacingAFileTheDocumentDidNotComeFromAsksFirst) {
    auto s = std::make_unique<TerminalSession>(80, 24);
    const fs::path theirs = s->writeFile("untitled.WSu", "theirs");
    fs::create_symlink("loop", s->workDir() / "loop");
    s->start(quilloryArgv({"loop"}));
    ASSERT_TRUE(waitForMessage(*s, "Cannot open loop: ")) << s->dump();
    s->send("mine" + ctrl('k') + "s");
    const std::string question = "untitled.WSu exists \u2014 overwrite? (Y/N)";
    ASSERT_TRUE(waitForMessage(*s, question)) << s->dump();
    s->send("n");
    ASSERT_TRUE(waitForMessage(*s, "Not saved")) << s->dump();
    EXPECT_EQ(readFileBytes(theirs), "theirs");
    s->send(ctrl('k') + "s");
    ASSERT_TRUE(waitForMessage(*s, question)) << s->dump();
    s->send("y");
    ASSERT_TRUE(waitForMessage(*s, "Saved untitled.WSu")) << s->dump();
    EXPECT_EQ(readFileBytes(theirs), "mine");

    s->send(ctrl('q') + "s" + ctrl('k') + "b");
    s->send(keys::kRight);
    s->send(keys::kRight);
    s->send(ctrl('k') + "k" + ctrl('k') + "wuntitled.WSu\r");
    ASSERT_TRUE(waitForMessage(*s, question)) << s->dump();
    s->send("y");
    ASSERT_TRUE(waitForMessage(*s, "Block written to untitled.WSu")) << s->dump();
    EXPECT_EQ(readFileBytes(theirs), "mi");
}

// Accented UTF-8 in a file whose name does not end in "u" is shown and saved as it is; the save
// keeps the file's second name (a hard link) and clears away a temporary file that a save
// killed half-way left behind.
TEST(NeverLoseWorkE2E, SaveKeepsUtf8TextAndHardLinksAndClearsDeadTemporaryFiles) {
    auto s = std::make_unique<TerminalSession>(80, 24);
    const std::string french = "Le c\u0153ur \u2026 \u00c9t\u00e9 \u2026 \u00e7a d\u00e9\u00e7oit";
    const fs::path doc = s->writeFile("lettre.txt", french + "\r\n");
    fs::create_hard_link(doc, s->workDir() / "alias.txt");
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    s->writeFile(".lettre.txt.qy-save-" + std::to_string(gone) + "-1", "half a save");
    s->start(quilloryArgv({"lettre.txt"}));
    ASSERT_TRUE(waitForMessage(*s, "Opened lettre.txt  (2 lines)")) << s->dump();
    EXPECT_EQ(textRow(*s, 0), french) << s->dump();
    s->send("\u00bb " + ctrl('k') + "s");
    ASSERT_TRUE(waitForMessage(*s, "Saved lettre.txt")) << s->dump();
    EXPECT_EQ(readFileBytes(s->workDir() / "alias.txt"), "\u00bb " + french + "\r\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(s->workDir()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alias.txt", "lettre.txt"}));
}

// A full disk (a 64 KB file system of the program's own) fails the save, keeps the old file
// and the text, and the program goes on.
TEST(NeverLoseWorkE2E, FullDiskFailsTheSaveAndKeepsTheOldFile) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    if (access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no unshare for a mount of its own";
    auto s = std::make_unique<TerminalSession>(80, 24);
    fs::create_directory(s->workDir() / "small");
    std::vector<std::string> argv = {
        "/usr/bin/unshare",
        "-m",
        "--propagation",
        "private",
        "/bin/sh",
        "-c",
        "mount -t tmpfs -o size=64k tmpfs small && printf 'old\\r\\n' > small/doc.txt && "
        "exec \"$0\" small/doc.txt"};
    argv.push_back(quilloryArgv().front());
    s->start(argv);
    if (!waitForMessage(*s, "Opened small/doc.txt")) GTEST_SKIP() << "no small file system here";
    s->send(bracketedPaste(std::string(100000, 'x')));
    ASSERT_TRUE(waitForMessage(*s, "Pasted 100000 chars")) << s->dump();
    s->send(ctrl('k') + "s");
    ASSERT_TRUE(waitForMessage(*s, "Save FAILED: No space left on device")) << s->dump();
    EXPECT_TRUE(modifiedMark(*s)) << s->dump();
    // The file on that disk still holds the two lines it had.
    s->send(ctrl('k') + "rsmall/doc.txt\r");
    ASSERT_TRUE(waitForMessage(*s, "Inserted small/doc.txt (2 line(s))")) << s->dump();
}

TEST(NeverLoseWorkE2E, DevicesAreRefusedAndTheEditorStaysUsable) {
    auto s = std::make_unique<TerminalSession>(80, 24);
    s->start(quilloryArgv({"/dev/zero"}));
    ASSERT_TRUE(waitForMessage(*s, "Cannot open /dev/zero: not a regular file")) << s->dump();
    s->send(ctrl('k') + "r/dev/urandom\r");
    ASSERT_TRUE(waitForMessage(*s, "Cannot read /dev/urandom: not a regular file")) << s->dump();
    s->send("still here");
    ASSERT_TRUE(s->waitFor([&] { return textRow(*s, 0) == "still here"; })) << s->dump();
}

// Under a file-size limit smaller than the document (ulimit -f) the save fails and says why; the
// program goes on with the text.
TEST(NeverLoseWorkE2E, FileSizeLimitFailsTheSaveInsteadOfEndingTheProgram) {
    auto s = std::make_unique<TerminalSession>(80, 24);
    const fs::path big = s->writeFile("big.txt", std::string(20000, 'x') + "\r\n");
    std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -f 4 && exec \"$0\" big.txt"};
    argv.push_back(quilloryArgv().front());
    s->start(argv);
    ASSERT_TRUE(waitForMessage(*s, "Opened big.txt")) << s->dump();
    s->send("y" + ctrl('k') + "s");
    ASSERT_TRUE(waitForMessage(*s, "Save FAILED: File too large")) << s->dump();
    EXPECT_TRUE(modifiedMark(*s)) << s->dump();
    EXPECT_EQ(readFileBytes(big), std::string(20000, 'x') + "\r\n");
    ASSERT_TRUE(s->running()) << s->dump();
}

// A terminal bigger than any sensible screen gets the frame at its largest, in its top-left
// corner.
TEST(NeverLoseWorkE2E, HugeTerminalShowsABoundedFrameInItsCorner) {
    auto s = std::make_unique<TerminalSession>(1010, 1003);
    s->start(quilloryArgv());
    ASSERT_TRUE(s->waitFor([&] { return s->cell(999, 999).text == "\u256f"; }, 60s)) << s->dump();
    EXPECT_EQ(s->cell(999, 0).text, "\u256e");
    EXPECT_EQ(s->cell(1005, 0).text, " ");
    EXPECT_EQ(s->cell(0, 1001).text, " ");
}

// Saved by another user (nobody, through setpriv): root's writable file in root's folder, which
// takes no new file from nobody, is written in place and keeps its owner; root's file that
// only root may write is refused though the folder is open to everybody.
TEST(NeverLoseWorkE2E, AnotherUserSavesAsAPlainWriteWould) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to act as nobody";
    struct Case {
        mode_t folderMode, fileMode;
        std::string message, saved;
    };
    const Case cases[] = {
        {0755, 0666, "Saved doc.txt", "new old\r\n"},
        {0777, 0644, "Save FAILED: Permission denied", "old\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto s = std::make_unique<TerminalSession>(80, 24);
        const fs::path doc = s->writeFile("doc.txt", "old\r\n");
        chmod(doc.c_str(), c.fileMode);
        chmod(s->workDir().parent_path().c_str(), 0755);
        chmod(s->workDir().c_str(), c.folderMode);
        std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                         "--clear-groups"};
        argv.push_back(quilloryArgv({"doc.txt"}).front());
        argv.push_back("doc.txt");
        s->start(argv);
        ASSERT_TRUE(waitForMessage(*s, "Opened doc.txt")) << s->dump();
        s->send("new " + ctrl('k') + "s");
        ASSERT_TRUE(waitForMessage(*s, c.message)) << s->dump();
        EXPECT_EQ(readFileBytes(doc), c.saved);
        struct stat st {};
        ASSERT_EQ(stat(doc.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 07777, c.fileMode);
        size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(s->workDir())) {
            (void)entry;
            ++entries;
        }
        EXPECT_EQ(entries, 1u);
    }
}

}  // namespace
}  // namespace e2e
