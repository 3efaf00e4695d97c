// Block commands. The stream commands rebuild only the lines a block spans, so they are checked
// against the plain definition (join the document with LF, edit the string, split it again)
// over every combination of marks and destinations of a small document, including positions
// past the line ends and off the document. Every change must also undo back to the start,
// which fails when a command edits a line without reporting it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/blocks.h"
#include "document/buffer.h"
#include "document/clipboard.h"
#include "document/undo.h"
#include "support/child_run.h"
#include "support/document_support.h"
#include "support/scratch_dir.h"
#include "wrap/hard_wrap.h"

namespace {

using Lines = std::vector<std::string>;
using Flags = HardFlags;
constexpr bool T = true, F = false;

const std::string kE = "\xC3\xA9";  // é, two bytes

class BlockCommands : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }

    static void load(Lines lines, Flags hard = {}, i64 row = 0, i64 col = 0) {
        loadDocument(std::move(lines), std::move(hard), row, col);
    }

    static void mark(i64 br, i64 bc, i64 er, i64 ec) {
        gBBRow = br;
        gBBCol = bc;
        gBERow = er;
        gBECol = ec;
    }

    // The change since load() must be one undo step that gives back `before`.
    static void expectUndoGivesBack(const Lines& before) {
        reconcileUndo();
        if (gLines == before) return;
        ASSERT_EQ(undoDepth(), 1);
        doUndo();
        EXPECT_EQ(gLines, before);
    }
};

// --- The whole-text definition -----------------------------------------------------------------

// The definition works on the joined text with each line end written as the flag it carries: CR
// for a hard return, LF for a soft one. The document's end keeps the last line's flag. A copied
// or moved block keeps the flag of each of its line ends; other text a command puts in brings
// soft line ends; every line end a command leaves keeps its flag.
struct Expected {
    std::string text;
    i64 row, col;
    Flags hard;
};

static std::string flaggedDoc() {
    std::string doc;
    for (size_t i = 0; i < gLines.size(); ++i) {
        if (i > 0) doc += hardAt(static_cast<i64>(i) - 1) ? '\r' : '\n';
        doc += gLines[i];
    }
    return doc;
}

