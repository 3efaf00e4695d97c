// Soft-wrap rows: where a line breaks, the row measures, the cursor's row, and the table of the
// whole document as it follows changes (compared with rows built from scratch after each one).
#include "document/vis_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/buffer.h"
#include "support/document_support.h"

namespace {

using Lines = std::vector<std::string>;
using Segs = std::vector<ByteOffset>;

const std::string kE = "\xC3\xA9";        // é, two bytes, one cell
const std::string kHan = "\xE6\x97\xA5";  // 日, three bytes, two cells

class VisRows : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        gWrapMode = "soft";
    }
};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_F(VisRows, LinesBreakAfterTheLastSpaceWithinTheWidth) {
    struct Case {
        const char* what;
        std::string line;
        Segs paper;   // wrapSegments: every character one column
        Segs screen;  // screenSegments: a wide character two
    } cases[] = {
        {"two words fill a row, the space stays on it", "aaaa bbbb cccc", {0, 10}, {0, 10}},
        {"a word longer than the width is cut", "abcdefghijkl", {0, 10}, {0, 10}},
        {"the next row never starts with a space", "abcdefghij bbb", {0, 11}, {0, 11}},
        {"an empty line is one row", "", {0}, {0}},
        {"a line of exactly the width", "abcdefghij", {0}, {0}},
        {"trailing spaces stay on the last row", "aaaa bbbb" + std::string(30, ' '), {0}, {0}},
        {"several rows", "one two three four five six", {0, 8, 19}, {0, 8, 19}},
        {"a print control counts one column",
         "\x02"
         "aaaa bbbb cc",
         {0, 11},
         {0, 11}},
        {"accents count one column", repeat(kE, 12), {0, 20}, {0, 20}},
        {"wide characters take two columns on screen", repeat(kHan, 8), {0}, {0, 15}},
        {"a closing mark that may not start a row takes the ideograph before it along",
         repeat(kHan, 5) + "\u3002" + kHan,
         {0},
         {0, 12}},
        {"a mark is never cut from its letter on screen",
         repeat("e\u0301", 11),
         {0, 15, 30},
         {0, 30}},
        {"Latin after ideographs breaks at its space", kHan + kHan + "abc defgh", {0, 10}, {0, 10}},
        {"a wide character wider than the row stands alone",
         kHan + kHan + "a",
         {0},
         {0}},  // width 10: fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wrapSegments(c.line, 10), c.paper);
        EXPECT_EQ(screenSegments(c.line, 10), c.screen);
    }
    EXPECT_EQ(screenSegments(kHan + kHan + "a", 1), (Segs{0, 3, 6}));
    // Thai on screen breaks between its words (ภาษา ไทย เป็น | ภาษา ที่ | สวยงาม), which only a
    // word list knows.
    EXPECT_EQ(screenSegments("ภาษาไทยเป็นภาษาที่สวยงาม", 10), (Segs{0, 33, 54}));
    EXPECT_EQ(wrapSegments("ab cd", 0), (Segs{0, 1, 3, 4}));  // a width below 1 counts as 1
}

TEST_F(VisRows, ColumnsWithinARowAndBack) {
    const std::string line = "a" + kE + "bc";  // bytes 0, 1-2, 3, 4
    EXPECT_EQ(colWithin(line, 0, 3), 2);
    EXPECT_EQ(colWithin(line, 1, 5), 3);
    EXPECT_EQ(colWithin(line, 0, 99), 4);  // stops at the line's end
    EXPECT_EQ(byteAtCol(line, 0, 5, 2), 3);
    EXPECT_EQ(byteAtCol(line, 1, 4, 9), 4);  // not past the row's end
    EXPECT_EQ(segIndexOf({0, 10, 20}, 10), 1);
    EXPECT_EQ(segIndexOf({0, 10, 20}, 9), 0);
    EXPECT_EQ(segIndexOf({0, 10, 20}, 25), 2);
}

TEST_F(VisRows, WrapWidthIsTheRightMarginWhenItFits) {
    struct Case {
        i64 rightMargin, w, want;
    } cases[] = {{65, 78, 65}, {0, 78, 77}, {78, 78, 77}, {200, 78, 77}, {5, 1, 1}, {0, 1, 1}};
    for (const Case& c : cases) {
        gRightMargin = c.rightMargin;
        gW = c.w;
        EXPECT_EQ(wrapWidth(), c.want) << c.rightMargin << " in " << c.w;
    }
}

