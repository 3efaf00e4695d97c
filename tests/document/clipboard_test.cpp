// The clipboard commands and pasted text. The system clipboard is a file in a scratch directory,
// written and read by small tools, so the tests never touch the desktop's own clipboard.
#include "document/clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/blocks.h"
#include "document/buffer.h"
#include "document/undo.h"
#include "platform/clipboard.h"
#include "support/document_support.h"
#include "support/scratch_dir.h"

namespace {

using Lines = std::vector<std::string>;
using Flags = HardFlags;

const std::string kE = "\xC3\xA9";  // é, two bytes
const std::string kInternal = " chars (internal \xE2\x80\x94 OS clipboard unavailable)";

class Clipboard : public ::testing::Test {
   protected:
    ScratchDir dir;
    std::string clipFile = dir.file("clip");

    void SetUp() override {
        resetGlobals();
        useFakeClipboard();
    }
    void TearDown() override { setClipboardToolsForTest({}, {}); }

    void useFakeClipboard() {
        setClipboardToolsForTest({"sh", "-c", "cat > \"$0\"", clipFile}, {"cat", clipFile});
    }
    static void useNoClipboard() {
        setClipboardToolsForTest({"no-such-clipboard-tool"}, {"no-such-clipboard-tool"});
    }

    static void load(Lines lines, i64 row = 0, i64 col = 0) {
        loadDocument(std::move(lines), {}, row, col);
    }
    static void mark(i64 br, i64 bc, i64 er, i64 ec) {
        gBBRow = br;
        gBBCol = bc;
        gBERow = er;
        gBECol = ec;
    }
};

TEST_F(Clipboard, CopyKeepsTheDocumentAndCountsCharacters) {
    load({"a" + kE + "b", "cd"});
    mark(1, 1, 0, 1);
    clipCopy();
    EXPECT_EQ(gClip, kE + "b\nc");
    EXPECT_EQ(ScratchDir::read(clipFile), kE + "b\nc");
    EXPECT_EQ(gMessage, "Copied 4 chars to clipboard");
    EXPECT_EQ(gLines, (Lines{"a" + kE + "b", "cd"}));
    EXPECT_EQ(gBBRow, 1);

    // The stream text between the marks, also in column mode.
    gColumnMode = true;
    clipCopy();
    EXPECT_EQ(gClip, kE + "b\nc");

    useNoClipboard();
    gClip.clear();
    clipCopy();
    EXPECT_EQ(gClip, kE + "b\nc");
    EXPECT_EQ(gMessage, "Copied 4" + kInternal);
}

TEST_F(Clipboard, CutRemovesWhatItStores) {
    load({"abcd", "efgh"}, 1, 3);
    mark(0, 2, 1, 1);
    clipCut();
    EXPECT_EQ(ScratchDir::read(clipFile), "cd\ne");
    EXPECT_EQ(gLines, Lines{"abfgh"});
    EXPECT_EQ(gHard, Flags{true});  // the joined line ends where the hard second line did
    EXPECT_EQ(gCol, 2);
    EXPECT_EQ(gBBRow, -1);
    EXPECT_EQ(gMessage, "Cut 4 chars to clipboard");

    // In column mode the rectangle leaves the document, so the rectangle is what is stored.
    load({"abcd", "efgh", "ij"});
    gColumnMode = true;
    mark(2, 1, 0, 3);  // character columns 1 and 2, measured in each mark's line
    useNoClipboard();
    clipCut();
    EXPECT_EQ(gClip, "bc\nfg\nj ");
    EXPECT_EQ(gLines, (Lines{"ad", "eh", "i"}));
    EXPECT_EQ(gMessage, "Cut 8" + kInternal);
    EXPECT_EQ(gBBRow, -1);
}

TEST_F(Clipboard, CopyAndCutNeedAMarkedBlock) {
    load({"abc"});
    for (auto [br, er] : {std::pair<i64, i64>{-1, 0}, {0, 3}}) {
        mark(br, 0, er, 2);
        clipCopy();
        EXPECT_EQ(gMessage, "No block marked (^KB begin, ^KK end)");
        clipCut();
        EXPECT_EQ(gMessage, "No block marked (^KB begin, ^KK end)");
        EXPECT_EQ(gLines, Lines{"abc"});
        EXPECT_EQ(gClip, "");
    }
}

TEST_F(Clipboard, PasteReadsTheSystemClipboardElseTheInternalCopy) {
    load({"abcd"}, 0, 2);
    dir.write("clip", "X\r\nY\rZ" + kE);
    clipPaste();
    EXPECT_EQ(gLines, (Lines{"abX", "Y", "Z" + kE + "cd"}));
    EXPECT_EQ(gRow, 2);
    EXPECT_EQ(gCol, 3);
    EXPECT_EQ(gMessage, "Pasted 6 chars");

    // An empty system clipboard is empty, whatever the internal copy holds.
    gClip = "internal";
    dir.write("clip", "");
    clipPaste();
    EXPECT_EQ(gMessage, "Clipboard is empty");

    useNoClipboard();
    load({"ab"}, 0, 1);
    clipPaste();
    EXPECT_EQ(gLines, Lines{"ainternalb"});

    gClip.clear();
    clipPaste();
    EXPECT_EQ(gMessage, "Clipboard is empty");
}

// Every line is loaded with a hard return: the line ends the paste brings are soft, the ones it
// leaves keep their flags.
TEST_F(Clipboard, PasteStringSplitsLinesAndKeepsTheFlagsOfLineEndsItLeaves) {
    struct Case {
        const char* what;
        Lines lines;
        i64 row, col;
        std::string text;
        bool overtype;
        Lines want;
        Flags wantHard;
        i64 wantRow, wantCol;
        const char* message;
    } const cases[] = {
        // clang-format off
        {"CR LF into the middle", {"abcd", "z"}, 0, 2, "X\r\nY", false,
         {"abX", "Ycd", "z"}, {false, true, true}, 1, 1, "Pasted 3 chars"},
        {"lone CRs and a trailing break", {"ab"}, 0, 1, "1\r2\r", false,
         {"a1", "2", "b"}, {false, false, true}, 2, 0, "Pasted 4 chars"},
        {"overtype still inserts", {"abc"}, 0, 1, kE, true,
         {"a" + kE + "bc"}, {true}, 0, 3, "Pasted 1 chars"},
        {"cursor past the line end", {"ab", "c"}, 0, 9, "!", false,
         {"ab!", "c"}, {true, true}, 0, 3, "Pasted 1 chars"},
        {"cursor off the document", {"ab", "c"}, 7, 0, "!", false,
         {"ab", "c!"}, {true, true}, 1, 2, "Pasted 1 chars"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.lines, c.row, c.col);
        gInsert = !c.overtype;
        pasteString(c.text);
        EXPECT_EQ(gLines, c.want);
        EXPECT_EQ(gHard, c.wantHard);
        EXPECT_EQ(gRow, c.wantRow);
        EXPECT_EQ(gCol, c.wantCol);
        EXPECT_EQ(gMessage, c.message);
        EXPECT_TRUE(gModified);
        reconcileUndo();
        doUndo();
        EXPECT_EQ(gLines, c.lines);
    }
    load({"ab"});
    gModified = false;
    pasteString("");
    EXPECT_EQ(gMessage, "Nothing to paste");
    EXPECT_FALSE(gModified);
}

}  // namespace
