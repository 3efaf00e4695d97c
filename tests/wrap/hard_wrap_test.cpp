// Hard wrap: the width measure, the line builder, ^B reformat and the cut made while typing.
// Every case that changes the document must also undo back to where it started, which fails
// when a line changed without being reported.
#include "wrap/hard_wrap.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "document/buffer.h"
#include "document/undo.h"
#include "platform/text.h"
#include "platform/word_breaks.h"
#include "support/document_support.h"
#include "support/key_support.h"

namespace {

using Lines = std::vector<std::string>;
using Flags = HardFlags;
constexpr bool T = true, F = false;

const std::string kE = "\xC3\xA9";           // é, two bytes
const std::string kHan = "\xE6\x97\xA5";     // 日, three bytes, two terminal cells
const std::string kNbsp = "\xC2\xA0";        // no-break space
const std::string kIdeoSp = "\xE3\x80\x80";  // ideographic space
const std::string kBold = "\x02";
const std::string kUnder = "\x13";

class HardWrapTest : public ::testing::Test {
   protected:
    // The per-case loops below call resetGlobals again, because SetUp runs once per test and not
    // once per table row; margins, justify and wrap settings from one case would otherwise carry
    // into the next.
    void SetUp() override { resetGlobals(); }

    // `hard` holds one flag per line, with true marking a line that ends in a hard return; row and
    // col place the cursor, as a line index and a byte offset into that line.
    static void load(Lines lines, Flags hard, i64 row, i64 col) {
        loadDocument(std::move(lines), std::move(hard), row, col);
    }