// Rows 0-1 "aaaa bbbb " "cccc", row 2 the empty line, rows 3-4 "dddd eeee " "ff".
TEST_F(VisRows, TheCursorBelongsToTheLowerRowAtABoundary) {
    gRightMargin = 10;
    loadDocument({"aaaa bbbb cccc", "", "dddd eeee ff"});
    struct Case {
        i64 row, col, visRow;
    } cases[] = {{0, 0, 0}, {0, 9, 0},  {0, 10, 1}, {0, 14, 1}, {1, 0, 2},
                 {2, 0, 3}, {2, 10, 4}, {2, 12, 4}, {2, 99, 4}};
    for (const Case& c : cases) {
        gRow = c.row;
        gCol = c.col;
        EXPECT_EQ(cursorVisRow(), c.visRow) << c.row << ", " << c.col;
    }
    ASSERT_EQ(visRowCount(), 5);
    const VisRow r = visRowAt(1);
    EXPECT_EQ(r.line, 0);
    EXPECT_EQ(r.start, 10);
    EXPECT_EQ(r.end, 14);
    EXPECT_TRUE(r.last);
    EXPECT_FALSE(visRowAt(3).last);
    EXPECT_EQ(visRowAt(3).end, 10);
    EXPECT_EQ(firstVisRowOf(2), 3);
}

// The rows of the whole document, built from nothing.
std::vector<VisRow> expectedRows(i64 ww) {
    std::vector<VisRow> rows;
    for (i64 i = 0; i < lineCount(); ++i) {
        const std::string_view line = docLine(i);
        const Segs segs = screenSegments(line, ww);
        for (size_t j = 0; j < segs.size(); ++j) {
            const bool last = j + 1 == segs.size();
            rows.push_back({i, segs[j], last ? byteLen(line) : segs[j + 1], last});
        }
    }
    return rows;
}

void expectTableMatches(i64 ww, const std::string& step) {
    const std::vector<VisRow> want = expectedRows(ww);
    ASSERT_EQ(visRowCount(), static_cast<i64>(want.size())) << step;
    i64 lineFirstRow = 0;
    for (size_t v = 0; v < want.size(); ++v) {
        const VisRow got = visRowAt(static_cast<i64>(v));
        ASSERT_TRUE(got.line == want[v].line && got.start == want[v].start &&
                    got.end == want[v].end && got.last == want[v].last)
            << step << ": row " << v;
        if (got.start == 0) {
            ASSERT_EQ(firstVisRowOf(got.line), static_cast<i64>(v)) << step;
            ++lineFirstRow;
        }
    }
    EXPECT_EQ(lineFirstRow, lineCount()) << step;
}

// Random edits of every kind the buffer reports, over a document of several chunks: after each,
// the kept rows are those a fresh build gives. A new width wraps them all again.
TEST_F(VisRows, KeptRowsFollowEveryChange) {
    std::mt19937 rng(14);
    auto pick = [&rng](i64 n) { return static_cast<i64>(rng() % static_cast<uint32_t>(n)); };
    auto words = [&](i64 count) {
        std::string s;
        for (i64 k = 0; k < count; ++k) s += (k ? " " : "") + std::string(1 + pick(9), 'w');
        return s;
    };
    Lines lines;
    for (int i = 0; i < 1000; ++i) lines.push_back(words(pick(4) == 0 ? 40 : pick(6)));
    loadDocument(lines);
    gRightMargin = 20;
    buildVisRows(wrapWidth());
    expectTableMatches(20, "start");
    for (int step = 0; step < 60; ++step) {
        const i64 row = pick(lineCount());
        switch (pick(6)) {
            case 0:
                replaceInLine(row, 0, 0, words(1 + pick(8)) + " ");
                break;
            case 1:
                lineInsertAt(pick(lineCount() + 1), words(pick(30)));
                break;
            case 2:
                if (lineCount() > 1) lineRemoveAt(row);
                break;
            case 3: {
                std::vector<std::string> repl;
                for (i64 k = pick(700); k > 0; --k) repl.push_back(words(pick(12)));
                replaceDocLines(row, pick(400), std::move(repl));
                break;
            }
            case 4:
                replaceInLine(row, 0, byteLen(docLine(row)), "");
                break;
            default:
                lineInsertAt(lineCount(), kHan + words(3));
                break;
        }
        if (lineCount() == 0) lineInsertAt(0, "");
        expectTableMatches(20, "step " + std::to_string(step));
        if (HasFatalFailure()) return;
    }
    gRightMargin = 33;
    expectTableMatches(33, "new width");
}

