// Recovery copies: when they are due, what they hold, where they go, when they go away, and the
// offer to open one. The writer is a real thread; the clock is passed in.
#include "files/recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "document/buffer.h"
#include "files/document_files.h"
#include "files/rescue.h"
#include "input/keys.h"
#include "input/save_commands.h"
#include "support/scratch_dir.h"
#include "support/scratch_home.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

class Recovery : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        gFileName = dir.file("doc.WSu");
        setDoc("saved text");
        noteEvent(t0);
    }
    void TearDown() override { recoveryQuit(); }

    // A key that changes the text at `when`.
    static void typeAt(MonoTime when, const std::string& line = "typed") {
        gLines[0] = line;
        gModified = true;
        noteEvent(when);
    }
    static void noteEvent(MonoTime when) { recoveryAfterEvent(when); }

    // Ticks until the writer started at `when` has finished.
    static void finishWriter(MonoTime when) {
        recoveryTick(when);
        ASSERT_TRUE(recoveryWriterActive()) << "no copy was due";
        runWriterOut(when);
    }
    // Ticks until the copy at work has been written or given up.
    static void runWriterOut(MonoTime when) {
        for (int i = 0; i < 2000 && recoveryWriterActive(); ++i) {
            if (recoveryMsUntilDue(when) > 0) std::this_thread::sleep_for(5ms);
            recoveryTick(when);
        }
        ASSERT_FALSE(recoveryWriterActive());
    }

    static mode_t modeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }

    std::string copyName() const { return dir.file("doc.WSu.recover"); }

    const MonoTime t0 = MonoTime{} + 1000s;
    ScratchHome home;
    ScratchDir dir;
};

// A copy is due a few seconds after typing pauses, and at the latest a minute after the oldest
// change it would hold, however fast the keys come; nothing is due without unsaved changes.
TEST_F(Recovery, DueAfterAPauseOrAMinuteOfTyping) {
    EXPECT_EQ(recoveryMsUntilDue(t0), -1);
    typeAt(t0);
    EXPECT_EQ(recoveryMsUntilDue(t0), 3000);
    typeAt(t0 + 2s);
    EXPECT_EQ(recoveryMsUntilDue(t0 + 2s), 3000) << "each key starts the pause again";
    for (auto t = t0 + 2s; t < t0 + 59s; t += 1s) typeAt(t);
    EXPECT_EQ(recoveryMsUntilDue(t0 + 59s), 1000) << "typing goes on, the minute is up";
    EXPECT_EQ(recoveryMsUntilDue(t0 + 70s), 0);
    // A key that changes nothing (a cursor move) does not put the copy off.
    noteEvent(t0 + 70s);
    EXPECT_EQ(recoveryMsUntilDue(t0 + 70s), 0);

    gModified = false;  // saved
    noteEvent(t0 + 71s);
    EXPECT_EQ(recoveryMsUntilDue(t0 + 71s), -1);
}

// The copy holds the text of one instant: a change made once every piece was taken waits for
// the next copy; a change made before that gives the copy up (never half old, half new text) and
// the next one holds the new text. It is the user's own and private, and a link planted in its
// place is replaced, never followed.
TEST_F(Recovery, HoldsTheTextOfOneInstantPrivatelyAndReplacesAPlantedLink) {
    const std::string victim = dir.write("victim", "not to be touched");
    ASSERT_EQ(symlink(victim.c_str(), copyName().c_str()), 0);
    typeAt(t0, "first line");
    gLines.push_back("second line");
    recoveryTick(t0 + 3s);  // begins
    recoveryTick(t0 + 3s);  // takes the whole short text
    ASSERT_TRUE(recoveryWriterActive());
    gLines[0] = "changed after the copy was taken";
    noteEvent(t0 + 3s);
    runWriterOut(t0 + 3s);

    EXPECT_EQ(ScratchDir::read(copyName()), "first line\nsecond line");
    EXPECT_EQ(modeOf(copyName()) & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::is_symlink(copyName()));
    EXPECT_EQ(ScratchDir::read(victim), "not to be touched");
    EXPECT_EQ(gRecoveryCopy, copyName());
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "victim" || entry.path() == copyName())
            << "left behind: " << entry.path();

    // The change made meanwhile is due in its turn, replacing the copy.
    EXPECT_EQ(recoveryMsUntilDue(t0 + 3s), 3000);
    finishWriter(t0 + 6s);
    EXPECT_EQ(ScratchDir::read(copyName()), "changed after the copy was taken\nsecond line");

    // A text of many pieces changed at both ends while the copy is being taken.
    const std::string a(999, 'a'), b(999, 'b');
    gLines.clear();
    for (int i = 0; i < 400; ++i) gLines.push_back(a);
    typeAt(t0 + 10s, a);
    recoveryTick(t0 + 13s);
    recoveryTick(t0 + 13s);
    ASSERT_TRUE(recoveryWriterActive());
    gLines[0] = b;
    gLines[399] = b;
    noteEvent(t0 + 13s);
    runWriterOut(t0 + 13s);
    // Changed again on the turn after the next copy began, before it took a piece.
    typeAt(t0 + 13s, b);
    recoveryTick(t0 + 16s);
    ASSERT_TRUE(recoveryWriterActive());
    gLines[399] = a;
    noteEvent(t0 + 16s);
    runWriterOut(t0 + 16s);
    gLines[399] = b;
    noteEvent(t0 + 16s);
    EXPECT_EQ(ScratchDir::read(copyName()), "changed after the copy was taken\nsecond line")
        << "the copy given up leaves the last one as it was";
    std::string now = b;
    for (int i = 1; i < 399; ++i) now += "\n" + a;
    now += "\n" + b;
    finishWriter(t0 + 19s);
    EXPECT_EQ(ScratchDir::read(copyName()), now);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "victim" || entry.path() == copyName())
            << "left behind: " << entry.path();
}

