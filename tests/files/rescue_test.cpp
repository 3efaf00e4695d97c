#include "files/rescue.h"

#include <fcntl.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "document/buffer.h"
#include "files/document_files.h"
#include "platform/terminal.h"
#include "shell/shell.h"
#include "support/child_run.h"
#include "support/scratch_dir.h"
#include "support/scratch_home.h"

namespace {

class Rescue : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        setDoc("first\nsecond");
        gModified = true;
    }

    static mode_t modeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }

    ScratchHome home;
    ScratchDir dir;
};

// Beside the document, with its line ends, private whatever the umask; a name that is taken
// gets the next number, so no earlier emergency file is ever overwritten.
TEST_F(Rescue, WritesBesideTheDocumentUnderAFreeName) {
    gFileName = dir.file("letter.txt");
    gIsUnicode = false;
    dir.write("letter.txt.save", "an earlier one");
    const mode_t oldMask = umask(0);
    const std::vector<std::string> written = {writeRescueFile(), writeRescueFile()};
    umask(oldMask);
    EXPECT_EQ(written, (std::vector<std::string>{dir.file("letter.txt.save.1"),
                                                 dir.file("letter.txt.save.2")}));
    for (const std::string& path : written) {
        EXPECT_EQ(ScratchDir::read(path), "first\r\nsecond");
        EXPECT_EQ(modeOf(path), 0600u);
    }
    EXPECT_EQ(ScratchDir::read(dir.file("letter.txt.save")), "an earlier one");

    gFileName = dir.file("notes.WSu");
    gIsUnicode = true;
    EXPECT_EQ(std::string(writeRescueFile()), dir.file("notes.WSu.save"));
    EXPECT_EQ(ScratchDir::read(dir.file("notes.WSu.save")), "first\nsecond");
}

// A folder that takes no new file (here one that does not exist any more; for another user,
// one that is not theirs) sends the emergency file to the home folder.
TEST_F(Rescue, FallsBackToTheHomeFolder) {
    gFileName = dir.file("gone/letter.txt");
    gIsUnicode = false;
    EXPECT_EQ(std::string(writeRescueFile()), home.file("letter.txt.save"));
    EXPECT_EQ(ScratchDir::read(home.file("letter.txt.save")), "first\r\nsecond");

    if (std::string why = whyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
    chmod(dir.path().c_str(), 0755);
    chmod(home.path().c_str(), 0777);
    gFileName = dir.file("letter.txt");
    const ChildResult run = runInChild([] {
        if (std::string why = becomeNobody(); !why.empty()) return why;
        const char* path = writeRescueFile();
        return std::string(path ? path : "none");
    });
    EXPECT_EQ(run.report, home.file("letter.txt.save.1"));
}

TEST_F(Rescue, OpeningADocumentNamesANewerEmergencyFile) {
    const std::string doc = dir.write("letter.txt", "saved text");
    timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, doc.c_str(), past, 0);
    loadFile(doc);
    EXPECT_EQ(gMessage, "Opened " + doc + "  (1 lines)");

    dir.write("letter.txt.save", "unsaved text");
    loadFile(doc);
    EXPECT_EQ(gMessage, doc + ".save holds unsaved text from an earlier session");
    // An emergency file older than the document was dealt with: the document was saved since.
    gModified = true;
    saveFile();
    loadFile(doc);
    EXPECT_EQ(gMessage, "Opened " + doc + "  (1 lines)");

    // A document that was never saved, rescued into the home folder.
    home.write("draft.txt.save", "unsaved draft");
    loadFile(dir.file("draft.txt"));
    EXPECT_EQ(gMessage,
              home.file("draft.txt.save") + " holds unsaved text from an earlier session");
}

// In a shared folder another user can leave "plan.txt.save": the notice names only files of the
// user's own, so a planted one never passes for lost work. Opened by nobody, planted by root.
TEST_F(Rescue, OnlyTheUsersOwnEmergencyFilesAreAnnounced) {
    if (std::string why = whyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
    const passwd* nobody = getpwnam("nobody");
    chmod(dir.path().c_str(), 01777);
    const std::string doc = dir.write("plan.txt", "plan");
    timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, doc.c_str(), past, 0);
    dir.write("plan.txt.save", "planted");
    const std::string own = dir.write("plan.txt.save.1", "unsaved");
    ASSERT_EQ(chown(own.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const ChildResult run = runInChild([&] {
        if (std::string why = becomeNobody(); !why.empty()) return why;
        const std::string withOwn = rescueNotice(doc);
        unlink(own.c_str());
        return withOwn + "|" + rescueNotice(doc);
    });
    EXPECT_EQ(run.report, own + " holds unsaved text from an earlier session|");
}

// A fatal signal writes the emergency file before the program dies of it; the shell's hook does
// so only when something is unsaved.
TEST_F(Rescue, FatalSignalsRescueBeforeTheProgramDies) {
    for (int sig : {SIGSEGV, SIGABRT, SIGUSR1, SIGALRM, SIGXCPU, SIGRTMIN + 3}) {
        SCOPED_TRACE(sig);
        gFileName = dir.file("doc" + std::to_string(sig) + ".txtu");
        gIsUnicode = true;
        const ChildResult run = runInChild([sig] {
            setFatalSignalHook([] { (void)rescueUnsavedText(); });
            raise(sig);
            return std::string("survived");
        });
        EXPECT_NE(run.report, "survived");
        EXPECT_FALSE(run.exited && run.code == 0);
        if (!run.exited) {
            EXPECT_EQ(run.signal, sig);
        }
        EXPECT_EQ(ScratchDir::read(gFileName + ".save"), "first\nsecond");
    }
    gModified = false;
    gFileName = dir.file("clean.txt");
    runInChild([] {
        setFatalSignalHook([] { (void)rescueUnsavedText(); });
        raise(SIGUSR2);
        return std::string();
    });
    EXPECT_EQ(ScratchDir::read(gFileName + ".save"), "");
}

}  // namespace
