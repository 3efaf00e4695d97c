#include "files/document_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "document/buffer.h"
#include "document/undo.h"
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

TEST_F(DocumentFiles, LoadKeepsCursorModifiedFlagAndUndoHistory) {
    gLines[0] = "typed";
    touchLine(0);
    reconcileUndo();
    ASSERT_EQ(undoDepth(), 1);
    gRow = 4;
    gCol = 7;
    gModified = true;

    loadFile(dir.write("doc.txt", "new\ntext"));
    EXPECT_EQ(gRow, 4);
    EXPECT_EQ(gCol, 7);
    EXPECT_TRUE(gModified);
    EXPECT_EQ(undoDepth(), 1);
    // The loaded text is the baseline, so the next key records no step of its own.
    reconcileUndo();
    EXPECT_EQ(undoDepth(), 1);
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
        saveFile();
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
        saveFile();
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

TEST_F(DocumentFiles, SaveThatRunsOutOfSpaceLeavesTheOldFileIntact) {
    const std::string oldBytes = "the old document\r\n";
    std::string path = dir.write("big.txt", oldBytes);
    gFileName = path;
    gIsUnicode = false;
    setDoc(repeat('x', 64 * 1024) + "\n" + repeat('y', 64 * 1024));
    gModified = true;

    // The child's file-size limit makes the write fail part-way, as a full disk would.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        saveFile();
        std::string report = gMessage + (gModified ? "|modified" : "|clean");
        (void)!write(fds[1], report.data(), report.size());
        _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) report.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);

    EXPECT_EQ(report, std::string("Save FAILED: ") + std::strerror(EFBIG) + "|modified");
    EXPECT_EQ(ScratchDir::read(path), oldBytes);
    EXPECT_EQ(names(), std::set<std::string>{"big.txt"});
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