static std::string softened(std::string text) {
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

// The document `flagged` describes, with the cursor at offset `off`.
static Expected at(const std::string& flagged, i64 off) {
    Expected e{softened(flagged), 0, 0, {}};
    std::string_view before(e.text.data(), static_cast<size_t>(off));
    size_t nl = before.rfind('\n');
    e.row = static_cast<i64>(std::count(before.begin(), before.end(), '\n'));
    e.col = off - (nl == std::string_view::npos ? 0 : static_cast<i64>(nl) + 1);
    for (char ch : flagged) {
        if (ch == '\n' || ch == '\r') e.hard.push_back(ch == '\r');
    }
    e.hard.push_back(hardAt(lastRow()));
    return e;
}

// Offsets of the block's start and end and of a destination in the joined document. A mark
// inside a character counts from that character's start.
struct Offsets {
    i64 s, e, d;
};

static i64 markOffset(i64 r, i64 c) {
    const std::string line = r >= 0 && r <= lastRow() ? std::string(docLine(r)) : "";
    if (c > 0 && c < static_cast<i64>(line.size())) c = snapToRune(line, c);
    return offsetOf(r, c);
}

static Offsets offsetsFor(i64 destR, i64 destC) {
    const i64 begin = markOffset(gBBRow, gBBCol), end = markOffset(gBERow, gBECol);
    i64 total = static_cast<i64>(joinDoc().size());
    return {std::min(begin, end), std::max(begin, end), std::min(offsetOf(destR, destC), total)};
}

// The block's text with the flags of its line ends.
static std::string insertedBlock(const std::string& doc, const Offsets& o) {
    return doc.substr(static_cast<size_t>(o.s), static_cast<size_t>(o.e - o.s));
}

static Expected definedDelete() {
    std::string doc = flaggedDoc();
    Offsets o = offsetsFor(0, 0);
    doc.erase(static_cast<size_t>(o.s), static_cast<size_t>(o.e - o.s));
    return at(doc, o.s);
}

static Expected definedCopy(i64 destR, i64 destC) {
    std::string doc = flaggedDoc();
    Offsets o = offsetsFor(destR, destC);
    std::string block = insertedBlock(doc, o);
    doc.insert(static_cast<size_t>(o.d), block);
    return at(doc, o.d + static_cast<i64>(block.size()));
}

static Expected definedMove(i64 destR, i64 destC) {
    std::string doc = flaggedDoc();
    Offsets o = offsetsFor(destR, destC);
    i64 d = o.d < o.e ? std::min(o.s, o.d) : o.d - (o.e - o.s);
    if (d == o.s) return at(doc, o.e);  // moved onto itself: nothing changes
    std::string block = insertedBlock(doc, o);
    doc.erase(static_cast<size_t>(o.s), block.size());
    doc.insert(static_cast<size_t>(d), block);
    return at(doc, d + static_cast<i64>(block.size()));
}

static Expected definedInsert(i64 r, i64 c, const std::string& text) {
    std::string doc = flaggedDoc();
    i64 d = r < 0 ? 0 : std::min(offsetOf(r, c), static_cast<i64>(doc.size()));
    doc.insert(static_cast<size_t>(d), text);
    return at(doc, d + static_cast<i64>(text.size()));
}

static void expectDocument(const Expected& want) {
    ASSERT_EQ(joinDoc(), want.text);
    ASSERT_EQ(gRow, want.row);
    ASSERT_EQ(gCol, want.col);
    ASSERT_EQ(gHard, want.hard);
}

TEST_F(BlockCommands, StreamCommandsMatchTheWholeTextDefinition) {
    const Lines doc = {"ab" + kE, "", "xyz", "q"};
    const Flags hard = {F, T, F, T};
    const i64 markCols[] = {-1, 2, 3, 9};  // 3 is inside é, 9 past every line end
    const i64 destRows[] = {-1, 0, 1, 2, 7};
    const i64 destCols[] = {-1, 2, 9};
    for (i64 br = 0; br <= 3; ++br) {
        for (i64 bc : markCols) {
            for (i64 er = 0; er <= 3; ++er) {
                for (i64 ec : markCols) {
                    SCOPED_TRACE(testing::Message()
                                 << "marks " << br << "," << bc << " " << er << "," << ec);
                    load(doc, hard);
                    mark(br, bc, er, ec);
                    Expected want = definedDelete();
                    blockDelete();
                    expectDocument(want);
                    ASSERT_EQ(gBBRow, -1);
                    ASSERT_EQ(gMessage, "Block deleted");
                    expectUndoGivesBack(doc);

                    for (i64 dr : destRows) {
                        for (i64 dc : destCols) {
                            SCOPED_TRACE(testing::Message() << "dest " << dr << "," << dc);
                            load(doc, hard);
                            mark(br, bc, er, ec);
                            want = definedCopy(dr, dc);
                            blockCopyTo(dr, dc);
                            expectDocument(want);
                            ASSERT_EQ(gBBRow, br);  // a copy keeps the marks as they were
                            ASSERT_EQ(gBECol, ec);
                            ASSERT_EQ(gMessage, "Block copied");
                            expectUndoGivesBack(doc);

                            load(doc, hard);
                            mark(br, bc, er, ec);
                            want = definedMove(dr, dc);
                            blockMoveTo(dr, dc);
                            expectDocument(want);
                            ASSERT_EQ(gBBRow, -1);
                            ASSERT_EQ(gMessage, "Block moved");
                            ASSERT_TRUE(gModified);
                            expectUndoGivesBack(doc);
                        }
                    }
                }
            }
        }
    }
    for (i64 r : destRows) {
        for (i64 c : markCols) {
            for (const std::string text : {"", "P", "P\nQ\n"}) {
                SCOPED_TRACE(testing::Message() << "insert at " << r << "," << c);
                load(doc, hard);
                Expected want = definedInsert(r, c, text);
                insertStreamText(r, c, text);
                expectDocument(want);
                expectUndoGivesBack(doc);
            }
        }
    }
}

TEST_F(BlockCommands, StreamBlockTextAndItsCommands) {
    load({"abcd", "efgh"});
    mark(0, 2, 1, 1);
    EXPECT_EQ(blockText(), "cd\ne");
    mark(1, 1, 0, 2);
    EXPECT_EQ(blockText(), "cd\ne");
    blockDelete();
    EXPECT_EQ(gLines, Lines{"abfgh"});
    EXPECT_EQ(gCol, 2);

    // Equal marks: an empty block, and copying it still reports.
    load({"abc"});
    mark(0, 1, 0, 1);
    EXPECT_EQ(blockText(), "");
    blockCopyTo(0, 3);
    EXPECT_EQ(gLines, Lines{"abc"});
    EXPECT_EQ(gMessage, "Block copied");

    // Moved onto itself: the text stays, the cursor goes to the block's end.
    load({"abcd", "efgh"}, {}, 0, 0);
    mark(0, 1, 1, 2);
    blockMoveTo(0, 3);
    EXPECT_EQ(gLines, (Lines{"abcd", "efgh"}));
    EXPECT_EQ(gRow, 1);
    EXPECT_EQ(gCol, 2);
    EXPECT_EQ(gBBRow, -1);
}

// An address typed with Enter after each line, then a word at the document's end copied: the
// address lines keep their hard returns, so ^B there leaves them one line each.
TEST_F(BlockCommands, CopyElsewhereKeepsTheHardReturnsOfAnAddress) {
    const Lines address = {"Jane Doe", "12 High Street", "Springfield"};
    Lines doc = address;
    doc.insert(doc.end(), {"", "Yours truly"});
    load(doc, {T, T, T, T, F}, 4, 11);
    mark(4, 6, 4, 11);
    blockCopyTo(4, 11);
    EXPECT_EQ(gLines.back(), "Yours trulytruly");
    EXPECT_EQ(gHard, (Flags{T, T, T, T, F}));
    gRow = 0;
    reformatParagraph();
    EXPECT_EQ(Lines(gLines.begin(), gLines.begin() + 3), address);
}

// Lines typed with Enter, copied or moved below: the copies were soft, and ^B ran them together.
TEST_F(BlockCommands, CopiedAndMovedLinesKeepTheirHardReturns) {
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        load({"one", "two", "three", "", "end"}, {T, T, T, T, F});
        mark(0, 0, 2, 0);
        move ? blockMoveTo(4, 3) : blockCopyTo(4, 3);
        const Lines want = move ? Lines{"three", "", "endone", "two", ""}
                                : Lines{"one", "two", "three", "", "endone", "two", ""};
        EXPECT_EQ(gLines, want);
        EXPECT_EQ(gHard, move ? (Flags{T, T, T, T, F}) : (Flags{T, T, T, T, T, T, F}));
        gRow = lastRow() - 1;
        reformatParagraph();
        EXPECT_EQ(gLines, want) << "^B keeps the copied lines apart";
    }
}

