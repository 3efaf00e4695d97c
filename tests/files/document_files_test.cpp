#include "files/document_files.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "document/blocks.h"
#include "document/buffer.h"
#include "document/undo.h"
#include "platform/terminal.h"
#include "support/child_run.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using Lines = std::vector<std::string>;

class DocumentFiles : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        setDoc("");
        syncUndoBaseline();
    }

    static mode_t modeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }

    // Every name in the scratch directory, so that a temporary file left behind shows up.
    std::set<std::string> names(const std::string& sub = "") const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(sub.empty() ? dir.path() : dir.file(sub)))
            out.insert(e.path().filename());
        return out;
    }

    ScratchDir dir;
};

std::string repeat(char c, int n) {
    return std::string(static_cast<size_t>(n), c);
}

// --- Names and recognition ------------------------------------------------------------------

TEST_F(DocumentFiles, UnicodeNamesEndInU) {
    struct Case {
        std::string name;
        bool unicode;
    };
    const Case cases[] = {
        {"untitled.WSu", true}, {"notes.wsu", true},   {"menu", true}, {"LETTER.U", true},
        {"letter.ws", false},   {"report.txt", false}, {"", false},    {"u/x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(detectUnicode(c.name), c.unicode) << c.name;
}

TEST_F(DocumentFiles, WordStarRecognitionThresholds) {
    const std::string high6 = repeat('\xC1', 6);  // "A" with the top bit set
    const std::string high5 = repeat('\xC1', 5);
    struct Case {
        const char* what;
        std::string data;
        bool wordStar;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"only end-of-file filler", "\x1A\x1A", false},
        {"6% high", repeat('a', 94) + high6, true},
        {"5% high", repeat('a', 95) + high5, false},
        {"5% high with filler", repeat('a', 95) + high5 + "\x1A", true},
        {"plain ASCII with filler", repeat('a', 100) + "\x1A", false},
        {"90% printable", repeat('a', 84) + high6 + repeat('\x01', 10), true},
        {"89% printable", repeat('a', 83) + high6 + repeat('\x01', 11), false},
        {"tabs, line ends and ^Z count as printable",
         repeat('a', 50) + high6 + repeat('\t', 11) + repeat('\r', 11) + repeat('\n', 11) +
             repeat('\x1A', 5) + "b",
         true},
        // The top bit on a control byte is not a WordStar letter.
        {"high controls", repeat('a', 94) + repeat('\x8D', 6), false},
        // Accented UTF-8 passes the byte test once the top bits are dropped, yet is text.
        {"French UTF-8", "Le c\u0153ur \u2026 \u00c9t\u00e9 \u2026 \u00e7a d\u00e9\u00e7oit",
         false},
        {"German UTF-8", "\u00dcber gr\u00fcne Br\u00fccken f\u00e4hrt \u00d6l", false},
        {"Russian UTF-8", "\u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439", false},
        // Real 8-bit WordStar stays WordStar: lone top-bit letters, soft returns, ^Z filler.
        {"WordStar letter", "Dear \xD3ir,\x8D\nthe text\r\n\x1A\x1A", true},
        {"WordStar top-bit ends of words", "th\xE5 en\xE4 of \xF4h\xE5 d\xE1y", true},
    };
    for (const Case& c : cases) EXPECT_EQ(looksLikeWordStar(c.data), c.wordStar) << c.what;
}

TEST_F(DocumentFiles, WordStarDecoding) {
    struct Case {
        std::string data, text;
    };
    const Case cases[] = {
        {"soft\x8D\nhard\r\nend", "soft\nhard\nend"},
        {"a\rb\x8D"
         "c",
         "a\nb\nc"},  // a return without its LF still ends the line
        {"\xC8\xE5llo", "Hello"},
        {"\x02"
         "bold\x02 \x13under\x13 \x04\x14\x16\x18\x19",
         "\x02"
         "bold\x02 \x13under\x13 \x04\x14\x16\x18\x19"},
        {"a\x0F"
         "b\x1F"
         "c\x8F"
         "d\x00"
         "e"s,
         "abcde"},
        {"tab\there\x89!", "tab\there\t!"},
        {"kept\x1Agone\r\n", "kept"},
        {"kept\x9Agone", "kept"},
        {"\x7F\xFF", "\x7F\x7F"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeWordStar(c.data), c.text) << c.data;
}

// --- Loading --------------------------------------------------------------------------------

TEST_F(DocumentFiles, LoadSplitsLinesAndSaysWhatItRead) {
    const std::string wordStarBytes = "Dear \xD3ir,\x8D\nthe text\r\n\x1A\x1A";
    struct Case {
        std::string name, bytes;
        Lines lines;
        bool unicode;
        std::string summary;
    };
    const Case cases[] = {
        {"memo.WSu", "a\r\nb", {"a", "b"}, true, "  (2 lines)"},
        {"x.txt", "one\ntwo\n", {"one", "two", ""}, false, "  (3 lines)"},
        {"empty.txt", "", {""}, false, "  (1 lines)"},
        {"cr.txt", "a\rb\r\r\nc", {"a", "b", "", "c"}, false, "  (4 lines)"},
        {"bom.WSu", "\xEF\xBB\xBFhi", {"\xEF\xBB\xBFhi"}, true, "  (1 lines)"},
        {"letter.ws",
         wordStarBytes,
         {"Dear Sir,", "the text", ""},
         false,
         "  (WordStar format, 3 lines)"},
        // A Unicode name is never decoded, whatever its bytes.
        {"letter.WSu",
         wordStarBytes,
         {"Dear \xD3ir,\x8D", "the text", "\x1A\x1A"},
         true,
         "  (3 lines)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write(c.name, c.bytes);
        gHard = {true, true, true};
        loadFile(path);
        EXPECT_EQ(gLines, c.lines);
        EXPECT_EQ(gHard, HardFlags(c.lines.size(), false));
        EXPECT_EQ(gFileName, path);
        EXPECT_EQ(gIsUnicode, c.unicode);
        EXPECT_EQ(gMessage, "Opened " + path + c.summary);
    }
}

TEST_F(DocumentFiles, LoadKeepsCursorAndModifiedFlagButNoStepOfTheDocumentBefore) {
    // Steps on both stacks from the document before: one to undo, one to redo.
    gLines[0] = "typed";
    touchLine(0);
    reconcileUndo();
    gLines[0] = "typed more";
    touchLine(0);
    reconcileUndo();
    doUndo();
    ASSERT_EQ(undoDepth(), 1);
    ASSERT_EQ(redoDepth(), 1);
    gRow = 4;
    gCol = 7;
    gModified = true;

    loadFile(dir.write("doc.txt", "new\ntext"));
    EXPECT_EQ(gRow, 4);
    EXPECT_EQ(gCol, 7);
    EXPECT_TRUE(gModified);
    // Undo or redo here would put the other document's text under this one's name.
    reconcileUndo();
    doUndo();
    EXPECT_EQ(gMessage, "Nothing to undo");
    doRedo();
    EXPECT_EQ(gMessage, "Nothing to redo");
    EXPECT_EQ(gLines, (Lines{"new", "text"}));
}

TEST_F(DocumentFiles, PathsThatDoNotExistGiveANewDocument) {
    std::string plain = dir.write("plain.txt", "x");
    const std::string paths[] = {dir.file("missing.wsu"), dir.file("missing.ws"), dir.path(),
                                 plain + "/below"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        setDoc("old\ntext");
        syncUndoBaseline();
        loadFile(path);
        EXPECT_EQ(gLines, Lines{""});
        EXPECT_EQ(gFileName, path);
        EXPECT_EQ(gIsUnicode, detectUnicode(path));
        EXPECT_EQ(gMessage, "New file: " + path);
        reconcileUndo();
        EXPECT_EQ(undoDepth(), 0);
    }
    EXPECT_EQ(names(), std::set<std::string>{"plain.txt"});  // nothing created on disk
}

TEST_F(DocumentFiles, FileThatCannotBeReadLeavesTheDocumentAlone) {
    // Reading address 0 of our own memory fails with EIO, for root too.
    std::vector<std::pair<std::string, int>> unreadable = {{"/proc/self/mem", EIO}};
    if (geteuid() != 0) {
        std::string locked = dir.write("locked.txt", "secret");
        chmod(locked.c_str(), 0);
        unreadable.push_back({locked, EACCES});
    }
    for (const auto& [path, err] : unreadable) {
        SCOPED_TRACE(path);
        setDoc("kept\ntext");
        gFileName = "mine.WSu";
        gIsUnicode = true;
        loadFile(path);
        EXPECT_EQ(gLines, (Lines{"kept", "text"}));
        EXPECT_EQ(gFileName, "mine.WSu");
        EXPECT_TRUE(gIsUnicode);
        EXPECT_EQ(gMessage, "Cannot open " + path + ": " + std::strerror(err));
    }
}

TEST_F(DocumentFiles, AccentedUtf8IsNeverDecodedAsWordStar) {
    const std::string french =
        "Le c\u0153ur a ses raisons. \u00c9t\u00e9, \u00e7a d\u00e9\u00e7oit.\r\n";
    std::string path = dir.write("lettre.txt", french);
    loadFile(path);
    EXPECT_EQ(gLines,
              (Lines{"Le c\u0153ur a ses raisons. \u00c9t\u00e9, \u00e7a d\u00e9\u00e7oit.", ""}));
    EXPECT_EQ(gMessage, "Opened " + path + "  (2 lines)");
    gModified = true;
    saveFile();
    EXPECT_EQ(ScratchDir::read(path), french);
}

// Devices and sockets never end or are no documents; a FIFO is read to its end.
TEST_F(DocumentFiles, DevicesAndSocketsAreRefusedWhenOpenedOrInserted) {
    const std::string socketPath = dir.file("sock");
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/urandom"),
                                    std::string("/dev/null"), socketPath}) {
        SCOPED_TRACE(path);
        setDoc("kept");
        gFileName = "mine.WSu";
        loadFile(path);
        EXPECT_EQ(gMessage, "Cannot open " + path + ": not a regular file");
        doInsertFile(path);
        EXPECT_EQ(gMessage, "Cannot read " + path + ": not a regular file");
        EXPECT_EQ(gLines, Lines{"kept"});
        EXPECT_EQ(gFileName, "mine.WSu");
    }
    close(sock);

    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    loadFile(fifo);
    EXPECT_EQ(gMessage, "Opened " + fifo + "  (1 lines)");
}

// A file bigger than the memory the program may have (here a sparse 20 GB file under an
// address-space limit) leaves the document as it was, whether opened or inserted.
TEST_F(DocumentFiles, FileTooBigForMemoryChangesNothing) {
    if (allocationFailureKillsProcess())
        GTEST_SKIP() << "this sanitizer ends the process on a failed allocation instead of "
                        "throwing std::bad_alloc";
    const std::string huge = dir.file("huge.txt");
    { std::ofstream create(huge); }
    if (truncate(huge.c_str(), 20LL << 30) != 0) GTEST_SKIP() << "no sparse 20 GB file here";
    setDoc("kept\ntext");
    gFileName = "mine.WSu";
    const ChildResult run = runInChild([&] {
        rlimit limit{4UL << 30, 4UL << 30};
        if (setrlimit(RLIMIT_AS, &limit) != 0) return std::string("skip:no RLIMIT_AS");
        loadFile(huge);
        std::string report = gMessage + "|";
        doInsertFile(huge);
        return report + gMessage + "|" + joinDoc() + "|" + gFileName;
    });
    if (run.report.starts_with("skip:")) GTEST_SKIP() << run.report.substr(5);
    EXPECT_EQ(run.report, "Cannot open " + huge + ": not enough memory|Cannot read " + huge +
                              ": not enough memory|kept\ntext|mine.WSu");
}

// --- Saving ---------------------------------------------------------------------------------

TEST_F(DocumentFiles, SaveWritesTheLineEndsOfTheName) {
    struct Case {
        std::string name, bytes, saved;
    };
    const Case cases[] = {
        {"memo.WSu", "a\r\nb", "a\nb"},
        {"x.txt", "one\ntwo\n", "one\r\ntwo\r\n"},
        {"empty.txt", "", ""},
        // Written piece by piece: lines longer than the write buffer and many short ones.
        {"big.txt", "a\n" + std::string(3 << 20, 'x') + "\nb\n" + std::string(400000, '\n'),
         "a\r\n" + std::string(3 << 20, 'x') + "\r\nb\r\n" +
             [] {
                 std::string crlf;
                 for (int i = 0; i < 400000; ++i) crlf += "\r\n";
                 return crlf;
             }()},
        {"controls.wsu",
         "\x02"
         "b\x02\r\n\xC3\xA9",
         "\x02"
         "b\x02\n\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write(c.name, c.bytes);
        loadFile(path);
        gModified = true;
        saveFile();
        EXPECT_EQ(ScratchDir::read(path), c.saved);
        EXPECT_FALSE(gModified);
        EXPECT_EQ(gMessage, "Saved " + path);
    }
}

TEST_F(DocumentFiles, SavedFilesGetTheirPermissions) {
    std::string fresh = dir.file("fresh.txt");
    std::string privateFile = dir.write("private.txt", "old");
    chmod(privateFile.c_str(), 0600);
    mode_t oldMask = umask(077);  // a strict umask must not make new documents private
    setDoc("text");
    for (const std::string& path : {fresh, privateFile}) {
        gFileName = path;
        saveFile(true);
        EXPECT_EQ(gMessage, "Saved " + path);
    }
    umask(oldMask);
    EXPECT_EQ(modeOf(fresh), 0644u);
    EXPECT_EQ(modeOf(privateFile), 0600u);
    EXPECT_EQ(ScratchDir::read(privateFile), "text");
    EXPECT_EQ(names(), (std::set<std::string>{"fresh.txt", "private.txt"}));
}

TEST_F(DocumentFiles, SaveFollowsSymbolicLinks) {
    fs::create_directory(dir.file("real"));
    std::string target = dir.write("real/target.txt", "old");
    std::string link = dir.file("link.txt");
    std::string chain = dir.file("chain.txt");
    std::string dangling = dir.file("dangling.txt");
    fs::create_symlink("real/target.txt", link);  // relative to the link's own directory
    fs::create_symlink(link, chain);
    fs::create_symlink("real/later.txt", dangling);

    setDoc("new");
    for (const std::string& path : {chain, dangling}) {
        gFileName = path;
        saveFile(true);
        EXPECT_EQ(gMessage, "Saved " + path);
        EXPECT_TRUE(fs::is_symlink(path)) << path;
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ScratchDir::read(target), "new");
    EXPECT_EQ(ScratchDir::read(dir.file("real/later.txt")), "new");
    EXPECT_EQ(names(), (std::set<std::string>{"real", "link.txt", "chain.txt", "dangling.txt"}));
    EXPECT_EQ(names("real"), (std::set<std::string>{"target.txt", "later.txt"}));
}

TEST_F(DocumentFiles, FailedSaveSaysWhyAndKeepsTheModifiedFlag) {
    setDoc("text");
    gModified = true;
    gFileName = dir.file("no/such/dir/x.txt");
    saveFile();
    EXPECT_EQ(gMessage, std::string("Save FAILED: ") + std::strerror(ENOENT));
    EXPECT_TRUE(gModified);
    EXPECT_EQ(gLines, Lines{"text"});

    if (geteuid() == 0) return;  // permission bits do not stop root
    fs::create_directory(dir.file("ro"));
    std::string old = dir.write("ro/doc.txt", "old");
    chmod(dir.file("ro").c_str(), 0555);
    gFileName = old;
    saveFile();
    EXPECT_EQ(gMessage, std::string("Save FAILED: ") + std::strerror(EACCES));
    EXPECT_TRUE(gModified);
    EXPECT_EQ(ScratchDir::read(old), "old");
}

// A file-size limit below the document's size (ulimit -f) used to end the program with SIGXFSZ;
// with the program's signal set-up the write fails with EFBIG and the save says so.
TEST_F(DocumentFiles, FileSizeLimitFailsTheSaveAndLeavesTheOldFileIntact) {
    const std::string oldBytes = "the old document\r\n";
    std::string path = dir.write("big.txt", oldBytes);
    loadFile(path);
    setDoc(repeat('x', 64 * 1024) + "\n" + repeat('y', 64 * 1024));
    gModified = true;
    const ChildResult run = runInChild([] {
        setFatalSignalHook(nullptr);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        saveFile();
        return gMessage + (gModified ? "|modified" : "|clean");
    });
    EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(run.report, std::string("Save FAILED: ") + std::strerror(EFBIG) + "|modified");
    EXPECT_EQ(ScratchDir::read(path), oldBytes);
    EXPECT_EQ(names(), std::set<std::string>{"big.txt"});
}

// A full disk (a small tmpfs) keeps the old file and leaves no temporary file.
TEST_F(DocumentFiles, FullDiskLeavesTheOldFileIntact) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    fs::create_directory(dir.file("small"));
    const std::string path = dir.file("small/doc.txt");
    const ChildResult run = runInChild([&] {
        if (std::string why = mountSmallTmpfs(dir.file("small"), 64 * 1024); !why.empty())
            return "skip:" + why;
        dir.write("small/doc.txt", "old\r\n");
        loadFile(path);
        setDoc(repeat('x', 512 * 1024));
        gModified = true;
        saveFile();
        std::string left;
        for (const auto& e : fs::directory_iterator(dir.file("small")))
            left += e.path().filename().string() + " ";
        return gMessage + (gModified ? "|modified|" : "|clean|") + ScratchDir::read(path) + "|" +
               left;
    });
    if (run.report.starts_with("skip:")) GTEST_SKIP() << run.report.substr(5);
    EXPECT_EQ(run.report,
              std::string("Save FAILED: ") + std::strerror(ENOSPC) + "|modified|old\r\n|doc.txt ");
}

// --- Saving where a replacement would do what a plain write could not -------------------------

// Folders and files as other users have them, saved by the user nobody: the save does what a
// plain write of the file would do. A new file would cut a hard link, change the owner of
// another user's file or go where the folder takes no new file, so those are written in place;
// a file a plain write may not change is refused, also by ^K W.
TEST_F(DocumentFiles, SaveDoesWhatAPlainWriteWouldWhateverTheFolderAllows) {
    if (std::string why = whyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
    const passwd* nobody = getpwnam("nobody");
    chmod(dir.path().c_str(), 0755);
    struct Case {
        const char* what;
        mode_t folderMode;
        bool nobodysFolder;
        mode_t fileMode;
        bool nobodysFile;
        bool written;
    };
    const Case cases[] = {
        {"root's writable file in root's closed folder", 0755, false, 0666, false, true},
        {"root's writable file in a sticky open folder", 01777, false, 0666, false, true},
        {"root's writable file in an open folder", 0777, false, 0666, false, true},
        {"nobody's read-only file in nobody's folder", 0755, true, 0444, true, false},
        {"root's file writable by root alone in an open folder", 0777, false, 0644, false, false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folderName = "case" + std::to_string(++number);
        const std::string folder = dir.file(folderName);
        fs::create_directory(folder);
        const std::string path = dir.write(folderName + "/doc.txt", "old\r\n");
        chmod(path.c_str(), c.fileMode);
        if (c.nobodysFile) {
            ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        if (c.nobodysFolder) {
            ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        chmod(folder.c_str(), c.folderMode);

        const ChildResult run = runInChild([&] {
            if (std::string why = becomeNobody(); !why.empty()) return why;
            loadFile(path);
            setDoc("new");
            gModified = true;
            saveFile();
            std::string report = gMessage + (gModified ? "|modified|" : "|clean|");
            gBBRow = gBERow = 0;
            gBBCol = 0;
            gBECol = 3;
            writeBlockToFile(path, true);
            return report + gMessage;
        });
        const std::string denied = std::strerror(EACCES);
        EXPECT_EQ(run.report, c.written
                                  ? "Saved " + path + "|clean|Block written to " + path
                                  : "Save FAILED: " + denied + "|modified|Write failed: " + denied);
        EXPECT_EQ(ScratchDir::read(path), c.written ? "new" : "old\r\n");
        EXPECT_EQ(ownerOf(path), c.nobodysFile ? static_cast<long>(nobody->pw_uid) : 0L);
        EXPECT_EQ(modeOf(path), c.fileMode);
        EXPECT_EQ(names(folderName), std::set<std::string>{"doc.txt"});
    }
}

TEST_F(DocumentFiles, SaveKeepsHardLinks) {
    const std::string path = dir.write("doc.txt", "old");
    const std::string other = dir.file("other name.txt");
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    loadFile(path);
    setDoc("new");
    gModified = true;
    saveFile();
    EXPECT_EQ(gMessage, "Saved " + path);
    EXPECT_EQ(ScratchDir::read(other), "new");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(names(), (std::set<std::string>{"doc.txt", "other name.txt"}));
}

// A save killed half-way leaves ".NAME.qy-save-PID-N" behind; the next save of that document
// removes those whose process is gone, and nothing else.
TEST_F(DocumentFiles, SaveRemovesTemporaryFilesOfSavesThatDied) {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string deadTemp = ".doc.txt.qy-save-" + std::to_string(gone) + "-1";
    const std::set<std::string> kept = {
        "doc.txt",
        ".doc.txt.qy-save-1-4",  // its process still runs
        ".doc.txt.qy-save-" + std::to_string(gone) + "-x",
        ".other.txt.qy-save-" + std::to_string(gone) + "-1",
    };
    for (const std::string& name : kept) dir.write(name, "kept");
    dir.write(deadTemp, repeat('x', 4096));
    loadFile(dir.file("doc.txt"));
    gModified = true;
    saveFile();
    EXPECT_EQ(gMessage, "Saved " + dir.file("doc.txt"));
    EXPECT_EQ(names(), kept);
}

// A save onto an existing file that this document was neither read from nor saved to asks
// first: a document whose file could not be opened, or one saved under a new name, would
// otherwise wipe out whatever file already had that name.
TEST_F(DocumentFiles, SaveAsksBeforeReplacingAFileTheDocumentDidNotComeFrom) {
    const std::string theirs = dir.write("untitled.WSu", "theirs");
    const std::string other = dir.write("other.txt", "other");
    setDoc("mine");
    gModified = true;
    gFileName = theirs;  // as left by a file argument that could not be opened
    gMessage.clear();
    EXPECT_EQ(saveFile(), WriteOutcome::AskFirst);
    EXPECT_EQ(ScratchDir::read(theirs), "theirs");
    EXPECT_TRUE(gModified);
    EXPECT_EQ(gMessage, "");
    EXPECT_EQ(saveFile(true), WriteOutcome::Written);
    EXPECT_EQ(ScratchDir::read(theirs), "mine");
    // Saved to it once, it is the document's own file.
    gModified = true;
    EXPECT_EQ(saveFile(), WriteOutcome::Written);

    // Save As keeps the old name while it asks.
    EXPECT_EQ(saveFileAs(other), WriteOutcome::AskFirst);
    EXPECT_EQ(gFileName, theirs);
    EXPECT_EQ(ScratchDir::read(other), "other");
    EXPECT_EQ(saveFileAs(other, true), WriteOutcome::Written);
    EXPECT_EQ(gFileName, other);
    EXPECT_FALSE(gIsUnicode);
    EXPECT_EQ(ScratchDir::read(other), "mine");
    EXPECT_EQ(saveFileAs(dir.file("fresh.txt")), WriteOutcome::Written);

    // A new document whose name another program took meanwhile.
    loadFile(dir.file("later.txt"));
    dir.write("later.txt", "someone else's");
    EXPECT_EQ(saveFile(), WriteOutcome::AskFirst);
    // A file read in is the document's own.
    loadFile(other);
    EXPECT_EQ(saveFile(), WriteOutcome::Written);
}

// --- Inserting a file -----------------------------------------------------------------------

TEST_F(DocumentFiles, InsertPutsTheFileAtTheCursor) {
    struct Case {
        std::string bytes;
        i64 col;
        Lines lines;
        i64 row, colAfter, count;
    };
    const Case cases[] = {
        {"XYZ", 2, {"top", "abXYZcd", "end"}, 1, 5, 1},
        {"1\n2\n", 2, {"top", "ab1", "2", "cd", "end"}, 3, 0, 3},
        {"1\r\n2\r3", 0, {"top", "1", "2", "3abcd", "end"}, 3, 1, 3},
        {"\n", 4, {"top", "abcd", "", "end"}, 2, 0, 2},
        {"Z", 99, {"top", "abcdZ", "end"}, 1, 5, 1},  // column cut to the line
        // Never decoded as WordStar, whatever the name or bytes.
        {"\xC8i\x1A",
         0,
         {"top",
          "\xC8i\x1A"
          "abcd",
          "end"},
         1,
         3,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        setDoc("top\nabcd\nend");
        gHard = {true, true, true};
        gRow = 1;
        gCol = c.col;
        gModified = false;
        std::string path = dir.write("insert.ws", c.bytes);
        doInsertFile(path);
        EXPECT_EQ(gLines, c.lines);
        EXPECT_EQ(gHard, HardFlags(c.lines.size(), false));
        EXPECT_EQ(gRow, c.row);
        EXPECT_EQ(gCol, c.colAfter);
        EXPECT_TRUE(gModified);
        EXPECT_EQ(gMessage, "Inserted " + path + " (" + std::to_string(c.count) + " line(s))");
    }
}

TEST_F(DocumentFiles, InsertIsOneUndoStep) {
    setDoc("top\nabcd\nend");
    syncUndoBaseline();
    gRow = 1;
    gCol = 2;
    doInsertFile(dir.write("in.txt", "1\n2\n3"));
    reconcileUndo();
    doUndo();
    EXPECT_EQ(joinDoc(), "top\nabcd\nend");
    doRedo();
    EXPECT_EQ(joinDoc(), "top\nab1\n2\n3cd\nend");
}

TEST_F(DocumentFiles, InsertThatCannotReadChangesNothingAndSaysWhy) {
    std::string empty = dir.write("empty.txt", "");
    const std::pair<std::string, std::string> cases[] = {
        {dir.file("missing.txt"),
         "Cannot read " + dir.file("missing.txt") + ": " + std::strerror(ENOENT)},
        {dir.path(), "Cannot read " + dir.path() + ": " + std::strerror(EISDIR)},
        {empty, "Empty file: " + empty},
    };
    for (const auto& [path, message] : cases) {
        setDoc("abcd");
        gHard = {true};
        gCol = 2;
        gModified = false;
        doInsertFile(path);
        EXPECT_EQ(gLines, Lines{"abcd"});
        EXPECT_EQ(gHard, HardFlags{true});
        EXPECT_EQ(gCol, 2);
        EXPECT_FALSE(gModified);
        EXPECT_EQ(gMessage, message);
    }
}

}  // namespace
