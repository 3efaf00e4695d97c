// Placing styled text on a canvas: each grapheme cluster takes the cells a terminal gives it,
// rows are cut at their area's edge and filled to it, and runs with a column keep boxes square.
#include "platform/styled.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const Style kText = makeStyle("#dbe6ff", "#0f2350");
const Style kBox = makeStyle("#cfe0ff", "#14336e");

// The cells of row 0: a cluster's text, "" for the right half of a wide one.
std::vector<std::string> cellTexts(const Canvas& c, int y = 0) {
    std::vector<std::string> out;
    for (int x = 0; x < c.width; ++x) out.emplace_back(c.at(x, y).text());
    return out;
}

TEST(Placement, ClustersTakeTheCellsATerminalGivesThem) {
    const struct {
        const char* what;
        std::string text;
        int width;
        std::vector<std::string> cells;
    } cases[] = {
        {"CJK", "中文字 CJK", 10, {"中", "", "文", "", "字", "", " ", "C", "J", "K"}},
        {"Hangul", "한국어", 6, {"한", "", "국", "", "어", ""}},
        {"emoji, wide by default", "👍x", 3, {"👍", "", "x"}},
        {"emoji with VS16", "❤️x", 3, {"❤️", "", "x"}},
        {"emoji without VS16", "❤x", 2, {"❤", "x"}},
        {"skin tone modifier", "👍🏽x", 3, {"👍🏽", "", "x"}},
        {"ZWJ family", "👨‍👩‍👧x", 3, {"👨‍👩‍👧", "", "x"}},
        {"flag", "🇫🇷x", 3, {"🇫🇷", "", "x"}},
        {"Thai", "สวัสดี", 4, {"ส", "วั", "ส", "ดี"}},
        // A spacing vowel sign gets a cell of its own, as terminals give it, and a vowel sign
        // without width stays with its letter.
        {"Devanagari", "दुनिया", 5, {"दु", "न", "ि", "य", "ा"}},
        {"Bengali", "বাংলা", 5, {"ব", "া", "ং", "ল", "া"}},
        {"Tamil", "கொடி", 4, {"க", "ொ", "ட", "ி"}},
        {"Thai sara am", "ทำ", 2, {"ท", "ำ"}},
        {"Hangul jamo", "\u1100\u1161\u11A8x", 3, {"\u1100\u1161\u11A8", "", "x"}},
        {"Hebrew with points", "שָׁלוֹם", 4, {"שָׁ", "ל", "וֹ", "ם"}},
        {"decomposed accents", "e\u0301te\u0301", 3, {"e\u0301", "t", "e\u0301"}},
        {"mark with nothing to join", "\u0301a", 2, {"\u25CC", "a"}},
        {"zero-width space alone", "a\u200Bb", 3, {"a", "\u25CC", "b"}},
        {"control and invalid bytes", "\x1b\xff", 2, {"\u241B", "\uFFFD"}},
        {"wide character at the right edge", "abcd中", 5, {"a", "b", "c", "d", " "}},
        {"wide character that fits the edge", "abc中", 5, {"a", "b", "c", "中", ""}},
        {"short row filled", "ab", 4, {"a", "b", " ", " "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(c.width, 1);
        StyledRow row;
        row.add(c.text, kText);
        placeRow(canvas, 0, 0, c.width, row);
        EXPECT_EQ(cellTexts(canvas), c.cells);
        for (int x = 0; x < c.width; ++x) EXPECT_EQ(canvas.at(x, 0).style(), kText) << x;
    }
    // Devanagari: every mark joins the letter before it, whatever the conjunct rules of the
    // library's Unicode version.
    Canvas canvas(6, 1);
    StyledRow row;
    row.add("नमस्ते", kText);
    placeRow(canvas, 0, 0, 6, row);
    std::string joined;
    for (const std::string& t : cellTexts(canvas)) {
        joined += t;
        if (t.empty() || t == " ") continue;
        EXPECT_EQ(clusterShape(t.substr(0, 3)).width, 1) << "a cell starts with a mark: " << t;
    }
    EXPECT_EQ(joined.substr(0, std::string("नमस्ते").size()), "नमस्ते");
}

TEST(Placement, WidthAndExactnessOfClusters) {
    const struct {
        std::string cluster;
        int width;
        bool exact;
    } cases[] = {
        {"a", 1, true},        {"中", 2, true},
        {"한", 2, true},       {"é", 1, false},
        {"e\u0301", 1, false}, {"❤️", 2, false},
        {"👍", 2, false},       {"👨‍👩‍👧", 2, false},
        {"\u3030", 2, false},  // wavy dash: an emoji
        {"\u0301", 0, false},  {"\x1b", 0, false},
    };
    for (const auto& c : cases) {
        const ClusterShape shape = clusterShape(c.cluster);
        EXPECT_EQ(shape.width, c.width) << c.cluster;
        EXPECT_EQ(shape.exact, c.exact) << c.cluster;
    }
    EXPECT_EQ(textCellWidth("中文 ab"), 7);
    EXPECT_EQ(textCellWidth("e\u0301\u0301x"), 2);
}

TEST(Placement, ClusterSplitAcrossRunsIsDrawnWhole) {
    // The cursor run ends with a letter and the next run starts with its mark.
    Canvas canvas(4, 1);
    StyledRow row;
    row.add("ae", kBox);
    row.add("\u0301z", kText);
    placeRow(canvas, 0, 0, 4, row);
    EXPECT_EQ(cellTexts(canvas), (std::vector<std::string>{"a", "e\u0301", "z", " "}));
    EXPECT_EQ(canvas.at(1, 0).style(), kBox);  // the style of its first character
    EXPECT_EQ(canvas.at(2, 0).style(), kText);
}

TEST(Placement, RunsWithAColumnKeepBoxesSquare) {
    // Text of wide characters left of a box: the box still starts at cell 4 and the text after
    // it at cell 7; a wide character cut at the box's edge leaves a blank.
    const struct {
        std::string left;
        std::vector<std::string> cells;
    } cases[] = {
        {"abcd", {"a", "b", "c", "d", "[", "-", "]", "x", " "}},
        {"中文", {"中", "", "文", "", "[", "-", "]", "x", " "}},
        {"a中文", {"a", "中", "", " ", "[", "-", "]", "x", " "}},
        {"ab", {"a", "b", " ", " ", "[", "-", "]", "x", " "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        Canvas canvas(9, 1);
        StyledRow row;
        row.add(c.left, kText);
        row.addAt(4, "[-]", kBox);
        row.addAt(7, "x", kText);
        placeRow(canvas, 0, 0, 9, row);
        EXPECT_EQ(cellTexts(canvas), c.cells);
        EXPECT_EQ(canvas.at(4, 0).style(), kBox);
        EXPECT_EQ(canvas.at(3, 0).style(), kText);
    }
}

TEST(Placement, OverwritingHalfAWideCharacterLeavesNoHalf) {
    Canvas canvas(6, 1);
    placeText(canvas, 0, 0, 6, "中文字", kText);
    placeText(canvas, 1, 0, 3, "ab", kBox);  // over the right half of 中 and the left of 文
    EXPECT_EQ(cellTexts(canvas), (std::vector<std::string>{" ", "a", "b", " ", "字", ""}));
}

}  // namespace