// A mark can name a line deleted after marking; such a block counts as not marked everywhere.
TEST_F(BlockCommands, UnmarkedOrStaleBlockChangesNothing) {
    const Lines doc = {"abc", "de"};
    for (bool column : {false, true}) {
        for (auto [br, er] : {std::pair<i64, i64>{-1, 1}, {0, -1}, {0, 2}, {5, 0}}) {
            SCOPED_TRACE(testing::Message() << br << " " << er << (column ? " column" : ""));
            load(doc, {}, 1, 1);
            mark(br, 1, er, 1);
            gColumnMode = column;
            gMessage = "";
            blockDelete();
            blockCopyTo(0, 0);
            blockMoveTo(0, 0);
            EXPECT_EQ(gLines, doc);
            EXPECT_EQ(gHard, Flags(2, T));
            EXPECT_EQ(gMessage, "");
            EXPECT_FALSE(gModified);
            EXPECT_EQ(blockText(), "");
            EXPECT_TRUE(columnText().empty());
            blockMath();
            EXPECT_EQ(gMessage, "Mark a block first (^KB begin, ^KK end)");
            writeBlockToFile("/nonexistent/never-written");
            EXPECT_EQ(gMessage, "Mark a block first (^KB / ^KK)");
        }
    }
}

// --- Column blocks ----------------------------------------------------------------------------

