#include "screen/text_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_support.h"

namespace {

const Style kBase = makeStyle("#dbe6ff", "#0f2350");
const Style kCur = makeStyle("#0f2350", "#8ad0ff", true);
const Style kBlk = makeStyle("#ffffff", "#2f5bb0");
const Style kTag = makeStyle("#10204a", "#e0af68", true);

Style dotStyle() {
    Style st = makeStyle("#6b7bb5", "#0f2350");
    st.italic = true;
    return st;
}

// One letter per cell: '.' ordinary text, 'C' cursor, 'K' block, 'T' tag letter, 'D' dot line;
// ordinary text with one attribute 'b', 'i', 'u', 's'; with several '+'.
std::string codes(const StyledRow& row) {
    std::string out;
    for (const auto& [ch, st] : cellsOf(row)) {
        if (st == kCur) {
            out += 'C';
        } else if (st == kBlk) {
            out += 'K';
        } else if (st == kTag) {
            out += 'T';
        } else if (st == dotStyle()) {
            out += 'D';
        } else {
            Style plain = st;
            plain.bold = plain.italic = plain.underline = plain.strike = false;
            if (plain != kBase) {
                out += '?';
                continue;
            }
            int flags = st.bold + st.italic + st.underline + st.strike;
            if (flags == 0)
                out += '.';
            else if (flags > 1)
                out += '+';
            else
                out += st.bold ? 'b' : st.italic ? 'i' : st.underline ? 'u' : 's';
        }
    }
    return out;
}

class TextRuns : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }

    // A document with the cursor parked on a line no case renders.
    static void doc(std::vector<std::string> lines) {
        gLines = std::move(lines);
        gLines.push_back("cursor parks here");
        gRow = static_cast<i64>(gLines.size()) - 1;
        gCol = 0;
    }

    // A one-line document with the cursor on it at byte `col`, everything else as at start.
    static void cursorOnLine(const std::string& line, i64 col) {
        resetGlobals();
        gLines = {line};
        gRow = 0;
        gCol = col;
    }

    static StyledRow row(i64 rowIdx, i64 count) {
        return renderTextRange(rowIdx, 0, count, kBase, kCur, kBlk);
    }
};