    // The change just made must be one undo step back to `before`, and redo must bring it back.
    static void expectUndoRoundTrip(const Lines& before) {
        // The changed state is copied before undo runs, so that redo can be checked against it
        // afterwards.
        const Lines after = gLines;
        reconcileUndo();
        // A single doUndo must bring back all of `before`. If the change were recorded as two
        // steps, the text would come back only half restored and this check would fail.
        doUndo();
        EXPECT_EQ(gLines, before) << "undo did not restore the text";
        doRedo();
        EXPECT_EQ(gLines, after) << "redo did not restore the change";
    }
};

// --- Measure and line test ------------------------------------------------------------------

using HardWrapMeasure = HardWrapTest;

// Widths are counted in terminal cells, not bytes. A tab counts as one cell here, so "a\tb " is 4
// wide. kE+kE+"x" is five bytes but three cells, and one kHan is two cells.
TEST_F(HardWrapMeasure, DispWidthCountsTerminalCellsOtherThanPrintControls) {
    struct Case {
        std::string s;
        i64 width;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\tb ", 4},
        {kE + kE + "x", 3},
        {kHan, 2},
        {"e\u0301", 1},             // a mark takes no cell of its own
        {"\u0928\u093F", 2},        // a spacing vowel sign takes one
        {kBold + "ab" + kBold, 2},
        {"\x02\x04\x13\x14\x16\x18\x19", 0},
        {"\x01\x1b", 2},  // other control bytes are text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(dispWidth(c.s), c.width);
    }
}

// The line at the cursor is treated as text unless it is empty or made only of white space
// (including NBSP and ideographic space), or it has '.' as its first byte. "  .pa" is text because
// the dot is not first, and a lone kBold is text even though it is zero cells wide.
TEST_F(HardWrapMeasure, TextLinesExcludeBlankAndDotLines) {
    struct Case {
        std::string s;
        bool text;
    };
    const Case cases[] = {
        {"", false},    {"   ", false},   {" \t \r", false}, {kNbsp + kIdeoSp, false},
        {".pa", false}, {".", false},     {"a", true},       {"  .pa", true},
        {kBold, true},  {" " + kE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(isTextLine(c.s), c.text);
    }
}

// When justifying a line that is not the last one, buildWrapLine spreads the missing width over
// the gaps, and the leftmost gaps get the extra. For example, a b c with maxW 10 has 3 letters,
// leaving 7 spaces for 2 gaps, which gives 4 then 3. maxW is the width after the margin: "   ab
// cd" is 3 spaces of margin plus 7 cells.
TEST_F(HardWrapMeasure, BuildWrapLineJustifiesAllButTheLastLine) {
    struct Case {
        const char* what;
        i64 leftMargin;
        bool justify;
        Lines words;
        i64 maxW;
        bool isLast;
        std::string want;
    };
    const Case cases[] = {
        {"extra spaces go to the leftmost gaps", 0, T, {"a", "b", "c"}, 10, F, "a    b   c"},
        {"justify off joins ragged", 0, F, {"a", "b", "c"}, 10, F, "a b c"},
        {"last line ragged", 0, T, {"a", "b", "c"}, 10, T, "a b c"},
        {"one word is not spread", 0, T, {"a"}, 10, F, "a"},
        {"margin comes first", 3, T, {"ab", "cd"}, 7, F, "   ab   cd"},
        {"no words gives the margin", 2, T, {}, 10, F, "  "},
        {"too wide still gets one space", 0, T, {"abcd", "efgh"}, 5, F, "abcd efgh"},
        {"print controls do not count",
         0,
         T,
         {kBold + "ab" + kBold, "c"},
         5,
         F,
         kBold + "ab" + kBold + "  c"},
        {"characters not bytes", 0, T, {kE + kE, "c"}, 5, F, kE + kE + "  c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // buildWrapLine reads gLeftMargin and gJustify, which are globals, so each case sets them
        // itself; this loop never resets them.
        gLeftMargin = c.leftMargin;
        gJustify = c.justify;
        EXPECT_EQ(buildWrapLine(c.words, c.maxW, c.isLast), c.want);
    }
}

// The range ps..pe is inclusive. (1,2) replaces b and c, (1,1) replaces only b with three lines,
// and (0,3) replaces all four lines. The document can grow or shrink, and undo must still restore
// it in one step.
TEST_F(HardWrapMeasure, ReplaceLinesTakesAnyNumberOfLinesAndUndoes) {
    struct Case {
        i64 ps, pe;
        Lines newLines;
        Lines want;
    };
    const Case cases[] = {
        {1, 2, {"X"}, {"a", "X", "d"}},
        {1, 1, {"X", "Y", "Z"}, {"a", "X", "Y", "Z", "c", "d"}},
        {0, 3, {"X", "Y"}, {"X", "Y"}},
        {3, 3, {"X"}, {"a", "b", "c", "X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.want));
        resetGlobals();
        load({"a", "b", "c", "d"}, {F, F, F, F}, 0, 0);
        replaceLines(c.ps, c.pe, c.newLines);
        EXPECT_EQ(gLines, c.want);
        // Every case starts from the same four lines, so undo must reach that same starting point
        // whether the line count went up, down or stayed the same.
        expectUndoRoundTrip({"a", "b", "c", "d"});
    }
}

// --- Reformat -------------------------------------------------------------------------------

using HardWrapReformat = HardWrapTest;

// reformatParagraph joins the cursor's paragraph and wraps it again. The paragraph stops at blank,
// white-space or dot lines, and at a line flagged hard. The cursor goes to the paragraph's first
// row, column 0. For example, "one two three four five six" at margin 10 gives "one two" (adding
// "three" would make 13 cells), then "three four", then "five six"; the hard flag moves to the new
// last line.
TEST_F(HardWrapReformat, ReformatsTheParagraphAroundTheCursor) {
    struct Case {
        const char* what;
        Lines lines;
        Flags hard;
        i64 row, col;
        i64 leftMargin, rightMargin;
        bool justify;
        Lines wantLines;
        Flags wantHard;
        i64 wantRow;
    };
    // clang-format off
    const Case cases[] = {
        {"justified first line, long word alone and ragged",
         {"a b c", "abcdefg"}, {F, F}, 0, 0,   0, 10, T,  {"a    b   c", "abcdefg"}, {F, F}, 0},
        {"justify off",
         {"a b c abcdefg"}, {F}, 0, 0,         0, 10, F,  {"a b c", "abcdefg"}, {F, F}, 0},
        {"hard flag stays on the last line, others soft",
         {"one two", "three four five six"}, {F, T}, 1, 3,  0, 10, F,
         {"one two", "three four", "five six"}, {F, F, T}, 0},
        {"indentation removed, every line starts at the margin",
         {"    one two", "  three four five"}, {F, F}, 0, 0,  2, 12, T,
         {"  one    two", "  three four", "  five"}, {F, F, F}, 0},
        {"two paragraphs without a blank line are one",
         {"aa bb", "cc dd"}, {F, T}, 1, 0,     0, 20, F,  {"aa bb cc dd"}, {T}, 0},
        {"a hard return ends the paragraph",
         {"aa   bb", "cc   dd"}, {T, F}, 0, 0, 0, 20, F,  {"aa bb", "cc   dd"}, {T, F}, 0},
        {"blank, white-space and dot lines bound it",
         {".lm 0", "x  y", "z", " \t ", "w  v"}, {F, F, F, F, F}, 2, 0,  0, 20, F,
         {".lm 0", "x y z", " \t ", "w  v"}, {F, F, F, F}, 1},
        {"margins leaving no room give one word per line",
         {"ab cd"}, {T}, 0, 0,                10, 5, T,   {"          ab", "          cd"}, {F, T}, 0},
        {"print controls take no width",
         {kBold + "abcd" + kBold, "efghi"}, {F, F}, 0, 0,  0, 10, T,
         {kBold + "abcd" + kBold + " efghi"}, {F}, 0},
        {"a letter counts one cell, an ideograph two, and ideographs break between them",
         {kE + kE + kE, kHan + kHan}, {F, F}, 0, 0,  0, 6, T,
         {kE + kE + kE + " " + kHan, kHan}, {F, F}, 0},
        {"unicode white space splits words",
         {"a" + kNbsp + "b" + kIdeoSp + "c\td"}, {F}, 0, 0,  0, 20, F,  {"a b c d"}, {F}, 0},
        {"cursor beyond the document and its line",
         {"", "p  q"}, {F, F}, 9, 99,          0, 20, F,  {"", "p q"}, {F, F}, 1},
        // A line starting with "." would be a dot command.
        {"the break moves a word earlier than a full stop",
         {"The price rose by .5 percent in the last quarter of the year."}, {T}, 0, 0,  0, 18, F,
         {"The price rose", "by .5 percent in", "the last quarter", "of the year."},
         {F, F, F, T}, 0},
        {"with no earlier break the word stays with the one before it",
         {"abcdef .5 x"}, {F}, 0, 0,           0, 6, T,   {"abcdef .5", "x"}, {F, F}, 0},
        {"a first word with a full stop keeps a space before it",
         {"  .5 percent"}, {F}, 0, 0,          0, 20, T,  {" .5 percent"}, {F}, 0},
        {"behind a left margin a full stop may start a line",
         {"abcdef .5 x"}, {F}, 0, 0,           2, 8, F,   {"  abcdef", "  .5 x"}, {F, F}, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        // In the "full stop" case, "The price rose by" is 17 cells and fits within 18, but it
        // would leave ".5" to start the next line. So "by" moves down and the line ends at "rose".
        SCOPED_TRACE(c.what);
        resetGlobals();
        gLeftMargin = c.leftMargin;
        gRightMargin = c.rightMargin;
        gJustify = c.justify;
        // If the cursor is past the document's end, as in the case using row 9 and column 99, it
        // is held to the last line. That puts it in the "p  q" paragraph, and the case expects
        // wantRow 1.
        load(c.lines, c.hard, c.row, c.col);
        reformatParagraph();
        EXPECT_EQ(gLines, c.wantLines);
        EXPECT_EQ(gHard, c.wantHard);
        EXPECT_EQ(gRow, c.wantRow);
        // Every case here expects the cursor back at column 0 of wantRow, whatever column it
        // started in.
        EXPECT_EQ(gCol, 0);
        EXPECT_EQ(gMessage, "Paragraph reformatted");
        EXPECT_TRUE(gModified);
        // An undo must give back the case's own input, including its hard flags, even when
        // reformat changed the number of lines.
        expectUndoRoundTrip(c.lines);
    }
}

// Ideographs and kana have no spaces to break at: lines break between them, counting two cells
// each, where the Unicode line-breaking rules allow, and are joined again without a space.
TEST_F(HardWrapReformat, ScriptsWithoutSpacesBreakBetweenTheirCharacters) {
    struct Case {
        const char* what;
        Lines lines;
        i64 rightMargin;
        Lines want;
    };
    // With margin 10 and two cells per ideograph, a full line holds five ideographs. In the
    // punctuation case, "日本語です" would already fill 10 cells and leave "。" to start the next line,
    // so "す" moves down with it.
    const Case cases[] = {
        {"ideographs and kana fill the width in cells",
         {"日本語の文章は空白なしで書く"}, 10, {"日本語の文", "章は空白な", "しで書く"}},
        {"lines broken between them join without a space",
         {"日本語の文", "章は空白な", "しで書く"}, 10, {"日本語の文", "章は空白な", "しで書く"}},
        {"closing punctuation never starts a line",
         {"日本語です。日本語"}, 10, {"日本語で", "す。日本語"}},
        {"an opening bracket never ends a line", {"日本「語」です"}, 6, {"日本", "「語」", "です"}},
        {"Latin words among them keep their spaces",
         {"漢字 abc def 漢字"}, 8, {"漢字 abc", "def 漢字"}},
        {"Thai breaks between its words, Latin after it at its spaces",
         {"ภาษาไทยเป็นภาษา abc def"}, 8, {"ภาษาไทย", "เป็นภาษา", "abc def"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        gRightMargin = c.rightMargin;
        gJustify = false;
        // Every line starts with a soft flag, so the whole table text is treated as one paragraph.
        load(c.lines, Flags(c.lines.size(), false), 0, 0);
        reformatParagraph();
        EXPECT_EQ(gLines, c.want);
        // In scripts without spaces, every line must fit the margin in cells, since no line here
        // is a single long word.
        for (std::string_view line : gLines) EXPECT_LE(dispWidth(line), c.rightMargin) << line;
        expectUndoRoundTrip(c.lines);
    }
}

// Thai, Lao, Khmer and Myanmar run their words together with nothing to mark where one ends;
// lines break where the word list finds a word's end, never inside a word or a cluster, and are
// joined again without a space. The same text wraps alike under ^B and while it is typed.
TEST_F(HardWrapReformat, DictionaryScriptsBreakBetweenWords) {
    const std::string sentences[] = {
        "ภาษาไทยเป็นภาษาที่สวยงามและมีประวัติศาสตร์ยาวนาน",
        "ພາສາລາວເປັນພາສາທີ່ສວຍງາມແລະມີປະຫວັດສາດຍາວນານ",
        "ភាសាខ្មែរគឺជាភាសាដ៏ស្រស់ស្អាតហើយមានប្រវត្តិយូរលង់",
        "မြန်မာဘာသာစကားသည်လှပပြီးရှည်လျားသောသမိုင်းရှိသည်",
    };
    // Each line is checked four ways: it must fit the margin, must not start with a zero-width
    // character, and must not start with a spacing combining mark. Concatenating the lines with no
    // separator must rebuild the text exactly. And each cut must fall at a byte offset that
    // dictionaryWordBreaks reports as a word end.
    auto expectWrappedAtWords = [](const Lines& lines, const std::string& text, i64 margin) {
        std::vector<size_t> wordEnds;
        dictionaryWordBreaks(text, wordEnds);
        // If the word list found fewer than four word ends, the break check below would prove
        // almost nothing, so the lambda stops early.
        ASSERT_GE(wordEnds.size(), 4u) << "the word list splits nothing";
        ASSERT_GE(lines.size(), 2u);
        std::string joined;
        for (const std::string& line : lines) {
            SCOPED_TRACE(line);
            EXPECT_LE(dispWidth(line), margin);
            const int32_t first = decodeUtf8Char(line.substr(0, static_cast<size_t>(
                                                                    runeLenAt(line, 0))));
            EXPECT_GT(charDisplayWidth(first), 0) << "a line starts with a mark";
            EXPECT_NE(utf8proc_category(first), UTF8PROC_CATEGORY_MC);
            joined += line;
            // The last line ends at the end of the text, and that offset need not be in wordEnds,
            // so it is not checked.
            if (joined.size() < text.size()) {
                EXPECT_EQ(std::ranges::count(wordEnds, joined.size()), 1) << "broken inside a word";
            }
        }
        EXPECT_EQ(joined, text);
    };
    // Two margins give two different sets of cut points for the same sentence.
    for (const i64 margin : {10, 16}) {
        for (const std::string& text : sentences) {
            SCOPED_TRACE(text + " at " + std::to_string(margin));
            resetGlobals();
            gRightMargin = margin;
            gJustify = false;
            load({text}, {T}, 0, 0);
            reformatParagraph();
            expectWrappedAtWords(gLines, text, margin);
            // The reformatted layout is kept so that the typed text can be compared against it
            // below.
            const Lines reformatted = gLines;
            expectUndoRoundTrip({text});

            // The second half types the same sentence into a fresh document, so that it is wrapped
            // one key at a time.
            resetGlobals();
            gRightMargin = margin;
            typeKeys(text);
            expectWrappedAtWords(gLines, text, margin);
            // Typed or reformatted, the paragraph is laid out alike.
            pressKeys({"ctrl+q", "r", "ctrl+b"});
            EXPECT_EQ(gLines, reformatted);
        }
    }
}

TEST_F(HardWrapReformat, RefusesBlankAndDotLines) {
    // For each non-text line at the cursor, nothing is changed, the cursor stays on row 1, the
    // document is not marked modified, and the refusal message is shown.
    for (const std::string line : {"", "   ", ".pa 2", "\t"}) {
        SCOPED_TRACE(line);
        resetGlobals();
        load({"some text", line, "more text"}, {F, F, F}, 1, 0);
        reformatParagraph();
        EXPECT_EQ(gMessage, "Nothing to reformat here");
        EXPECT_EQ(gLines, Lines({"some text", line, "more text"}));
        EXPECT_EQ(gRow, 1);
        EXPECT_FALSE(gModified);
    }
    // A document with no lines at all is refused in the same way.
    load({}, {}, 0, 0);
    reformatParagraph();
    EXPECT_EQ(gMessage, "Nothing to reformat here");
}

// --- Wrap while typing ----------------------------------------------------------------------

using HardWrapTyping = HardWrapTest;

// With a right margin of 10, "aaaa bbbbbx" is 11 cells wide. The last space that keeps the first
// part within the margin is at byte 4, so the line becomes "aaaa" and "bbbbbx". A cursor at byte
// 11 lands at 11−5=6 on the new line. With a left margin of 3 the new line is indented, and a
// cursor at 8 lands at 8−5+3=6.
TEST_F(HardWrapTyping, CutsAtTheLastSpaceWithinTheMargin) {
    struct Case {
        const char* what;
        Lines lines;
        Flags hard;
        i64 row, col;
        i64 leftMargin;
        Lines wantLines;
        Flags wantHard;
        i64 wantRow, wantCol;
    };
    // clang-format off
    const Case cases[] = {
        {"typed at the end, cursor follows the text",
         {"aaaa bbbbbx"}, {T}, 0, 11, 0,      {"aaaa", "bbbbbx"}, {F, T}, 1, 6},
        {"cursor before the break stays where it was on the cut line",
         {"aaaa bbbbbx"}, {F}, 0, 2, 3,       {"aaaa", "   bbbbbx"}, {F, F}, 0, 2},
        {"cursor just before the break space stays at the cut line's end",
         {"aaaa bbbbbx"}, {F}, 0, 4, 0,       {"aaaa", "bbbbbx"}, {F, F}, 0, 4},
        {"cursor just after the break space moves down",
         {"aaaa bbbbbx"}, {F}, 0, 5, 0,       {"aaaa", "bbbbbx"}, {F, F}, 1, 0},
        {"cursor after the break keeps its place past the margin",
         {"aaaa bbbbbx"}, {F}, 0, 8, 3,       {"aaaa", "   bbbbbx"}, {F, F}, 1, 6},
        {"last qualifying space wins",
         {"aa bb cc dd ee"}, {F}, 0, 14, 0,   {"aa bb cc", "dd ee"}, {F, F}, 1, 5},
        {"the whole run of spaces at the break goes",
         {"aaa  bbbbbbb"}, {F}, 0, 12, 0,     {"aaa", "bbbbbbb"}, {F, F}, 1, 7},
        {"a cursor inside the run stays at the cut line's end",
         {"aaa   bbbbbbb"}, {F}, 0, 4, 0,     {"aaa", "bbbbbbb"}, {F, F}, 0, 3},
        {"other lines and their flags stay",
         {"first", "aaaa bbbbbx", "last"}, {T, F, T}, 1, 11, 0,
         {"first", "aaaa", "bbbbbx", "last"}, {T, F, F, T}, 2, 6},
        {"ideographs take two cells each, and the line may break between two of them",
         {kE + kE + kE + kE + " " + kHan + kHan + "xxxx"}, {F}, 0, 19, 0,
         {kE + kE + kE + kE + " " + kHan, kHan + "xxxx"}, {F, F}, 1, 7},
        {"typed ideographs break between two of them",
         {"日本語の文章"}, {F}, 0, 18, 0,     {"日本語の文", "章"}, {F, F}, 1, 3},
        {"closing punctuation stays with the character before it",
         {"日本語の文。"}, {F}, 0, 18, 0,     {"日本語の", "文。"}, {F, F}, 1, 6},
        {"closing punctuation typed at a line's start takes the ideograph above down",
         {"日本語の文", "。"}, {F, F}, 1, 3, 0, {"日本語の", "文。"}, {F, F}, 1, 6},
        {"the line above is left alone when its end is a break",
         {"日本語の文", "章"}, {F, F}, 1, 3, 0, {"日本語の文", "章"}, {F, F}, 1, 3},
        {"a Thai word cut before it was typed whole is gathered on the line it goes on",
         {"ภาษาไทยเป็", "นภาษา"}, {F, F}, 1, 15, 0, {"ภาษาไทย", "เป็นภาษา"}, {F, F}, 1, 24},
        {"behind a left margin the gathered part goes after the margin",
         {"  ภาษาไทยเป็", "  นภาษา"}, {F, F}, 1, 17, 2, {"  ภาษาไทย", "  เป็นภาษา"}, {F, F}, 1, 26},
        {"nothing is gathered across a hard line end",
         {"ภาษาไทยเป็", "นภาษา"}, {T, F}, 1, 15, 0, {"ภาษาไทยเป็", "นภาษา"}, {T, F}, 1, 15},
        {"cursor out of range is bounded",
         {"aaaa bbbbbx"}, {F}, 4, 99, 0,      {"aaaa", "bbbbbx"}, {F, F}, 1, 6},
        // A new line starting with "." would be a dot command.
        {"the break moves one word earlier than a full stop",
         {"aa bbbbbbb .5"}, {F}, 0, 13, 0,    {"aa", "bbbbbbb .5"}, {F, F}, 1, 10},
        {"with no earlier break the word stays with the one before it",
         {"aaaaaaaa .5 bb"}, {F}, 0, 14, 0,   {"aaaaaaaa .5", "bb"}, {F, F}, 1, 2},
        {"behind a left margin a full stop may start the text",
         {"aaaaaaaa .5 bb"}, {F}, 0, 14, 2,   {"aaaaaaaa", "  .5 bb"}, {F, F}, 1, 7},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        // Every row of the table shares a right margin of 10, so the widths in the comments below
        // are measured against 10.
        gRightMargin = 10;
        gLeftMargin = c.leftMargin;
        // In the spacing example, "aa bb cc dd ee" has spaces at 2, 5, 8 and 11. Cutting at 11
        // would leave 11 cells, so the cut is at 8, and a cursor at 14 goes to 14−9=5. In the
        // ideograph example, the first line is "éééé 日", 7 cells, and the cursor ends up after the
        // second 日 plus xxxx, which is 3+4=7 bytes.
        load(c.lines, c.hard, c.row, c.col);
        // For the Thai gathering cases, the piece moved down is 24−15=9 bytes, so the cursor's
        // byte offset grows by that amount. In the full-stop case, a cut at 10 would put ".5"
        // first on the new line, so the cut moves back to byte 2 and the cursor goes to 13−3=10.
        wrapInsertIfNeeded();
        EXPECT_EQ(gLines, c.wantLines);
        EXPECT_EQ(gHard, c.wantHard);
        EXPECT_EQ(gRow, c.wantRow);
        // With a left margin of 2, ".5 bb" follows two spaces and no longer starts with a dot, so
        // the cut at 8 is allowed. The cursor goes to 14−9+2=7.
        EXPECT_EQ(gCol, c.wantCol);
        // A single undo must also remove a cut made while typing, restoring both the lines and
        // their hard flags.
        expectUndoRoundTrip(c.lines);
    }
}

// In each case, wrapInsertIfNeeded must change nothing. Either no cut is possible (no space, a tab
// only, only indentation, only a cut that would start with ".5555"), or none is allowed (a
// dot-command line, word wrap off), or the line already fits, since print controls take no cells.
TEST_F(HardWrapTyping, LeavesLinesItCannotOrMustNotCut) {
    struct Case {
        const char* what;
        std::string line;
        bool wordWrap;
    };
    const Case cases[] = {
        {"eleven letters, no space", "aaaaabbbbbc", T},
        {"ten characters with two print controls fit", "abcd " + kBold + "efghi" + kBold, T},
        {"a tab never breaks", "aaaa\tbbbbbx", T},
        {"only the indentation to cut at", "     aaaaaaaaaa", T},
        {"dot-command line", ".he a long header", T},
        {"a dot-command line too long to cut a piece at a time",
         ".he" + std::string(3000, 'a') + std::string(3000, ' ') + "b", T},
        {"the only break would start a dot command", "aaaaaaaa .5555", T},
        {"word wrap off", "aaaa bbbbbx", F},
        // Cutting there would make an empty line.
        {"only spaces past the margin", "aaaa bbbbb   ", T},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        gRightMargin = 10;
        gWordWrap = c.wordWrap;
        // The cursor is placed at the line's end, as after typing its last character, and both the
        // cursor and the hard flag must stay exactly where they are.
        load({c.line}, {T}, 0, static_cast<i64>(c.line.size()));
        wrapInsertIfNeeded();
        EXPECT_EQ(gLines, Lines({c.line}));
        EXPECT_EQ(gHard, Flags({T}));
        EXPECT_EQ(gRow, 0);
        EXPECT_EQ(gCol, static_cast<i64>(c.line.size()));
    }
}

// --- Reformat properties --------------------------------------------------------------------

static Lines wordsOf(const Lines& lines) {
    Lines words;
    for (const std::string& line : lines) {
        std::string cur;
        size_t p = 0;
        auto flush = [&] {
            if (!cur.empty()) words.push_back(cur);
            cur.clear();
        };
        // The line is split on space, tab, NBSP and ideographic space. The multibyte separators
        // are compared as whole sequences, so they are matched only as complete characters.
        while (p < line.size()) {
            bool spaced = false;
            for (const std::string& sp : {std::string(" "), std::string("\t"), kNbsp, kIdeoSp}) {
                if (line.compare(p, sp.size(), sp) == 0) {
                    flush();
                    p += sp.size();
                    spaced = true;
                    break;
                }
            }
            // Bytes that start no separator are added to the current word one at a time, in order,
            // so multibyte characters stay whole.
            if (!spaced) cur += line[p++];
        }
        flush();
    }
    return words;
}

// The words of a paragraph's lines as reformat reads them: a line that ends with an ideograph
// and a next line that starts with one after its leading spaces join without a space, as a
// break between two ideographs drops none.
static Lines paragraphWords(const Lines& lines) {
    // Only kHan is glued. For example, {"日", "  日x"} joins as "日日x", one word, where other lines
    // would be joined with a space between them.
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // For a line made only of spaces, find_first_not_of gives npos, and the min clamps that to
        // the line's size, so `rest` is empty.
        const std::string rest = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        const bool glue = i > 0 && joined.ends_with(kHan) && rest.starts_with(kHan);
        if (i > 0 && !glue) joined += ' ';
        joined += glue ? rest : line;
    }
    return wordsOf({joined});
}

// The property test runs 400 fixed seeds of mt19937, so any failure can be repeated with the seed
// shown in the trace. Each seed builds one random paragraph between ".pa" and a blank line,
// reformats it, and then checks the results.
TEST_F(HardWrapReformat, PropertyKeepsWordsFitsMarginsAndIsIdempotent) {
    const std::vector<std::string> letters = {"a", "q", "Z", "7", ",", kE, kHan, kBold, kUnder};
    const std::vector<std::string> gaps = {" ", "  ", "\t", kNbsp, kIdeoSp};
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

        resetGlobals();
        gLeftMargin = pick(0, 6);
        gRightMargin = pick(0, 30);
        gJustify = pick(0, 1) == 1;

        // Each of the 1 to 5 lines gets 0 to 3 leading spaces, then 1 to 6 words of 1 to 9 symbols
        // each, then possibly a trailing gap.
        Lines para(static_cast<size_t>(pick(1, 5)));
        for (std::string& line : para) {
            line.assign(static_cast<size_t>(pick(0, 3)), ' ');
            const int n = pick(1, 6);
            for (int w = 0; w < n; ++w) {
                if (w > 0) line += gaps[static_cast<size_t>(pick(0, 4))];
                const int len = pick(1, 9);
                for (int k = 0; k < len; ++k) line += letters[static_cast<size_t>(pick(0, 8))];
            }
            if (pick(0, 3) == 0) line += gaps[static_cast<size_t>(pick(0, 4))];
        }
        const bool lastHard = pick(0, 1) == 1;
        Lines doc = {".pa"};
        doc.insert(doc.end(), para.begin(), para.end());
        doc.insert(doc.end(), {"", "after"});
        Flags hard(doc.size(), false);
        hard[0] = true;
        // doc[0] is ".pa", so index para.size() is the paragraph's last line, and that line gets
        // the random hard flag.
        hard[para.size()] = lastHard;
        hard.back() = true;

        // The column can be as large as 40, which is often past the end of the line, so reformat
        // must also cope with an out-of-range column.
        load(doc, hard, pick(1, static_cast<int>(para.size())), pick(0, 40));
        reformatParagraph();

        const std::string margin(static_cast<size_t>(gLeftMargin), ' ');
        // The count leaves out the three fixed lines: ".pa" at the front, and "" and "after" at
        // the end.
        const size_t count = gLines.size() - 3;
        const Lines out(gLines.begin() + 1, gLines.begin() + 1 + static_cast<long>(count));
        EXPECT_EQ(paragraphWords(out), paragraphWords(para));
        EXPECT_EQ(gLines.front(), ".pa");
        EXPECT_EQ(Lines(gLines.end() - 2, gLines.end()), Lines({"", "after"}));
        Flags wantHard(gLines.size(), false);
        wantHard[0] = true;
        wantHard[count] = lastHard;
        wantHard.back() = true;
        EXPECT_EQ(gHard, wantHard);

        // Margins that leave no room still leave one column, which words of print controls
        // alone can share.
        const i64 limit = std::max(gRightMargin, gLeftMargin + 1);
        for (size_t i = 0; i < out.size(); ++i) {
            const std::string& line = out[i];
            SCOPED_TRACE(line);
            // Every output line must start with exactly the margin's spaces, must have something
            // after them, and that next byte must not be a space.
            ASSERT_EQ(line.compare(0, margin.size(), margin), 0);
            ASSERT_GT(line.size(), margin.size());
            EXPECT_NE(line[margin.size()], ' ');
            const bool singleWord = wordsOf({line}).size() == 1;
            // A line holding a single word may be wider than the limit, because a word is never
            // split.
            if (singleWord) continue;
            // A line broken at a space between two ideographs keeps that space at its end.
            std::string_view shown = line;
            if (shown.ends_with(kHan + " ")) shown.remove_suffix(1);
            EXPECT_LE(dispWidth(shown), limit);
            // Every line but the last is filled to the margin exactly when justified.
            if (gJustify && i + 1 < out.size()) {
                EXPECT_EQ(dispWidth(shown), limit);
            }
        }

        const Lines once = gLines;
        // Before the second reformat, the cursor is put back on the paragraph's first line, which
        // is row 1.
        gRow = 1;
        gCol = 0;
        reformatParagraph();
        EXPECT_EQ(gLines, once);
        EXPECT_EQ(gHard, wantHard);
        // A single undo must still reach `doc`, so the second reformat, which changed nothing, may
        // leave no separate step to undo.
        expectUndoRoundTrip(doc);
    }
}

// In a justified paragraph, typing "big " after the first word of the full first line: each
// character goes in where the cursor is, and the words stay in order.
TEST_F(HardWrapTyping, TypingInsideAFullLineKeepsTheCursorOnIt) {
    const std::string text =
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
        "incididunt ut labore et dolore magna aliqua.";
    load({text}, {T}, 0, 0);
    reformatParagraph();
    // Filling 65 cells means the first line is full, so any character typed into it pushes a word
    // down to the next line.
    ASSERT_EQ(dispWidth(gLines[0]), 65);
    gRow = 0;
    // Column 6 is just after "Lorem ".
    gCol = 6;
    typeKeys("big ");
    EXPECT_EQ(gLines[0].substr(0, 10), "Lorem big ");
    EXPECT_EQ(gRow, 0);
    // The cursor is at 6 plus the 4 bytes typed, on row 0. The overflow moved down, not the
    // cursor.
    EXPECT_EQ(gCol, 10);
    Lines words = wordsOf({text});
    words.insert(words.begin() + 1, "big");
    EXPECT_EQ(wordsOf(gLines), words);
}

// A pasted line thousands of bytes long is cut through on the first key typed into it, so that
// the keys after it edit short lines; the lines must read as the line would after one cut per key.
TEST_F(HardWrapTyping, TypingIntoAVeryLongLineWrapsItWhole) {
    std::string text;
    // The loop stops once the text reaches 6000 bytes. Every fifth word is followed by three
    // spaces, so there are runs of spaces for the cut to meet.
    for (int i = 0; text.size() < 6000; ++i)
        text += "w" + std::to_string(i * 7919 % 1000) + (i % 5 == 0 ? "   " : " ");
    text += "end";
    const auto n = static_cast<i64>(text.size());
    struct Case {
        const char* what;
        i64 col;
        i64 leftMargin;
    };
    const Case cases[] = {
        {"at the start", 0, 0},
        {"inside a word in the middle",
         n / 2 + (text[static_cast<size_t>(n / 2)] == ' ' ? 1 : 0), 0},
        {"on a run of spaces", static_cast<i64>(text.find("   ", 3000)) + 1, 0},
        {"at the end", n, 0},
        {"behind a left margin", n / 3, 4},
    };
    const Lines before = {"first", text, "last"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        gRightMargin = 30;
        gLeftMargin = c.leftMargin;
        load(before, {T, T, T}, 1, c.col);
        typeKeys("x");
        std::string typed = text;
        typed.insert(static_cast<size_t>(c.col), "x");

        // More than 6000 bytes at 30 cells per line must give well over 100 lines.
        ASSERT_GT(gLines.size(), 100U);
        EXPECT_EQ(gLines.front(), "first");
        EXPECT_EQ(gLines.back(), "last");
        const Lines wrapped(gLines.begin() + 1, gLines.end() - 1);
        for (size_t k = 0; k < wrapped.size(); ++k) {
            EXPECT_LE(dispWidth(wrapped[k]), 30) << "line " << k;
            if (k > 0) {
                // Every wrapped line after the first must start with exactly the left margin's
                // spaces.
                EXPECT_EQ(wrapped[k].find_first_not_of(' '), static_cast<size_t>(c.leftMargin))
                    << "line " << k;
            }
        }
        EXPECT_EQ(wordsOf(wrapped), wordsOf({typed}));
        Flags hard(gLines.size(), F);
        // The hard flags end up on "first", on the last wrapped line (index size−2) and on "last";
        // every line in between is soft.
        hard.front() = hard[hard.size() - 2] = hard.back() = T;
        EXPECT_EQ(gHard, hard);

        // Right after the typed character: the words before the cursor are those before it.
        ASSERT_GE(gRow, 1);
        ASSERT_GE(gCol, 1);
        const std::string_view cursorLine = docLine(gRow);
        EXPECT_EQ(cursorLine[static_cast<size_t>(gCol - 1)], 'x');
        // Rows 1 through gRow−1 are wrapped[0] through wrapped[gRow−2], and the cursor row is
        // added up to the cursor.
        Lines upToCursor(wrapped.begin(), wrapped.begin() + (gRow - 1));
        upToCursor.emplace_back(cursorLine.substr(0, static_cast<size_t>(gCol)));
        // The words up to the cursor must be the words of the typed text up to and including the
        // 'x', that is, c.col+1 bytes.
        EXPECT_EQ(wordsOf(upToCursor), wordsOf({typed.substr(0, static_cast<size_t>(c.col) + 1)}));

        reconcileUndo();
        doUndo();
        // One undo must remove both the keystroke and every cut it caused.
        EXPECT_EQ(gLines, before);
    }
}

// Margins above the largest a setter takes must not make wrapping build huge lines.
TEST_F(HardWrapTyping, HugeMarginsCountAsTheLargest) {
    // The expected indentation is kMaxMargin spaces, however large the margin that was set.
    const std::string widest(static_cast<size_t>(kMaxMargin), ' ');
    // The oversized left margin is treated as kMaxMargin. Because no line has room after it,
    // reformat puts one word on each line.
    gLeftMargin = 10000000000000;
    load({"aaaa bbbbb"}, {T}, 0, 0);
    reformatParagraph();
    EXPECT_EQ(gLines, Lines({widest + "aaaa", widest + "bbbbb"}));  // one word per line
    gLeftMargin = 1000000000000000;
    gRightMargin = 10;
    load({"aaaa bbbbbx"}, {T}, 0, 11);
    wrapInsertIfNeeded();
    // The line that was cut keeps its text as it was. Only the new line gets the held margin
    // before "bbbbbx".
    EXPECT_EQ(gLines, Lines({"aaaa", widest + "bbbbbx"}));
}

}  // namespace

namespace {

// Typing inside a justified line: each cut took one space of a run and left the others to start
// the next line, until a cut made a line of nothing but spaces, which ^B takes for a paragraph
// end and never joins again.
TEST_F(HardWrapTyping, TypingInsideAJustifiedLineNeverMakesAnEmptyLine) {
    gRightMargin = 30;
    // The typed text is more than 30 cells wide, so it wraps while it is typed.
    typeKeys("aaaa bbbb cccc dddd eeee ffffffff hhhh");
    // ^B justifies the paragraph. The keys after it move the cursor before "QQ" is typed into a
    // justified line.
    pressKeys({"ctrl+b", "ctrl+q", "r", "right", "right", "right", "right", "right"});
    typeKeys("QQ QQ QQ QQ QQ");
    const Lines typed = gLines;
    // No line may be empty or made only of spaces. Such a line would end the paragraph for ^B.
    for (const std::string& line : typed) EXPECT_TRUE(isTextLine(line)) << "'" << line << "'";
    pressKeys({"ctrl+q", "r", "ctrl+b"});
    std::string words;
    for (const std::string& word : wordsOf(typed)) words += word + " ";
    // wrapWords gets the words joined by single spaces. A second ^B must give that same layout,
    // which holds only if every typed line is still joined into the paragraph.
    EXPECT_EQ(gLines, wrapWords(words, 30)) << "^B lays out the whole paragraph again";
}

}  // namespace