// Edits inside long lines wrap them again from the edit, not from the start: spaces that move
// breaks back into the row before, runs of spaces, words wider than a row, typing at the line's
// start (every later row moves), a character beyond ASCII coming and going, a line cut below the
// length where edits are followed from where they happen, lines coming and going between edits,
// and the cursor's row after each. In
// Greek, Thai (breaks between words found by a word list, runs of it wider than a row), Han with
// its own punctuation, and marks and emoji that join into one cluster, edits also land inside a
// character's bytes.
TEST_F(VisRows, RowsOfALongLineFollowEditsInsideIt) {
    struct Script {
        const char* name;
        std::vector<std::string> bits;  // the first six build the text, all are typed
    };
    const Script scripts[] = {
        {"ascii",
         {" ", "a", "  ", "word ", "     ", "x y", "averyveryverylongwordthatisnotbrokenbyanyspace",
          ""}},
        {"greek",
         {" ", "\u03bb\u03cc\u03b3\u03bf\u03c2 ", "\u03b1", "  ",
          "\u03ba\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5",
          "\u03c0\u03b1\u03c1\u03b1\u03ba\u03b1\u03bb\u03ce\u03c0\u03b1\u03c1\u03b1\u03ba"
          "\u03b1\u03bb\u03ce",
          "x", ""}},
        {"thai",
         {" ", "\u0e20\u0e32\u0e29\u0e32", "\u0e44\u0e17\u0e22",
          "\u0e2a\u0e27\u0e22\u0e07\u0e32\u0e21 ",
          "\u0e1b\u0e23\u0e30\u0e27\u0e31\u0e15\u0e34\u0e28\u0e32\u0e2a\u0e15\u0e23\u0e4c"
          "\u0e22\u0e32\u0e27\u0e19\u0e32\u0e19",
          "\u0e41\u0e25\u0e30", "a", ""}},
        {"han",
         {kHan, kHan + kHan + "\u3002", " ", "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8",
          "word ", "\u300c" + kHan + "\u300d", "\uff0c", ""}},
        {"han without spaces",
         {kHan, "\u6751\u5b50", "\u3002", "\u306e\u30c6\u30ad\u30b9\u30c8",
          "\u300c\u5e02\u573a\u300d", "\uff0c12", "\u3041", ""}},
        {"clusters",
         {" ", "e\u0301", "\U0001F44D\U0001F3FD ", "ab" + kE, "\u200d", kE + kE + kE + " ",
          "\u0301", ""}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        resetGlobals();
        gWrapMode = "soft";
        std::mt19937 rng(31);
        auto pick = [&rng](i64 n) { return static_cast<i64>(rng() % static_cast<uint32_t>(n)); };
        const auto& bits = script.bits;
        auto text = [&](i64 bytes) {
            std::string s;
            while (byteLen(s) < bytes) s += bits[static_cast<size_t>(pick(6))];
            return s;
        };
        loadDocument({"short", text(6000), "between", text(5000)});
        gRightMargin = 17;
        buildVisRows(wrapWidth());
        i64 row = 1;
        for (int step = 0; step < 200; ++step) {
            if (pick(8) == 0) row = 4 - row;
            const i64 len = byteLen(docLine(row));
            const ByteOffset pos = pick(len + 1);
            const std::string& bit = bits[static_cast<size_t>(pick(static_cast<i64>(bits.size())))];
            switch (pick(16)) {
                case 0:  // the end cut off, the line shorter than its last rows; sometimes short
                    replaceInLine(row, pos, len, "");
                    if (pick(2) == 0) replaceInLine(row, byteLen(docLine(row)), 0, text(3000));
                    break;
                case 1:
                    replaceInLine(row, len, 0, text(pick(3000)));
                    break;
                case 2:  // a character beyond ASCII for one check
                    replaceInLine(row, pos, 0, kE);
                    expectTableMatches(17, "step " + std::to_string(step) + " with " + kE);
                    replaceInLine(row, pos, byteLen(kE), "");
                    break;
                case 3:
                case 4:
                    replaceInLine(row, 0, pick(2), bit);
                    break;
                case 5:  // other lines come and go while the last edit's move is kept
                    lineInsertAt(2, "inserted");
                    expectTableMatches(17, "step " + std::to_string(step) + " inserted");
                    lineRemoveAt(2);
                    break;
                default:
                    replaceInLine(row, pos, pick(4), bit);
                    break;
            }
            if (pick(3) == 0) {
                gRow = row;
                gCol = std::min(pos, byteLen(docLine(row)));
                const Segs segs = screenSegments(docLine(row), wrapWidth());
                ASSERT_EQ(cursorVisRow(), firstVisRowOf(row) + segIndexOf(segs, gCol)) << step;
            }
            expectTableMatches(17, "step " + std::to_string(step));
            if (HasFatalFailure()) return;
        }
    }
}

// Words that fill their rows exactly: an edit moves every row after it, and the line is wrapped
// only some way past the edit. The rows a screen reads around the edit are exact without the rest
// being wrapped; reading further (the row count, a row far below, the next line) wraps the rest.
// Edits come in runs without a read between them, on both sides of the unfinished place, and
// other lines change meanwhile.
TEST_F(VisRows, RowsThatAllMoveAreWrappedOnlyAsFarAsTheyAreRead) {
    gRightMargin = 20;
    loadDocument({"first", repeat("word ", 20000), "last"});
    buildVisRows(wrapWidth());
    std::mt19937 rng(5);
    auto pick = [&rng](i64 n) { return static_cast<i64>(rng() % static_cast<uint32_t>(n)); };
    i64 row = 1;
    ByteOffset pos = 50000;
    int leftUnfinished = 0;
    for (int step = 0; step < 60; ++step) {
        const std::string at = "step " + std::to_string(step);
        switch (pick(6)) {
            case 0:
            case 1:
                replaceInLine(row, pos, 0, "x");
                ++pos;
                break;
            case 2:
                if (pos > 0) replaceInLine(row, --pos, 1, "");
                break;
            case 3:  // a run of edits far apart, nothing read between them
                for (int k = 0; k < 3; ++k)
                    replaceInLine(row, pick(byteLen(docLine(row))), pick(2), pick(2) ? "ab " : "");
                break;
            case 4:  // other lines change: the unfinished line moves down
                if (pick(2) == 0) {
                    lineInsertAt(0, "above");
                    ++row;
                } else {
                    replaceInLine(row + 1, 0, 0, "y");
                }
                expectTableMatches(20, at + " other lines");
                break;
            default:
                pos = pick(byteLen(docLine(row)));
                break;
        }
        pos = std::min(pos, byteLen(docLine(row)));
        const std::vector<VisRow> want = expectedRows(20);
        i64 editRow = 0;
        while (want[static_cast<size_t>(editRow)].line < row) ++editRow;
        editRow += segIndexOf(screenSegments(docLine(row), 20), pos);
        const i64 last = std::min<i64>(editRow + 60, static_cast<i64>(want.size()) - 1);
        for (i64 v = std::max<i64>(editRow - 5, 0); v <= last; ++v) {
            ASSERT_TRUE(isVisRow(v));
            const VisRow got = visRowAt(v);
            const VisRow& w = want[static_cast<size_t>(v)];
            ASSERT_TRUE(got.line == w.line && got.start == w.start && got.end == w.end &&
                        got.last == w.last)
                << at << ": row " << v;
        }
        if (gVisRows.tailLine() >= 0) ++leftUnfinished;
        if (pick(4) == 0) {
            const i64 far = std::min<i64>(editRow + 300 + pick(3000), last + 3000);
            const i64 v = std::min<i64>(far, static_cast<i64>(want.size()) - 1);
            const VisRow got = visRowAt(v);
            const VisRow& w = want[static_cast<size_t>(v)];
            ASSERT_TRUE(got.line == w.line && got.start == w.start && got.end == w.end)
                << at << ": far row " << v;
        }
        if (pick(4) == 0) expectTableMatches(20, at);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(leftUnfinished, 10);
    expectTableMatches(20, "end");
}

TEST_F(VisRows, AChangeToMostOfTheDocumentIsWrappedOnceAtTheNextUse) {
    gRightMargin = 10;
    loadDocument(Lines(1000, "aaaa bbbb cccc"));
    ASSERT_EQ(visRowCount(), 2000);
    std::string text;
    for (int i = 0; i < 1500; ++i) text += "two words here\n";
    setDoc(text);
    EXPECT_FALSE(gVisRows.built());
    EXPECT_EQ(visRowCount(), 3001);  // and the empty last line
    EXPECT_TRUE(gVisRows.built());
}

}  // namespace