TEST_F(TextRuns, PrintControlsBecomeAttributesOrTagLetters) {
    struct Case {
        const char* what;
        std::string line;
        bool tags;
        i64 count;
        std::string text, codes;
    };
    const Case cases[] = {
        {"bold, tags hidden",
         "a\x02"
         "bold\x02 c",
         false, 7, "abold c", ".bbbb.."},
        {"bold, tags shown",
         "a\x02"
         "bold\x02 c",
         true, 9, "aBboldB c", ".TbbbbT.."},
        {"bold opened, double closed", "\x02xy\x04z", false, 3, "xyz", "bb."},
        {"double and bold share a flag", "\x04xy\x02z", true, 5, "DxyBz", "TbbT."},
        {"italic", "\x19it\x19.", false, 3, "it.", "ii."},
        {"underline", "\x13u", false, 1, "u", "u"},
        {"strike", "\x18s", false, 1, "s", "s"},
        {"nested", "\x02\x19x\x19y", false, 2, "xy", "+b"},
        {"super and subscript change nothing", "\x14x\x16y", true, 4, "TxVy", "T.T."},
        {"super and subscript hidden", "\x14x\x16y", false, 2, "xy", ".."},
        {"run open at line end fills", "\x02x", false, 3, "x  ", "bbb"},
        {"other control bytes are text", "\x01\x1bz", false, 3, "\x01\x1bz", "..."},
        {"dot line: no toggling, bytes drawn", ".pa\x02x", true, 6, ".pa\x02x ", "DDDDDD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        doc({c.line});
        gShowTags = c.tags;
        StyledRow r = row(0, c.count);
        EXPECT_EQ(textOf(r), c.text);
        EXPECT_EQ(codes(r), c.codes);
        EXPECT_EQ(r.cellCount(), c.count);
    }
}

TEST_F(TextRuns, AttributesStartOffOnEveryLine) {
    doc({"\x02open", "next"});
    EXPECT_EQ(codes(row(1, 4)), "....");

    const std::string line =
        "\x02"
        "a\x19"
        "b\x02"
        "c\x13\x18";
    struct Case {
        i64 pos;
        LineAttrs want;
    };
    const Case cases[] = {
        {0, {}},
        {1, {true, false, false, false}},
        {3, {true, true, false, false}},
        {5, {false, true, false, false}},
        {99, {false, true, true, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(attrsAt(line, c.pos), c.want) << c.pos;
}

TEST_F(TextRuns, ScrolledRowKeepsARunOpenedLeftOfTheView) {
    doc(
        {"\x02"
         "abc\x02"
         "de"});
    gLeft = 2;
    StyledRow r = row(0, 4);
    EXPECT_EQ(textOf(r), "bcde");
    EXPECT_EQ(codes(r), "bb..");
    // fromCell skips characters after the scroll position, controls included.
    r = renderTextRange(0, 3, 3, kBase, kCur, kBlk);
    EXPECT_EQ(textOf(r), "de ");
    EXPECT_EQ(codes(r), "...");
}

TEST_F(TextRuns, ScrollInsideAMultiByteCharacterStartsAtThatCharacter) {
    doc(
        {"a\xC3\xA9"
         "b"});
    gLeft = 2;
    EXPECT_EQ(textOf(row(0, 3)),
              "\xC3\xA9"
              "b ");
    gLeft = 40;
    EXPECT_EQ(textOf(row(0, 2)), "  ");
}

TEST_F(TextRuns, CursorCell) {
    struct Case {
        const char* what;
        std::string line;
        i64 col;
        bool tags;
        i64 count;
        std::string text, codes;
    };
    const Case cases[] = {
        {"on a letter inside a bold run",
         "\x02"
         "ab",
         2, false, 3, "ab ", "bCb"},
        {"at the line end: first fill cell", "ab", 2, false, 4, "ab  ", "..C."},
        {"on an empty line", "", 0, false, 3, "   ", "C.."},
        {"on a hidden control",
         "a\x02"
         "b",
         1, false, 3, "ab ", ".bb"},
        {"on a shown control",
         "a\x02"
         "b",
         1, true, 3, "aBb", ".Tb"},
        {"on a dot line", ".x", 1, false, 3, ".x ", "DCD"},
        {"on a multi-byte character", "\xC3\xA9z", 0, false, 2, "\xC3\xA9z", "C."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cursorOnLine(c.line, c.col);
        gShowTags = c.tags;
        StyledRow r = row(0, c.count);
        EXPECT_EQ(textOf(r), c.text);
        EXPECT_EQ(codes(r), c.codes);
    }
}

// Rows of every script on the terminal: the row is placed as the screen places it, and the
// cursor cell covers the whole cluster the cursor's byte stands in.
TEST_F(TextRuns, MixedScriptRowsOnTheTerminal) {
    struct Case {
        const char* what;
        std::string line;
        i64 col;                         // the cursor's byte offset
        std::vector<std::string> cells;  // the first cells of the placed row
        int cursorCell;                  // the cell drawn in the cursor style
    };
    const Case cases[] = {
        {"CJK", "中文字 CJK", 3, {"中", "", "文", "", "字", "", " ", "C"}, 2},
        {"CJK, cursor after it", "中文字 CJK", 10, {"中", "", "文", "", "字", "", " ", "C"}, 7},
        {"Hangul", "한국어", 6, {"한", "", "국", "", "어", ""}, 4},
        {"emoji with VS16", "❤️ ok", 0, {"❤️", "", " ", "o"}, 0},
        {"cursor on the selector", "❤️ ok", 3, {"❤️", "", " ", "o"}, 0},
        {"ZWJ family", "x👨‍👩‍👧y", 5, {"x", "👨‍👩‍👧", "", "y"}, 1},
        {"Thai mark", "สวัสดี", 6, {"ส", "วั", "ส", "ดี"}, 1},
        {"Hebrew with points", "שָׁלוֹם", 0, {"שָׁ", "ל", "וֹ", "ם"}, 0},
        {"decomposed accent, cursor on the mark",
         "e\u0301te\u0301",
         1,
         {"e\u0301", "t", "e\u0301", " "},
         0},
        {"decomposed accent, cursor on the letter",
         "e\u0301te\u0301",
         4,
         {"e\u0301", "t", "e\u0301", " "},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cursorOnLine(c.line, c.col);
        const int width = 12;
        Canvas canvas(width, 1);
        placeRow(canvas, 0, 0, width, row(0, width));
        std::vector<std::string> cells;
        int cursor = -1;
        for (int x = 0; x < width; ++x) {
            if (x < static_cast<int>(c.cells.size())) cells.emplace_back(canvas.at(x, 0).text());
            if (canvas.at(x, 0).width > 0 && canvas.at(x, 0).style() == kCur) {
                EXPECT_EQ(cursor, -1) << "a second cursor cell at " << x;
                cursor = x;
            }
        }
        EXPECT_EQ(cells, c.cells);
        EXPECT_EQ(cursor, c.cursorCell);
    }
}

// A terminal cell of a text row maps back to the character drawn there.
TEST_F(TextRuns, CellsMapBackToTheCharacterDrawnThere) {
    struct Case {
        const char* what;
        std::string line;
        bool tags;
        std::vector<i64> bytes;  // per cell from the first
    };
    const Case cases[] = {
        {"wide characters: both cells", "中文x", false, {0, 0, 3, 3, 6, 7, 8}},
        {"a mark joined to its letter", "e\u0301x", false, {0, 3, 4, 5}},
        {"hidden control takes no cell",
         "a\x02"
         "b",
         false,
         {0, 2, 3}},
        {"shown control is its tag letter",
         "a\x02"
         "b",
         true,
         {0, 1, 2, 3}},
        {"emoji with VS16", "❤️y", false, {0, 0, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        doc({c.line});
        gShowTags = c.tags;
        for (size_t cell = 0; cell < c.bytes.size(); ++cell)
            EXPECT_EQ(textByteAtCell(3, static_cast<i64>(cell)), c.bytes[cell]) << cell;
    }
    gWrapMode = "soft";
    EXPECT_EQ(textByteAtCell(3, 2), 6);   // a row of each line
    EXPECT_EQ(textByteAtCell(5, 0), -1);  // below the last visual row
}

TEST_F(TextRuns, RowsOutsideTheDocumentAndZeroWidth) {
    doc({"text"});
    EXPECT_EQ(textOf(row(7, 3)), "   ");
    EXPECT_EQ(codes(row(-1, 3)), "...");
    EXPECT_TRUE(row(0, 0).runs.empty());
    EXPECT_EQ(textOf(renderTextRow(0, 6, kBase, kCur, kBlk)), "text  ");
}

TEST_F(TextRuns, BlockCellsCoverTextAndFill) {
    doc({"abc", "de", "fghij"});
    gBBRow = 0;
    gBBCol = 1;
    gBERow = 1;
    gBECol = 1;
    EXPECT_EQ(codes(row(0, 5)), ".KKKK");  // the line end lies inside the stream block
    EXPECT_EQ(codes(row(1, 3)), "K..");
    gBlockShow = false;
    EXPECT_EQ(codes(row(0, 5)), ".....");

    gBlockShow = true;
    gColumnMode = true;
    gBERow = 2;
    gBECol = 4;                            // columns 1 to 3
    EXPECT_EQ(codes(row(1, 5)), ".KKK.");  // fill positions of a short line are in it
    EXPECT_EQ(codes(row(2, 5)), ".KKK.");

    // A block cell ignores the attributes in force; a dot line keeps its block cells.
    gLines[2] =
        "\x19"
        "fghij";
    EXPECT_EQ(codes(row(2, 5)), "KKKii");
    gLines[2] = ".fghi";
    EXPECT_EQ(codes(row(2, 5)), "DKKKD");
}

TEST_F(TextRuns, SegmentsShowTheCursorOnlyWhereItsPositionBelongs) {
    gLines = {"\x02hello world"};  // segments [0, 7) and [7, 12)
    gRow = 0;
    auto seg = [](i64 start, i64 end, i64 fromCell, i64 count) {
        return renderSegment(0, start, end, fromCell, count, kBase, kCur, kBlk);
    };

    gCol = 7;  // the end of the first segment
    EXPECT_EQ(textOf(seg(0, 7, 0, 8)), "hello   ");
    EXPECT_EQ(codes(seg(0, 7, 0, 8)), "bbbbbbbb");
    EXPECT_EQ(textOf(seg(7, 12, 0, 6)), "world ");
    EXPECT_EQ(codes(seg(7, 12, 0, 6)), "Cbbbbb");  // the bold run carries into the segment

    gCol = 12;  // the end of the line: the last segment shows it
    EXPECT_EQ(codes(seg(7, 12, 0, 6)), "bbbbbC");
    EXPECT_EQ(textOf(seg(7, 12, 2, 4)), "rld ");

    // Text after the segment end is not shown, and a control there is not taken as one.
    gLines = {
        "ab\x02"
        "cd"};
    gCol = 0;
    gShowTags = true;
    EXPECT_EQ(textOf(seg(0, 2, 0, 4)), "ab  ");
    EXPECT_EQ(codes(seg(0, 2, 0, 4)), "C...");
}

TEST_F(TextRuns, BackgroundRangeFollowsTheWrapMode) {
    gLines = {"first", "second line here"};
    gRow = 1;
    gCol = 0;
    gTop = 1;
    EXPECT_EQ(textOf(renderBgRange(3, 2, 3, kBase, kCur, kBlk)), "con");
    EXPECT_EQ(textOf(renderBgRange(4, 0, 3, kBase, kCur, kBlk)), "   ");

    gWrapMode = "soft";
    gRightMargin = 9;  // visual rows "first", "second " and "line here"
    gTopVis = 1;
    EXPECT_EQ(textOf(renderBgRange(4, 1, 4, kBase, kCur, kBlk)), "ine ");
    StyledRow below = renderBgRange(5, 0, 4, kBase, kCur, kBlk);
    EXPECT_EQ(textOf(below), "    ");
    EXPECT_EQ(codes(below), "....");
    gCol = 0;
    EXPECT_EQ(codes(renderBgRange(3, 0, 2, kBase, kCur, kBlk)), "C.");
    EXPECT_TRUE(renderBgRange(9, 0, 0, kBase, kCur, kBlk).runs.empty());
}

}  // namespace