TEST_F(BlockCommands, RectangleTextIsPaddedToItsWidth) {
    load({"abcde", "fghij", "klmno"});
    gColumnMode = true;
    mark(0, 1, 2, 3);
    EXPECT_EQ(columnBounds().left, 1);
    EXPECT_EQ(columnBounds().right, 3);
    EXPECT_EQ(columnText(), (Lines{"bc", "gh", "lm"}));
    gLines[1] = "f";
    EXPECT_EQ(columnText(), (Lines{"bc", "  ", "lm"}));

    // Columns count characters, measured in each mark's own line.
    load({kE + kE + "xyz", "12345", "x"});
    mark(2, 1, 0, 6);  // column 1 in "x"; byte 6 is column 4 in the first line
    EXPECT_EQ(columnText(), (Lines{kE + "xy", "234", "   "}));
    EXPECT_EQ(byteAtDispCol(gLines[0], 2), 4);
    EXPECT_EQ(byteAtDispCol(gLines[0], 99), 7);
    EXPECT_EQ(byteAtDispCol(gLines[0], -1), 0);
}

struct ColumnCase {
    const char* what;
    Lines lines;
    i64 br, bc, er, ec;
    void (*op)();
    Lines wantLines;
    i64 wantRow, wantCol;
    bool marksKept;
    const char* message;
};

TEST_F(BlockCommands, ColumnCommandsEditLinesInPlace) {
    const ColumnCase cases[] = {
        {"delete, a short line loses what it has",
         {"abcde", "f", "klmno"},
         0,
         1,
         2,
         3,
         [] { blockDelete(); },
         {"ade", "f", "kno"},
         0,
         1,
         false,
         "Column block deleted"},
        {"delete around a two-byte character",
         {"a" + kE + "cd", "wxyz"},
         1,
         1,
         0,
         3,  // byte 3 is column 2 in the first line
         [] { blockDelete(); },
         {"acd", "wyz"},
         0,
         1,
         false,
         "Column block deleted"},
        {"copy onto a short line pads it first",
         {"abcde", "fg", "hi"},
         1,
         0,
         2,
         1,
         [] { blockCopyTo(0, 4); },
         {"abcdfe", "fg  h", "hi"},
         0,
         0,
         true,
         "Column block copied"},
        {"copy past the line end starts at the end",
         {"abc", "de"},
         0,
         0,
         1,
         1,
         [] { blockCopyTo(1, 9); },
         {"abc", "dea", "  d"},
         0,
         0,
         true,
         "Column block copied"},
        {"move right on its own lines shifts by its width",
         {"abcdef", "ghijkl"},
         0,
         1,
         1,
         3,
         [] { blockMoveTo(0, 5); },
         {"adebcf", "gjkhil"},
         0,
         0,
         false,
         "Column block moved"},
        {"move to another line below",
         {"abcd", "efgh", "ij"},
         0,
         0,
         0,
         2,
         [] { blockMoveTo(2, 2); },
         {"cd", "efgh", "ijab"},
         0,
         0,
         false,
         "Column block moved"},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        Flags hard(c.lines.size(), T);
        hard[0] = F;
        load(c.lines, hard, 0, 0);
        gColumnMode = true;
        mark(c.br, c.bc, c.er, c.ec);
        c.op();
        EXPECT_EQ(gLines, c.wantLines);
        EXPECT_EQ(gRow, c.wantRow);
        EXPECT_EQ(gCol, c.wantCol);
        EXPECT_EQ(gBBRow >= 0, c.marksKept);
        EXPECT_EQ(gMessage, c.message);
        EXPECT_TRUE(gModified);
        // Existing lines keep their flags; appended lines get soft ones.
        Flags wantHard(c.wantLines.size(), F);
        std::copy(hard.begin(), hard.end(), wantHard.begin());
        EXPECT_EQ(gHard, wantHard);
        expectUndoGivesBack(c.lines);
    }
}

TEST_F(BlockCommands, ColumnInsertAppendsLinesPastTheEnd) {
    load({"ab"});
    columnInsertAt({"X", "Y", "Z"}, 0, 3);
    EXPECT_EQ(gLines, (Lines{"ab X", "   Y", "   Z"}));
    EXPECT_EQ(gHard, (Flags{T, F, F}));
    expectUndoGivesBack({"ab"});
}

// --- Block math ---------------------------------------------------------------------------------

