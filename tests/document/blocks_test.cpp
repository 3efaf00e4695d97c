#include "document/blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Blocks : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }

    static void mark(i64 br, i64 bc, i64 er, i64 ec) {
        gBBRow = br;
        gBBCol = bc;
        gBERow = er;
        gBECol = ec;
    }

    // One character per probed byte offset of line r: 'K' inside the block, '.' outside.
    static std::string inside(i64 r, i64 upTo) {
        std::string s;
        for (i64 c = 0; c < upTo; ++c) s += isInBlock(r, c) ? 'K' : '.';
        return s;
    }
};

TEST_F(Blocks, BlockSetNeedsBothMarks) {
    EXPECT_FALSE(blockSet());
    gBBRow = 0;
    EXPECT_FALSE(blockSet());
    gBERow = 0;
    EXPECT_TRUE(blockSet());
    gBBRow = -1;
    EXPECT_FALSE(blockSet());
}

TEST_F(Blocks, StreamBlockRunsFromStartToBeforeEnd) {
    gLines = {"abcd", "ef", "ghij"};
    struct Case {
        const char* what;
        i64 br, bc, er, ec;
        std::string row0, row1, row2;
    };
    const Case cases[] = {
        {"across lines", 0, 2, 2, 1, "..KKKK", "KKKKKK", "K....."},
        {"reversed marks", 2, 1, 0, 2, "..KKKK", "KKKKKK", "K....."},
        {"reversed on one line", 1, 2, 1, 0, "......", "KK....", "......"},
        {"equal marks are empty", 1, 1, 1, 1, "......", "......", "......"},
        {"mark columns used as they are", 1, 4, 2, 0, "......", "....KK", "......"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mark(c.br, c.bc, c.er, c.ec);
        EXPECT_EQ(inside(0, 6), c.row0);
        EXPECT_EQ(inside(1, 6), c.row1);
        EXPECT_EQ(inside(2, 6), c.row2);
    }
}

TEST_F(Blocks, HiddenUnsetOrStaleBlockHighlightsNothing) {
    gLines = {"abcd", "ef"};
    mark(0, 0, 1, 2);
    gBlockShow = false;
    EXPECT_EQ(inside(0, 4), "....");

    gBlockShow = true;
    mark(0, 0, -1, 2);
    EXPECT_EQ(inside(0, 4), "....");

    // The end mark's line was deleted after marking.
    mark(0, 0, 2, 0);
    EXPECT_EQ(inside(0, 4), "....");
    gColumnMode = true;
    EXPECT_EQ(inside(0, 4), "....");
}

TEST_F(Blocks, ColumnBlockUsesCharacterColumnsOfEachLine) {
    // Line 0 holds a two-byte character, so byte 3 there is character column 2.
    gLines = {
        "\xC3\xA9"
        "bcde",
        "xyzw", "p", "qrst"};
    gColumnMode = true;
    mark(0, 3, 3, 4);  // columns 2 to 3
    EXPECT_EQ(inside(0, 7), "...KK..");
    EXPECT_EQ(inside(1, 6), "..KK..");
    EXPECT_EQ(inside(2, 6), "..KK..");  // fill positions past a short line
    EXPECT_EQ(inside(3, 6), "..KK..");

    mark(3, 4, 1, 2);  // reversed marks: same rectangle without line 0
    EXPECT_EQ(inside(0, 7), ".......");
    EXPECT_EQ(inside(1, 6), "..KK..");
    EXPECT_EQ(inside(4, 6), "......");
}

// "ééééé" with the two first é marked, then "x" typed before them: the end mark now falls inside
// the second é. It counts from that character's start, so the highlight, the block text and a
// copy all hold "x" and one whole é.
TEST_F(Blocks, MarkInsideACharacterCountsFromItsStart) {
    const std::string e = "\xC3\xA9";
    gLines = {"x" + e + e + e + e + e, "abc"};
    gHard = {true, true};
    mark(0, 0, 0, 4);
    EXPECT_EQ(inside(0, 6), "KKK...");
    EXPECT_EQ(blockText(), "x" + e);
    blockCopyTo(1, 3);
    EXPECT_EQ(gLines[1], "abcx" + e);

    // A rectangle takes the same character columns as the highlight.
    gLines = {"x" + e + e + e + e + e, "abcdef"};
    gColumnMode = true;
    mark(0, 4, 1, 0);
    EXPECT_EQ(inside(1, 6), "KK....");
    EXPECT_EQ(columnText(), (std::vector<std::string>{"x" + e, "ab"}));
}

}  // namespace
