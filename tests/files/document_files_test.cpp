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
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "document/blocks.h"
#include "document/buffer.h"
#include "document/undo.h"
#include "export/export_file.h"
#include "files/opening_menu.h"
#include "files/rescue.h"
#include "support/key_support.h"
#include "input/save_commands.h"
#include "platform/terminal.h"
#include "support/child_run.h"
#include "support/scratch_dir.h"
#include "support/scratch_home.h"
#include "support/working_dir.h"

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
    // Words whose last letter carries the top bit ("A" as 0xC1), as WordStar writes them: six
    // of them take 11 bytes, five 9.
    const std::string high6 = "\xC1 \xC1 \xC1 \xC1 \xC1 \xC1";
    const std::string high5 = "\xC1 \xC1 \xC1 \xC1 \xC1";
    struct Case {
        const char* what;
        std::string data;
        bool wordStar;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"only end-of-file filler", "\x1A\x1A", false},
        {"6% high", repeat('a', 89) + high6, true},
        {"5% high", repeat('a', 91) + high5, false},
        {"5% high with filler", repeat('a', 91) + high5 + "\x1A", true},
        {"plain ASCII with filler", repeat('a', 100) + "\x1A", false},
        {"90% printable", repeat('a', 79) + high6 + repeat('\x01', 10), true},
        {"89% printable", repeat('a', 78) + high6 + repeat('\x01', 11), false},
        // Many top-bit letters alone are no sign: a run of them is a word of another script.
        {"a run of top-bit letters", repeat('a', 94) + repeat('\xC1', 6), false},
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
        {"WordStar with print controls", "The \x02ord\xE5r\x02 is r\xE5" "ady.", true},
        // What is left of the last sector after the ^Z is no part of the text.
        {"WordStar with sector leftovers", "Dear \xD3ir,\x8D\nthe text\r\n\x1A\x1A"s +
                                               "\x00\xFF\xFE\x81 leftover \xC3\xA9\x05"s,
         true},
        // Legacy 8-bit text has top bits too, inside words, on letters WordStar never marks,
        // on punctuation, or on every letter.
        {"Latin-1 French", "Le caf\xE9 au lait co\xFBte cher \xE0 No\xEBl.\r\n", false},
        {"Latin-1 Spanish", "El ni\xF1o est\xE1 aqu\xED, se\xF1or.\n", false},
        {"Windows-1252 punctuation", "\x93Smart\x94 costs 5 \x80 \x96 or more.\r\n", false},
        {"Windows-1251 Russian",
         "\xCF\xF0\xE8\xE2\xE5\xF2, \xEA\xE0\xEA \xE4\xE5\xEB\xE0? \xDD\xF2\xEE \xEE\xE1\xFB\xF7"
         "\xED\xFB\xE9 \xF2\xE5\xEA\xF1\xF2 \xED\xE0 \xF0\xF3\xF1\xF1\xEA\xEE\xEC \xFF\xE7\xFB"
         "\xEA\xE5.",
         false},
        {"UTF-8 and one Latin-1 byte", "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e at the caf\xE9.",
         false},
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
        // The line ends are the file's own; only a file without any takes them from its name.
        {"memo.WSu", "a\r\nb", {"a", "b"}, false, "  (2 lines)"},
        {"x.txt", "one\ntwo\n", {"one", "two", ""}, true, "  (3 lines)"},
        {"empty.txt", "", {""}, false, "  (1 lines)"},
        {"cr.txt", "a\rb\r\r\nc", {"a", "b", "", "c"}, false,
         "  (4 lines, mixed line ends made CRLF)"},
        {"bom.WSu", "\xEF\xBB\xBFhi", {"\xEF\xBB\xBFhi"}, true, "  (1 lines)"},
        {"letter.ws",
         wordStarBytes,
         {"Dear Sir,", "the text", ""},
         false,
         "  (WordStar format, 3 lines)"},
        {"padded.ws",
         wordStarBytes + "\x1A\x00\xFF leftover\r\n\xC3"s,
         {"Dear Sir,", "the text", ""},
         false,
         "  (WordStar format, 3 lines)"},
        // A Unicode name is never decoded as WordStar: its bytes are not UTF-8, so they are
        // legacy text (0x8D is no Windows-1252 character).
        {"letter.WSu",
         wordStarBytes,
         {"Dear \u00D3ir,\u008D", "the text", "\x1A\x1A"},
         true,
         "  (ISO-8859-1, 3 lines, mixed line ends made LF)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write(c.name, c.bytes);
        gHard = {true, true, true};
        loadFile(path);
        EXPECT_EQ(gLines, c.lines);
        // Lines this short each end a paragraph.
        EXPECT_EQ(gHard, HardFlags(c.lines.size(), true));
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

// Files from other programs show as written, save unchanged byte for byte, and after an edit
// save in their own encoding and line ends.
TEST_F(DocumentFiles, FilesFromOtherProgramsKeepTheirEncoding) {
    struct Case {
        std::string name, bytes;
        std::string shown;  // the first line, as the editor holds it
        std::string encoding, summary;
        std::string edited;  // the file after " ok" was typed at the end of the first line
    };
    const std::string russian =
        "\xCF\xF0\xE8\xE2\xE5\xF2, \xEA\xE0\xEA \xE4\xE5\xEB\xE0? \xDD\xF2\xEE \xEE\xE1\xFB\xF7"
        "\xED\xFB\xE9 \xF2\xE5\xEA\xF1\xF2 \xED\xE0 \xF0\xF3\xF1\xF1\xEA\xEE\xEC \xFF\xE7\xFB"
        "\xEA\xE5.";
    const Case cases[] = {
        {"latin1.txt", "Le caf\xE9 au lait co\xFBte cher \xE0 No\xEBl.\r\n",
         "Le caf\u00E9 au lait co\u00FBte cher \u00E0 No\u00EBl.", "WINDOWS-1252",
         "  (Windows-1252, 2 lines)", "Le caf\xE9 au lait co\xFBte cher \xE0 No\xEBl. ok\r\n"},
        {"cp1252.WSu", "\x93Smart\x94 costs 5 \x80 \x96 or more.\n",
         "\u201CSmart\u201D costs 5 \u20AC \u2013 or more.", "WINDOWS-1252",
         "  (Windows-1252, 2 lines)", "\x93Smart\x94 costs 5 \x80 \x96 or more. ok\n"},
        {"stray.txt", "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e at the caf\xE9.\n",
         "Cr\u00E8me br\u00FBl\u00E9e at the caf\xE9.", "UTF-8",
         "  (2 lines, 1 byte(s) not UTF-8 kept as they are)",
         "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e at the caf\xE9. ok\n"},
        {"russian.txt", russian + "\r\n",
         "\u041F\u0440\u0438\u0432\u0435\u0442, \u043A\u0430\u043A \u0434\u0435\u043B\u0430? "
         "\u042D\u0442\u043E \u043E\u0431\u044B\u0447\u043D\u044B\u0439 \u0442\u0435\u043A\u0441"
         "\u0442 \u043D\u0430 \u0440\u0443\u0441\u0441\u043A\u043E\u043C \u044F\u0437\u044B\u043A"
         "\u0435.",
         "WINDOWS-1251", "  (Windows-1251, 2 lines)", russian + " ok\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, c.bytes);
        loadFile(path);
        EXPECT_EQ(docLine(0), c.shown);
        EXPECT_EQ(gFileEncoding, c.encoding);
        EXPECT_EQ(gMessage, "Opened " + path + c.summary);
        gModified = true;
        EXPECT_EQ(saveFile(), WriteOutcome::Written);
        EXPECT_EQ(ScratchDir::read(path), c.bytes);
        replaceInLine(0, byteLen(docLine(0)), 0, " ok");
        EXPECT_EQ(saveFile(), WriteOutcome::Written);
        EXPECT_EQ(ScratchDir::read(path), c.edited);
    }
}

// A character the file's encoding cannot hold is found before anything is written; saving as
// UTF-8 is then the user's choice.
TEST_F(DocumentFiles, CharacterTheEncodingCannotHoldStopsTheSaveFirst) {
    const std::string path = dir.write("cafe.txt", "caf\xE9\r\nau lait\r\n");
    loadFile(path);
    replaceInLine(1, 0, 0, "\u0151 ");  // ő: not in Windows-1252
    gModified = true;
    EXPECT_EQ(saveFile(), WriteOutcome::CannotEncode);
    EXPECT_EQ(gMessage, "Windows-1252 cannot hold \u201C\u0151\u201D on line 2");
    EXPECT_EQ(saveFileAs(dir.file("other.txt")), WriteOutcome::CannotEncode);
    EXPECT_EQ(gFileName, path);
    EXPECT_EQ(names(), std::set<std::string>{"cafe.txt"});
    EXPECT_EQ(ScratchDir::read(path), "caf\xE9\r\nau lait\r\n");
    EXPECT_TRUE(gModified);

    saveDocument(AfterSave::Stay);
    EXPECT_EQ(gPromptMode, "overwrite");
    answerOverwrite("n");
    EXPECT_EQ(ScratchDir::read(path), "caf\xE9\r\nau lait\r\n");
    saveDocument(AfterSave::Stay);
    answerOverwrite("y");
    EXPECT_EQ(ScratchDir::read(path), "caf\u00E9\r\n\u0151 au lait\r\n");
    EXPECT_EQ(gFileEncoding, "UTF-8");
    EXPECT_FALSE(gModified);
}

// --- Paragraphs of a file read -------------------------------------------------------------

TEST_F(DocumentFiles, ParagraphEndsAreInferredFromTheShapeOfTheLines) {
    const std::string full = "The quick brown fox jumps over the lazy dog and keeps on running";
    ASSERT_EQ(full.size(), 64u);  // the margin is 65: "far" (3) would not have fitted after it
    const std::string longLine(300, 'x');
    struct Case {
        const char* what;
        Lines lines;
        HardFlags hard;
    };
    const Case cases[] = {
        {"wrapped at the margin", {full, "far away.", "Next."}, {0, 1, 1}},
        {"ends short: the next word would have fitted", {"Dear Sir,", "I write"}, {1, 1}},
        {"before an empty line", {full, "", "far"}, {1, 1, 1}},
        {"before an indented line", {full, "   far", "\tfar"}, {1, 1, 1}},
        {"before a dot line", {full, ".pa", "far"}, {1, 1, 1}},
        {"one line per paragraph", {longLine, "far"}, {1, 1}},
        // 57 cells wide, so "headings" would not have fitted after it
        {"centred", {std::string(7, ' ') + std::string(50, 'T'), "headings"}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes;
        for (const std::string& line : c.lines) bytes += line + "\n";
        bytes.pop_back();
        loadFile(dir.write("p.txt", bytes));
        EXPECT_EQ(gHard, c.hard);
    }
}

// A letter typed, saved and opened again exports as the typed one did: its letterhead, address
// block and signature stay lines of their own, its paragraphs whole.
TEST_F(DocumentFiles, AReopenedLetterExportsAsTyped) {
    pressKeys({"ctrl+o", "c"});
    typeKeys("Quillory Writing Supplies");
    pressKeys({"ctrl+o", "c", "enter"});
    for (const char* line : {"12 High Street", "Springfield", "", "14 December 2026", "",
                             "Dear Ms Smith,", ""}) {
        typeKeys(line);
        pressKeys({"enter"});
    }
    const std::string paragraph =
        "Thank you for your letter of the first. The pens you ordered left our store this "
        "morning, and the paper follows next week, as soon as the mill delivers it to us.";
    for (int k = 0; k < 2; ++k) {
        typeKeys(paragraph);
        pressKeys({"enter", "enter"});
    }
    for (const char* line : {"Yours sincerely,", "", "Jane Doe"}) {
        typeKeys(line);
        pressKeys({"enter"});
    }
    ASSERT_GT(lineCount(), 16);  // the paragraphs were wrapped as they were typed

    auto exports = [] {
        std::vector<std::string> out;
        for (ExportFormat f : {ExportFormat::Odt, ExportFormat::Docx, ExportFormat::Html}) {
            std::string bytes;
            i64 dropped = 0;
            EXPECT_TRUE(exportBytes(f, bytes, dropped));
            out.push_back(bytes);
        }
        return out;
    };
    saveFileAs(dir.file("letter.txt"));
    const std::vector<std::string> typed = exports();
    setDoc("");
    loadFile(dir.file("letter.txt"));
    const std::vector<std::string> reopened = exports();
    EXPECT_EQ(reopened[2], typed[2]);
    EXPECT_EQ(reopened[0], typed[0]);
    EXPECT_EQ(reopened[1], typed[1]);
    EXPECT_NE(typed[2].find("Thank you for your letter of the first. The pens you ordered left "
                            "our store this morning, and the paper"),
              std::string::npos);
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

TEST_F(DocumentFiles, SaveKeepsTheLineEndsOfTheFile) {
    struct Case {
        std::string name, bytes, saved;
    };
    const std::string bigLf = "a\n" + std::string(3 << 20, 'x') + "\nb\n" + std::string(400000, '\n');
    const Case cases[] = {
        {"memo.WSu", "a\r\nb", "a\r\nb"},
        {"x.txt", "one\ntwo\n", "one\ntwo\n"},
        {"empty.txt", "", ""},
        // Written piece by piece: lines longer than the write buffer and many short ones.
        {"big.txt", bigLf, bigLf},
        {"controls.wsu",
         "\x02"
         "b\x02\r\n\xC3\xA9",
         "\x02"
         "b\x02\r\n\xC3\xA9"},
        // A mixed file takes its majority.
        {"mixed.txt", "a\nb\nc\r\nd", "a\nb\nc\nd"},
        {"mixed.wsu", "a\r\nb\r\nc\nd", "a\r\nb\r\nc\r\nd"},
        // Without a line end the name decides.
        {"one.txt", "one", "one\r\n"},
        {"one.wsu", "one", "one\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write(c.name, c.bytes);
        loadFile(path);
        if (c.name.starts_with("one.")) lineInsertAt(1, "");
        gModified = true;
        saveFile();
        EXPECT_EQ(ScratchDir::read(path), c.saved);
        EXPECT_FALSE(gModified);
        EXPECT_EQ(gMessage, "Saved " + path);
    }
}

// New files take 0666 narrowed by the umask, as a plain write makes them, whichever command writes
// them; an existing file keeps its mode. Written by nobody, so that root's powers hide nothing.
TEST_F(DocumentFiles, NewFilesTakeTheUmaskAndOldOnesKeepTheirMode) {
    if (std::string why = whyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
    const passwd* nobody = getpwnam("nobody");
    chmod(dir.path().c_str(), 0755);
    const std::string folder = dir.file("nobody");
    fs::create_directory(folder);
    ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::string kept = dir.write("nobody/kept.txt", "old");
    ASSERT_EQ(chown(kept.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    chmod(kept.c_str(), 0640);
    for (const mode_t mask : {022, 027, 077}) {
        SCOPED_TRACE(mask);
        const std::string stem = folder + "/m" + std::to_string(mask);
        const ChildResult run = runInChild([&] {
            if (std::string why = becomeNobody(); !why.empty()) return why;
            umask(mask);
            setDoc("text");
            gBBRow = gBERow = 0;
            gBBCol = 0;
            gBECol = 4;
            std::string report;
            for (const std::string& path : {stem + ".txt", kept}) {
                gFileName = path;
                report += saveFile(true) == WriteOutcome::Written ? "" : gMessage;
            }
            report += writeBlockToFile(stem + "-block.txt") == WriteOutcome::Written ? "" : gMessage;
            report += exportFile(stem + ".html") == WriteOutcome::Written ? "" : gMessage;
            return report;
        });
        EXPECT_EQ(run.report, "");
        for (const char* made : {".txt", "-block.txt", ".html"})
            EXPECT_EQ(modeOf(stem + made), 0666u & ~mask) << made;
    }
    EXPECT_EQ(modeOf(kept), 0640u);
    EXPECT_EQ(ownerOf(kept), static_cast<long>(nobody->pw_uid));
    EXPECT_EQ(ScratchDir::read(kept), "text");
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

// Where the name is a link the document did not come through, the save asks first and names
// where the link leads, also when it leads nowhere yet; nothing is created before the yes.
TEST_F(DocumentFiles, LinksAreAskedAboutNamingWhereTheyLead) {
    fs::create_directory(dir.file("secret"));
    const std::string profile = dir.write("secret/profile", "mine");
    const std::string report = dir.file("report.txt");
    const std::string notes = dir.file("notes.txt");
    fs::create_symlink("secret/keys", report);
    fs::create_symlink(profile, notes);

    loadFile(report);  // a new document: the link leads nowhere
    setDoc("text");
    gModified = true;
    EXPECT_EQ(saveFile(), WriteOutcome::AskFirst);
    EXPECT_EQ(overwriteQuestion(report, "report.txt", ownFileAt(report)),
              "report.txt is a link to " + dir.file("secret/keys") + " \u2014 overwrite? (Y/N)");
    EXPECT_EQ(saveFileAs(notes), WriteOutcome::AskFirst);
    EXPECT_EQ(writeRisk(notes), WriteRisk::Link);
    EXPECT_FALSE(fs::exists(dir.file("secret/keys")));
    EXPECT_EQ(ScratchDir::read(profile), "mine");

    // Read through the link, the file behind it is the document's own.
    loadFile(notes);
    setDoc("new");
    EXPECT_EQ(saveFile(), WriteOutcome::Written);
    EXPECT_TRUE(fs::is_symlink(notes));
    EXPECT_EQ(ScratchDir::read(profile), "new");
    EXPECT_EQ(names(), (std::set<std::string>{"secret", "report.txt", "notes.txt"}));

    // The home folder is shown as "~".
    ScratchHome home;
    fs::create_symlink(home.file(".profile"), dir.file("plan.txt"));
    EXPECT_EQ(linkTargetShown(dir.file("plan.txt")), "~/.profile");
}

// Sets a kernel switch for the life of the object and puts the old value back.
class KernelSwitch {
   public:
    KernelSwitch(const char* path, const char* value) : path_(path) {
        old_ = ScratchDir::read(path_);
        std::ofstream(path_) << value;
        set_ = ScratchDir::read(path_).starts_with(value);
    }
    ~KernelSwitch() {
        if (!old_.empty()) std::ofstream(path_) << old_;
    }
    bool set() const { return set_; }

   private:
    std::string path_, old_;
    bool set_ = false;
};

// A link another user left in a sticky shared folder is followed only where a plain open would
// follow it: with the kernel's protection on, writing through it is refused even after a yes,
// and the file it points at keeps its text.
TEST_F(DocumentFiles, PlantedLinkInAStickyFolderIsRefusedAsAPlainOpenIs) {
    if (std::string why = whyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
    KernelSwitch protect("/proc/sys/fs/protected_symlinks", "1");
    if (!protect.set()) GTEST_SKIP() << "fs.protected_symlinks cannot be switched on here";
    const passwd* nobody = getpwnam("nobody");
    chmod(dir.path().c_str(), 0755);
    const std::string shared = dir.file("shared");
    const std::string own = dir.file("own");
    fs::create_directory(shared);
    fs::create_directory(own);
    chmod(shared.c_str(), 01777);
    ASSERT_EQ(chown(own.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::string profile = dir.write("own/.profile", "mine");
    ASSERT_EQ(chown(profile.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::string pdf = shared + "/notes.pdf";
    const std::string dangling = shared + "/report3.txt";
    fs::create_symlink(profile, pdf);
    fs::create_symlink(own + "/authorized_keys", dangling);
    // Planted by a third user, neither the folder's owner nor the one who writes.
    for (const std::string& link : {pdf, dangling}) ASSERT_EQ(lchown(link.c_str(), 4242, 4242), 0);

    const ChildResult run = runInChild([&] {
        if (std::string why = becomeNobody(); !why.empty()) return why;
        setDoc("text");
        std::string report;
        for (const std::string& path : {pdf, dangling}) {
            gFileName = path;
            report += saveFile() == WriteOutcome::AskFirst ? "asked, " : "not asked, ";
            saveFile(true);
            report += gMessage + "|";
        }
        return report;
    });
    const std::string refused = "asked, Save FAILED: " + std::string(std::strerror(EACCES)) + "|";
    EXPECT_EQ(run.report, refused + refused);
    EXPECT_EQ(ScratchDir::read(profile), "mine");
    EXPECT_FALSE(fs::exists(own + "/authorized_keys"));
}

// Another program changed the document's file since it was read or saved (in place, or by
// putting a new file in its place): the save asks first instead of wiping out that change.
TEST_F(DocumentFiles, FileChangedOnDiskSinceItWasReadIsAskedAbout) {
    const std::string path = dir.write("doc.txt", "old");
    const auto inPlace = [&] {
        std::ofstream(path, std::ios::in | std::ios::out | std::ios::trunc) << "theirs, longer";
    };
    const auto replaced = [&] {
        dir.write("doc.tmp", "oth");
        fs::rename(dir.file("doc.tmp"), path);
    };
    for (const auto& change : {std::function<void()>(inPlace), std::function<void()>(replaced)}) {
        loadFile(path);
        setDoc("mine");
        gModified = true;
        EXPECT_EQ(saveFile(), WriteOutcome::Written);  // unchanged: no question
        const FileId before = fileIdOf(path);
        change();
        EXPECT_EQ(saveFile(), WriteOutcome::AskFirst);
        EXPECT_TRUE(fs::exists(path));
        EXPECT_NE(ScratchDir::read(path), "mine");
        EXPECT_EQ(overwriteQuestion(path, "doc.txt", ownFileAt(path)),
                  "doc.txt changed on disk since it was opened \u2014 overwrite? (Y/N)");
        EXPECT_EQ(saveFile(true), WriteOutcome::Written);
        EXPECT_EQ(ScratchDir::read(path), "mine");
        EXPECT_NE(fileIdOf(path), before);
        EXPECT_EQ(saveFile(), WriteOutcome::Written);  // saved: its own again
    }
}

// A document read by a relative name keeps the file it was read from when the working folder
// changes: the save goes there, not to a new file of that name in the new folder.
TEST_F(DocumentFiles, DocumentKeepsItsFileAcrossAChangeOfFolder) {
    WorkingDirGuard cwd;
    fs::create_directory(dir.file("a"));
    fs::create_directory(dir.file("b"));
    dir.write("a/cw.txt", "old");
    cwd.enter(dir.file("a"));
    loadFile("cw.txt");
    setDoc("new");
    gModified = true;
    doChdir(dir.file("b"));
    EXPECT_EQ(saveFile(), WriteOutcome::Written);
    EXPECT_EQ(gMessage, "Saved " + dir.file("a") + "/cw.txt");
    EXPECT_EQ(ScratchDir::read(dir.file("a/cw.txt")), "new");
    EXPECT_FALSE(fs::exists(dir.file("b/cw.txt")));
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

// A hard-linked file is written in place. Whichever write fails, either the old file is whole
// or the whole new text is in a private copy that the message names.
TEST_F(DocumentFiles, InPlaceSaveThatFailsAtAnyWriteLosesNeitherText) {
    ScratchHome home;
    const std::string oldBytes = repeat('o', 150000);
    const std::string path = dir.write("doc.txt", oldBytes);
    ASSERT_EQ(link(path.c_str(), dir.file("other.txt").c_str()), 0);
    loadFile(path);
    setDoc(repeat('n', 200000) + "\n" + repeat('m', 100));
    const std::string saved = repeat('n', 200000) + "\r\n" + repeat('m', 100);
    const std::string failed = "Save FAILED: " + std::string(std::strerror(EIO));
    const std::string copyNamed = failed + "; the new text is in ";
    bool keptOld = false, keptCopy = false, written = false;
    for (long writes = 0; writes < 100 && !written; ++writes) {
        SCOPED_TRACE(writes);
        std::ofstream(path, std::ios::in | std::ios::out | std::ios::trunc) << oldBytes;
        gModified = true;
        failWriteAfterForTesting(writes);
        written = saveFile(true) == WriteOutcome::Written;
        failWriteAfterForTesting(-1);
        if (written) break;
        EXPECT_TRUE(gModified);
        if (gMessage.starts_with(copyNamed)) {
            keptCopy = true;
            const std::string copy = gMessage.substr(copyNamed.size());
            EXPECT_EQ(copy, path + ".save");
            EXPECT_EQ(ScratchDir::read(copy), saved);
            EXPECT_EQ(modeOf(copy), 0600u);
            fs::remove(copy);
        } else {
            keptOld = true;
            EXPECT_EQ(gMessage, failed + "; no room for a safe copy, " + path + " left unchanged");
            EXPECT_EQ(ScratchDir::read(path), oldBytes);
        }
        EXPECT_EQ(names(), (std::set<std::string>{"doc.txt", "other.txt"}));
        EXPECT_TRUE(fs::is_empty(home.path()));
    }
    EXPECT_TRUE(keptOld && keptCopy && written);
    EXPECT_EQ(ScratchDir::read(dir.file("other.txt")), saved);
    EXPECT_EQ(names(), (std::set<std::string>{"doc.txt", "other.txt"}));
}

// On a full disk the in-place save finds out before it overwrites anything: the new size is
// reserved first. The copy goes to the home folder when the document's folder has no room.
TEST_F(DocumentFiles, InPlaceSaveOnAFullDiskKeepsTheOldFile) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    ScratchHome home;
    fs::create_directory(dir.file("small"));
    const std::string path = dir.file("small/doc.txt");
    const ChildResult run = runInChild([&] {
        if (std::string why = mountSmallTmpfs(dir.file("small"), 128 * 1024); !why.empty())
            return "skip:" + why;
        dir.write("small/doc.txt", repeat('o', 20 * 1024));
        if (link(path.c_str(), dir.file("small/other.txt").c_str()) != 0) return std::string("link");
        std::string report;
        for (const int kb : {200, 40}) {
            loadFile(path);
            setDoc(repeat('n', kb * 1024));
            gModified = true;
            saveFile();
            report += gMessage + "|" + std::to_string(ScratchDir::read(path).size()) + "|";
            std::set<std::string> left;
            for (const auto& e : fs::directory_iterator(dir.file("small")))
                left.insert(e.path().filename());
            for (const std::string& name : left) report += name + " ";
            report += fs::is_empty(home.path()) ? "|" : "|home copy left|";
        }
        return report;
    });
    if (run.report.starts_with("skip:")) GTEST_SKIP() << run.report.substr(5);
    EXPECT_EQ(run.report, "Save FAILED: " + std::string(std::strerror(ENOSPC)) +
                              "|20480|doc.txt other.txt |Saved " + path +
                              "|40960|doc.txt other.txt |");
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
        // Never decoded as WordStar, whatever the name or bytes; 8-bit text is converted.
        {"\xC8i\x1A",
         0,
         {"top",
          "\u00C8i\x1A"
          "abcd",
          "end"},
         1,
         4,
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

// --- Large files, mapped rather than read ----------------------------------------------------

bool mapsFile(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(),
                                                       path) == 0)
            return true;
    return false;
}

// Some megabytes of prose in numbered lines, every line end `eol`.
std::string bigText(const std::string& eol, const std::string& word = "caf\xC3\xA9") {
    std::string text;
    for (int i = 0; text.size() < (size_t{5} << 20); ++i)
        text += "line " + std::to_string(i) + " of prose about the " + word + eol;
    return text;
}

// A big file opens without a copy of its bytes, and another program truncating and rewriting
// it, or a save of the document into the same file in place, neither ends the editor nor loses
// the document's text.
TEST_F(DocumentFiles, MappedFileKeepsTheTextWhenTheFileIsRewritten) {
    const std::string text = bigText("\n");
    const std::string path = fs::canonical(dir.write("big.txt", text)).string();
    loadFile(path);
    ASSERT_TRUE(mapsFile(path));
    EXPECT_EQ(gFileEncoding, "UTF-8");
    EXPECT_TRUE(gIsUnicode);
    EXPECT_EQ(docLine(7), "line 7 of prose about the caf\u00E9");

    const ChildResult truncated = runInChild([&path] {
        std::ofstream(path, std::ios::trunc) << "rewritten\n";
        return std::string("done");
    });
    ASSERT_EQ(truncated.report, "done");
    EXPECT_FALSE(mapsFile(path));
    EXPECT_TRUE(joinDoc() == text);
    EXPECT_EQ(ScratchDir::read(path), "rewritten\n");

    // With a second name the save writes the file in place, through the document's own lease.
    std::ofstream(path, std::ios::trunc) << text;
    loadFile(path);
    ASSERT_TRUE(mapsFile(path));
    fs::create_hard_link(path, dir.file("second-name.txt"));
    replaceInLine(1, 0, 0, "y");
    // With every signal held off the lease's notice cannot do the copy either: the save must
    // make the text its own before it opens the file, or it would wait on its own lease and then
    // write under the lines that borrow the file's pages.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    const WriteOutcome saved = saveFile(true);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    EXPECT_EQ(saved, WriteOutcome::Written);
    const size_t second = text.find('\n') + 1;
    const std::string edited = text.substr(0, second) + "y" + text.substr(second);
    EXPECT_TRUE(ScratchDir::read(dir.file("second-name.txt")) == edited);
    EXPECT_TRUE(joinDoc() == edited);
}

// A big file cut short behind the editor's back once its lease went (the editor held stopped
// past the lease-break time): the text past the cut reads as NUL bytes, and the rest can still
// be saved and rescued whole, also a line long enough to be written straight from the file's
// pages, where the kernel reports the missing pages as a failed write instead of a signal.
TEST_F(DocumentFiles, BigFileCutShortUnderTheEditorCanStillBeSavedAndRescued) {
    const std::string text = "head\n" + std::string(size_t{5} << 20, 'x') + "\n";
    const std::string path = fs::canonical(dir.write("cut.txt", text)).string();
    constexpr size_t kKept = 8192;
    // The line ends were taken when the file was opened.
    const std::string expected =
        text.substr(0, kKept) + std::string(text.size() - kKept - 1, '\0') + "\n";
    const ChildResult run = runInChild([&]() -> std::string {
        loadFile(path);
        if (!mapsFile(path)) return "not mapped";
        if (dropLeaseSilently(path) != 1) return "no lease to drop";
        if (truncate(path.c_str(), kKept) != 0) return "truncate failed";
        std::string report;
        if (saveFileAs(dir.file("saved.txt")) != WriteOutcome::Written) report += gMessage + "; ";
        report += ScratchDir::read(dir.file("saved.txt")) == expected ? "saved" : "not saved";
        const char* rescued = writeRescueFile();
        report += rescued != nullptr && ScratchDir::read(rescued) == expected ? ", rescued"
                                                                              : ", not rescued";
        return report;
    });
    EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(run.report, "saved, rescued");
}

// Big files that need decoding are read as before: line ends and code pages are still kept.
TEST_F(DocumentFiles, BigFilesThatNeedDecodingAreReadAndKeepTheirFormat) {
    struct Case {
        std::string name, bytes, line7, encoding;
        bool lf;
    };
    const Case cases[] = {
        {"crlf.txt", bigText("\r\n"), "line 7 of prose about the caf\u00E9", "UTF-8", false},
        {"latin1.txt", bigText("\n", "caf\xE9"), "line 7 of prose about the caf\u00E9",
         "WINDOWS-1252", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, c.bytes);
        loadFile(path);
        EXPECT_EQ(docLine(7), c.line7);
        EXPECT_EQ(gFileEncoding, c.encoding);
        EXPECT_EQ(gIsUnicode, c.lf);
        gModified = true;
        EXPECT_EQ(saveFile(true), WriteOutcome::Written);
        EXPECT_TRUE(ScratchDir::read(path) == c.bytes);
    }
}

}  // namespace

// The name chooses the line ends of a document that came from no file, also when it is saved
// under another name; a document read from a file keeps its own under any name.
TEST_F(DocumentFiles, SaveAsKeepsTheLineEndsOfAFileRead) {
    loadFile(dir.write("unix.txt", "a\nb"));
    saveFileAs(dir.file("copy.txt"));
    EXPECT_EQ(ScratchDir::read(dir.file("copy.txt")), "a\nb");

    setNewFileFormat(true);
    saveFileAs(dir.file("new.txt"));
    EXPECT_EQ(ScratchDir::read(dir.file("new.txt")), "a\r\nb");
    EXPECT_FALSE(gIsUnicode);
}