TEST_F(BlockCommands, ParseNumericReadsWholeCells) {
    struct Case {
        const char* cell;
        bool isNumber;
        double value;
    } const cases[] = {
        {" 3.5 ", T, 3.5},
        {"$1,234.50", T, 1234.5},
        {" $ -2", T, -2},
        {"-4e2", T, -400},
        {".5", T, 0.5},
        {"12 apples", F, 0},
        {"(300.00)", T, -300},
        {"19.99 \u20AC", T, 19.99},
        {"-\u00A3 5", T, -5},
        {"1,000,000.25", T, 1000000.25},
        {"1,2", F, 0},  // a decimal comma is not a thousands separator
        {"12,34,567", F, 0},
        {"1e999", F, 0},
        {"total: 5", F, 0},
        {"", F, 0},
        {"$", F, 0},
        {"\xC2\xA0"
         "7",
         T, 7},  // a no-break space is trimmed too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        double value = -1;
        EXPECT_EQ(parseNumeric(c.cell, value), c.isNumber);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(BlockCommands, BlockMathSumsNumberCells) {
    struct Case {
        Lines lines;
        bool column;
        i64 br, bc, er, ec;
        const char* message;
    } const cases[] = {
        {{"1", "2", "3.5"}, F, 0, 0, 2, 3, "Sum: 6.5   Count: 3   Average: 2.16667"},
        {{"0.1", "0.2"}, F, 0, 0, 1, 3, "Sum: 0.3   Count: 2   Average: 0.15"},
        // Money adds up to the cent, with the separators the cells were written with.
        {{"19.99", "5.01", "0.10", "0.20", "1,000,000.00"},
         F,
         0,
         0,
         4,
         12,
         "Sum: 1,000,025.30   Count: 5   Average: 200,005.06"},
        {{"$1,234.50", "(300.00)", "12 apples", "", "total: 5", "7 \u20AC"},
         F,
         0,
         0,
         5,
         5,
         "Sum: 941.50   Count: 3   Average: 313.833333   Skipped: 2 lines without a number"},
        {{"999999", "1"}, F, 0, 0, 1, 1, "Sum: 1000000   Count: 2   Average: 500000"},
        {{"no numbers"},
         F,
         0,
         0,
         0,
         10,
         "Sum: 0   Count: 0   Average: 0   Skipped: 1 line without a number"},
        {{"170141183460469231731687303715884105727", "1"},
         F,
         0,
         0,
         1,
         1,
         "Sum too large to add exactly   Count: 2"},
        // Each rectangle row is one cell; the text beside it does not count.
        {{"a 10 b", "b 2.5 c"}, T, 0, 2, 1, 5, "Sum: 12.5   Count: 2   Average: 6.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        load(c.lines);
        gColumnMode = c.column;
        gBlockShow = false;  // hidden blocks still count
        mark(c.br, c.bc, c.er, c.ec);
        blockMath();
        EXPECT_EQ(gMessage, c.message);
        EXPECT_EQ(gLines, c.lines);
        EXPECT_EQ(gBBRow, c.br);
    }
}

// --- Writing a block to a file -------------------------------------------------------------------

class WriteBlock : public BlockCommands {
   protected:
    ScratchDir dir;

    static mode_t modeOf(const std::string& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_mode & 07777;
    }
};

TEST_F(WriteBlock, LineEndsFollowTheDocument) {
    load({"abc", "def", "ghi"});
    mark(0, 1, 2, 2);
    gIsUnicode = false;
    std::string path = dir.file("out.txt");
    writeBlockToFile(path);
    EXPECT_EQ(gMessage, "Block written to " + path);
    EXPECT_EQ(ScratchDir::read(path), "bc\r\ndef\r\ngh");

    gIsUnicode = true;
    gColumnMode = true;
    // An existing file is replaced only with the user's yes.
    gMessage = "";
    EXPECT_EQ(writeBlockToFile(path), WriteOutcome::AskFirst);
    EXPECT_EQ(ScratchDir::read(path), "bc\r\ndef\r\ngh");
    EXPECT_EQ(gMessage, "");
    EXPECT_EQ(writeBlockToFile(path, true), WriteOutcome::Written);
    EXPECT_EQ(ScratchDir::read(path), "b\ne\nh");

    gMessage = "";
    writeBlockToFile(" \t ");
    EXPECT_EQ(gMessage, "");
    EXPECT_EQ(gLines, (Lines{"abc", "def", "ghi"}));
    EXPECT_EQ(gBBRow, 0);
}

TEST_F(WriteBlock, ReplacesFilesSafely) {
    load({"new text"});
    mark(0, 0, 0, 3);
    gIsUnicode = true;

    // A new file gets what a plain write gives it: 0666 narrowed by the umask.
    mode_t oldMask = umask(077);
    std::string fresh = dir.file("fresh");
    writeBlockToFile(fresh);
    umask(oldMask);
    EXPECT_EQ(modeOf(fresh), 0600u);

    // An existing file keeps its permissions.
    std::string kept = dir.write("kept", "old");
    chmod(kept.c_str(), 0600);
    writeBlockToFile(kept, true);
    EXPECT_EQ(ScratchDir::read(kept), "new");
    EXPECT_EQ(modeOf(kept), 0600u);

    // A symbolic link stays a link; its target receives the text.
    std::string target = dir.write("target", "old");
    std::string link = dir.file("link");
    ASSERT_EQ(symlink("target", link.c_str()), 0);
    writeBlockToFile(link, true);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ScratchDir::read(target), "new");

    // Failures name the system's reason and leave what was there.
    std::string sub = dir.file("sub");
    std::filesystem::create_directory(sub);
    dir.write("sub/inside", "keep");
    writeBlockToFile(sub, true);
    EXPECT_EQ(gMessage, "Write failed: Is a directory");
    writeBlockToFile(dir.file("missing/out"));
    EXPECT_EQ(gMessage, "Write failed: No such file or directory");
    EXPECT_EQ(ScratchDir::read(sub + "/inside"), "keep");
    // No temporary file stays behind.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 5u);  // fresh, kept, target, link, sub
}

// --- Case conversion ----------------------------------------------------------------------------

TEST_F(BlockCommands, ConvertCaseWordTogglesTheWordAtTheCursor) {
    struct Case {
        std::string line;
        i64 col;
        std::string want;
        i64 wantCol;
        const char* message;
    } const cases[] = {
        {"say Hello", 5, "say HELLO", 9, "Case converted"},
        {"say HELLO", 9, "say hello", 9, "Case converted"},  // at the word's end
        {"ab cd", 2, "AB cd", 2, "Case converted"},          // just after a word
        {"h" + kE + "llo w\xC3\xB6rld", 8, "h" + kE + "llo W\xC3\x96RLD", 13, "Case converted"},
        {"\xC3\x89"
         "COLE",
         0,
         "\xC3\xA9"
         "cole",
         6, "Case converted"},
        // Upper-casing dotless i shortens it: the cursor goes to the word's new end.
        {"\xC4\xB1i.", 0, "II.", 2, "Case converted"},
        {"abc", 99, "ABC", 3, "Case converted"},
        {"a - b", 2, "a - b", 2, "No word at cursor"},
        {"", 0, "", 0, "No word at cursor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        load({c.line}, {T}, 0, c.col);
        convertCaseWord();
        EXPECT_EQ(gLines, Lines{c.want});
        EXPECT_EQ(gMessage, c.message);
        EXPECT_EQ(gHard, Flags{T});
        if (c.want != c.line) {
            EXPECT_EQ(gCol, c.wantCol);
            expectUndoGivesBack({c.line});
        }
    }
    load({"abc"}, {T}, 5, 0);
    convertCaseWord();
    EXPECT_EQ(gMessage, "No word at cursor");
}

TEST_F(BlockCommands, ConvertCaseActsOnAShownStreamBlock) {
    load({"hello", "wor" + kE + "ld", "end"}, {T, F, T}, 1, 7);
    mark(0, 1, 1, 5);
    convertCaseWord();
    EXPECT_EQ(gLines, (Lines{"hELLO", "WOR\xC3\x89ld", "end"}));
    EXPECT_EQ(gMessage, "Block case converted");
    EXPECT_EQ(gHard, (Flags{T, F, T}));  // no line end changes, so every flag stays
    expectUndoGivesBack({"hello", "wor" + kE + "ld", "end"});
    doRedo();
    EXPECT_EQ(gRow, 1);
    EXPECT_EQ(gCol, 7);
    EXPECT_EQ(gBBRow, 0);
    convertCaseWord();
    EXPECT_EQ(gLines, (Lines{"hello", "wor" + kE + "ld", "end"}));

    // Hidden, or a rectangle: the word at the cursor instead.
    gBlockShow = false;
    convertCaseWord();
    EXPECT_EQ(gLines, (Lines{"hello", "WOR\xC3\x89LD", "end"}));
    gBlockShow = true;
    gColumnMode = true;
    gCol = 0;
    convertCaseWord();
    EXPECT_EQ(gLines, (Lines{"hello", "wor" + kE + "ld", "end"}));

    // A block whose text shrinks keeps the cursor inside its line.
    load({"\xC4\xB1\xC4\xB1"}, {T}, 0, 4);
    gColumnMode = false;
    mark(0, 0, 0, 4);
    convertCaseWord();
    EXPECT_EQ(gLines, Lines{"II"});
    EXPECT_EQ(gCol, 2);
}

// --- Stray positions --------------------------------------------------------------------------

// Marks and destinations come from old positions and mouse drops: any of them may lie past a
// line end or off the document. No command may break the document then.
TEST_F(BlockCommands, StrayMarksAndDestinationsNeverBreakTheDocument) {
    const i64 rows[] = {-3, 0, 1, 2, 40};
    const i64 cols[] = {-5, 0, 2, 99};
    void (*const ops[])(i64, i64) = {
        [](i64, i64) { blockDelete(); },
        blockCopyTo,
        blockMoveTo,
        [](i64, i64) { blockMath(); },
        [](i64, i64) { convertCaseWord(); },
        [](i64 r, i64 c) { columnInsertAt({"x"}, r, c); },
        [](i64 r, i64 c) { columnDeleteRange(r, r + 1, c, c + 2); },
    };
    for (bool column : {false, true}) {
        for (i64 r : rows) {
            for (i64 c : cols) {
                for (size_t i = 0; i < std::size(ops); ++i) {
                    SCOPED_TRACE(testing::Message()
                                 << r << "," << c << " op " << i << (column ? " column" : ""));
                    load({"ab", "c" + kE, ""}, {}, 1, 1);
                    gColumnMode = column;
                    mark(r, c, 1, -c);
                    ops[i](r, c);
                    if (i >= 5) clampCursor();  // the two helpers leave the cursor to callers
                    ensureHardLen();
                    EXPECT_EQ(documentInvariantError(), "");
                }
            }
        }
    }
}

// Pasting and copying a block (stream or column) first build everything they add; when memory
// runs out on the way the document is exactly as it was and the message says so.
TEST_F(BlockCommands, RunningOutOfMemoryLeavesTheDocumentAsItWas) {
    if (allocationFailureKillsProcess())
        GTEST_SKIP() << "this sanitizer ends the process on a failed allocation instead of "
                        "throwing std::bad_alloc";
    const std::string big(64 << 20, 'x');
    load({"head", big, "tail"}, {}, 2, 4);
    mark(0, 0, 2, 4);
    const ChildResult run = runInChild([&] {
        const Lines before = gLines;
        if (!limitAddressSpace(16 << 20)) return std::string("skip:no RLIMIT_AS");
        std::string report;
        auto attempt = [&](const std::function<void()>& command) {
            gMessage.clear();
            command();
            report += gMessage + (gLines == before ? "|" : " (changed)|");
        };
        attempt([] { blockCopyTo(2, 4); });
        attempt([] {
            // A rectangle as wide as the long line: every row of it is that long.
            mark(0, 0, 1, 64 << 20);
            gColumnMode = true;
            blockCopyTo(2, 4);
            gColumnMode = false;
        });
        attempt([&] { pasteString(big); });
        return report;
    });
    if (run.report.starts_with("skip:")) GTEST_SKIP() << run.report.substr(5);
    EXPECT_EQ(run.report,
              "Cannot copy the block: not enough memory|Cannot copy the block: not enough "
              "memory|Cannot paste: not enough memory|");
}

}  // namespace