// While typing goes on, a copy given up for a change is begun again as soon as the minute is up,
// not a minute after the change that gave it up.
TEST_F(Recovery, ACopyGivenUpByTypingKeepsItsMinute) {
    const std::string a(999, 'a');
    gLines.clear();
    for (int i = 0; i < 400; ++i) gLines.push_back(a);
    for (auto t = t0; t <= t0 + 60s; t += 1s) typeAt(t, "key at " + std::to_string((t - t0).count()));
    recoveryTick(t0 + 60s);
    recoveryTick(t0 + 60s);
    ASSERT_TRUE(recoveryWriterActive());
    typeAt(t0 + 60s + 500ms, "another key");
    runWriterOut(t0 + 60s + 500ms);
    EXPECT_EQ(ScratchDir::read(copyName()).rfind("another key\n" + a + "\n", 0), 0u)
        << "no copy was begun again";
}

// A folder that takes no new file sends the copy to the home folder, as the emergency file.
TEST_F(Recovery, GoesHomeWhenTheFolderTakesNoFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
    ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
    typeAt(t0);
    finishWriter(t0 + 3s);
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(gRecoveryCopy, home.file("doc.WSu.recover"));
    EXPECT_EQ(ScratchDir::read(home.file("doc.WSu.recover")), "typed");
}

// Saved, another document opened, or a clean quit: the copy has done its work and goes, also
// when its writer is still at work.
TEST_F(Recovery, GoesOnceTheTextIsSafeOrGivenUp) {
    struct Case {
        const char* what;
        void (*end)();
    };
    const Case cases[] = {
        {"saved", [] { gModified = false; }},
        {"another document", [] { gFileName += ".other"; }},
        {"clean quit", [] { recoveryQuit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string doc = gFileName;
        typeAt(t0);
        finishWriter(t0 + 3s);
        ASSERT_TRUE(std::filesystem::exists(copyName()));
        c.end();
        noteEvent(t0 + 4s);
        EXPECT_FALSE(std::filesystem::exists(copyName()));

        // The same while the copy is under way, before and after the writer has its first
        // piece: what it writes is removed once it ends.
        for (int ticks : {1, 2}) {
            gFileName = doc;
            typeAt(t0 + 5s, "typed " + std::to_string(ticks));
            for (int i = 0; i < ticks; ++i) recoveryTick(t0 + 8s);
            ASSERT_TRUE(recoveryWriterActive());
            c.end();
            noteEvent(t0 + 8s);
            runWriterOut(t0 + 8s);
            EXPECT_FALSE(std::filesystem::exists(copyName())) << ticks;
        }
        gFileName = doc;
    }
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator())
        << "no temporary file left behind";
}

// Opening a document beside a newer copy of it asks whether to open the copy: Y gives the copy's
// text under the document's own name, unsaved; N leaves the document and the copy as they are.
// A copy older than the document, or another user's, is not offered.
TEST_F(Recovery, OpeningADocumentOffersANewerCopy) {
    const std::string doc = dir.write("doc.WSu", "as saved");
    const std::string copy = dir.write("doc.WSu.recover", "as typed\nlater");
    const timespec older[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, doc.c_str(), older, 0), 0);

    for (const char* answer : {"n", "y"}) {
        SCOPED_TRACE(answer);
        gMode = "edit";
        loadFile(doc);
        gModified = false;
        offerRecoveryCopy();
        EXPECT_EQ(gPromptLabel,
                  copy + " holds unsaved text newer than " + doc + " \u2014 open it? (Y/N)");
        Form_Key(answer);
        EXPECT_EQ(gPromptMode, "");
    }
    EXPECT_EQ(gLines, (Lines{"as typed", "later"}));
    EXPECT_EQ(gFileName, doc);
    EXPECT_TRUE(gModified);
    EXPECT_EQ(ScratchDir::read(doc), "as saved");

    // Newer than the copy, the document is not offered it.
    const timespec newer[2] = {{2000000000, 0}, {2000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, doc.c_str(), newer, 0), 0);
    loadFile(doc);
    EXPECT_EQ(gRecoveryOffer, "");

    if (geteuid() != 0) {
        std::cout << "[ SKIPPED  ] another user's copy needs root to make\n";
        return;
    }
    ASSERT_EQ(utimensat(AT_FDCWD, doc.c_str(), older, 0), 0);
    ASSERT_EQ(chown(copy.c_str(), 65534, 65534), 0);
    loadFile(doc);
    EXPECT_EQ(gRecoveryOffer, "") << "a copy planted by another user";
}

}  // namespace
