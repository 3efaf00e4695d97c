#include "screen/editor_screen.h"

#include <gtest/gtest.h>

#include "document/buffer.h"
#include "input/menus.h"

namespace {

const Style kSt = makeStyle("#ffffff", "#3b6fe0", true);
const Style kRu = makeStyle("#a9c4ff", "#16306a");
const Style kTx = makeStyle("#dbe6ff", "#0f2350");
const Style kCur = makeStyle("#0f2350", "#8ad0ff", true);
const Style kMsg = makeStyle("#a9c0ee", "#0a1838");
const Style kPan = makeStyle("#dbe6ff", "#14336e");
const Style kPanLbl = makeStyle("#ffd166", "#14336e", true);
const Style kFlag = makeStyle("#ffd166", "#0f2350", true);
const Style kPop = makeStyle("#10204a", "#ffd166", true);

// Characters and styles of a row, one entry per cell.
struct Cells {
    std::vector<std::string> ch;
    std::vector<Style> st;
    std::string text(size_t from, size_t n) const {
        std::string s;
        for (size_t i = from; i < from + n && i < ch.size(); ++i) s += ch[i];
        return s;
    }
};

Cells cellsOf(const StyledRow& row) {
    Cells c;
    for (const Run& r : row.runs)
        forEachCell(r.text, [&](std::string_view ch) {
            c.ch.emplace_back(ch);
            c.st.push_back(r.style);
        });
    return c;
}

class EditorScreenTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        setDoc("");
    }
};

TEST_F(EditorScreenTest, LayoutOfRows) {
    setDoc("hello\nworld");
    Screen s = qy_Render(80, 24);
    ASSERT_EQ(s.size(), 24u);
    for (const StyledRow& r : s) EXPECT_EQ(r.cellCount(), 80);
    EXPECT_EQ(gW, 80);
    EXPECT_EQ(gH, 24);
    EXPECT_EQ(s[3].plainText().rfind("hello ", 0), 0u);
    EXPECT_EQ(s[4].plainText().rfind("world ", 0), 0u);
    EXPECT_EQ(s[23].plainText().rfind(" ^J Help   ^K Block/Save   ^Q Quick   ^KS Save", 0), 0u);
    EXPECT_EQ(cellsOf(s[23]).st[0], kMsg);
    EXPECT_EQ(cellsOf(s[3]).st[0], kCur);  // the cursor cell on "h"
    EXPECT_EQ(cellsOf(s[3]).st[1], kTx);

    // Tiny heights still give one text row and five rows in all.
    EXPECT_EQ(qy_Render(80, 4).size(), 5u);
    EXPECT_EQ(qy_Render(80, 1).size(), 5u);
}

TEST_F(EditorScreenTest, StatusLine) {
    gModified = true;
    Screen s = qy_Render(100, 24);
    const std::string want =
        " Quillory   *untitled.WSu    Line 1  Col 1    INSERT    UTF-8 LF    HARD WRAP";
    EXPECT_EQ(s[1].plainText(), want + std::string(100 - want.size(), ' '));
    EXPECT_EQ(cellsOf(s[1]).st[99], kSt);

    setDoc("aé€x");
    gRow = 0;
    gCol = 6;  // before "x": three characters in
    gModified = false;
    gInsert = false;
    gIsUnicode = false;
    gFileEncoding = "WINDOWS-1252";
    gNonDocument = true;
    gColumnMode = true;
    gFileName = "doc.ws";
    s = qy_Render(120, 24);
    EXPECT_EQ(s[1].plainText().rfind(" Quillory    doc.ws    Line 1  Col 4    OVERTYPE    "
                                     "Windows-1252 CRLF    NON-DOCUMENT    COLUMN   ",
                                     0),
              0u);
    // Too narrow for "Line 1  Col 4": the short form, the name cut from its start.
    EXPECT_EQ(qy_Render(20, 24)[1].plainText(), "  ….ws  1:4 OVR HARD");
    gWrapMode = "soft";
    EXPECT_EQ(qy_Render(30, 24)[1].plainText(), "  doc.ws  1:4 OVR SOFT        ");
    gWrapMode = "off";
    EXPECT_NE(qy_Render(120, 24)[1].plainText().find("COLUMN    NO WRAP"), std::string::npos);
}

TEST_F(EditorScreenTest, RulerMarksMarginsTabsAndFives) {
    gTabStops = {7};
    gRightMargin = 12;
    gLeftMargin = 2;
    Screen s = qy_Render(16, 24);
    EXPECT_EQ(s[2].plainText(), "!-L--!-T--!-R--!");
    EXPECT_EQ(cellsOf(s[2]).st[0], kRu);

    gShowRuler = false;
    s = qy_Render(16, 24);
    EXPECT_EQ(s[2].plainText(), std::string(16, ' '));
    EXPECT_EQ(cellsOf(s[2]).st[5], kRu);
}

TEST_F(EditorScreenTest, ScrollsToTheCursor) {
    std::string doc;
    for (int i = 0; i < 40; ++i) doc += "line " + std::to_string(i) + "\n";
    setDoc(doc);
    gRow = 30;
    qy_Render(80, 24);
    EXPECT_EQ(gTop, 11);
    gRow = 5;
    qy_Render(80, 24);
    EXPECT_EQ(gTop, 5);

    setDoc(std::string(150, 'x') + "\n" + std::string(20, 'y') + "é" + std::string(30, 'z'));
    gRow = 0;
    gCol = 100;
    Screen s = qy_Render(80, 24);
    EXPECT_EQ(gLeft, 21);
    // Every row starts at byte 21 of its own line, moved back to the start of its character:
    // byte 20 of line 1 is the second byte of "é".
    EXPECT_EQ(cellsOf(s[4]).ch[0], "é");
    EXPECT_EQ(gTop, 0);
}

TEST_F(EditorScreenTest, SidewaysScrollCountsCells) {
    std::string han;
    for (int i = 0; i < 60; ++i) han += "漢";
    const struct {
        std::string line;
        i64 col, left;
    } cases[] = {
        // 79 cells before the cursor's cell: the three é are two bytes to a cell.
        {std::string(20, 'a') + "ééé" + std::string(100, 'b'), 100, 18},
        // 39 ideographs and the cursor after them fill 79 of 80 cells; the 40th would not fit.
        {han, 180, 63},
        // The cursor still fits: the view stays where it was.
        {han + "x", 20, 0},
    };
    for (const auto& c : cases) {
        setDoc(c.line);
        gLeft = 0;
        gCol = c.col;
        const Screen s = qy_Render(80, 24);
        EXPECT_EQ(gLeft, c.left) << c.line;
    }
    // Moved back: the view keeps the cells it shows while the cursor's cell still fits.
    setDoc(han);
    gLeft = 63;
    gCol = 177;
    qy_Render(80, 24);
    EXPECT_EQ(gLeft, 63);
}

TEST_F(EditorScreenTest, FlagColumn) {
    setDoc("wrapped text\nlast line\n.pa\n\n   ");
    gHard = {false, true, true, false, false};
    gShowFlags = true;
    const std::string want[] = {"+", "<", " ", " ", " ", " "};
    for (i64 i = 0; i < 6; ++i) EXPECT_EQ(flagChar(i), want[i]) << i;
    EXPECT_EQ(flagChar(-1), " ");
    Screen s = qy_Render(30, 24);
    Cells row0 = cellsOf(s[3]);
    ASSERT_EQ(row0.ch.size(), 30u);
    EXPECT_EQ(row0.ch[29], "+");
    EXPECT_EQ(row0.st[29], kFlag);
    EXPECT_EQ(cellsOf(s[4]).ch[29], "<");
}

TEST_F(EditorScreenTest, PrefixHelpCoversTheFirstTextRows) {
    setDoc("text under help");
    gPrefix = "K";
    Screen s = qy_Render(120, 24);
    Cells help = cellsOf(s[3]);
    EXPECT_EQ(help.text(0, 12), "BLOCK & SAVE");
    EXPECT_EQ(help.st[0], kPanLbl);
    EXPECT_EQ(help.st[11], kPanLbl);
    EXPECT_EQ(help.st[12], kPan);
    EXPECT_EQ(help.ch.size(), 120u);
    Cells second = cellsOf(s[4]);
    EXPECT_EQ(second.st[0], kPan);  // a line that starts with spaces has no title
    EXPECT_EQ(second.ch.size(), 120u);
    EXPECT_EQ(s[5].plainText().substr(0, 3), "   ");

    for (const char* p : {"Q", "O", "P", "J"}) EXPECT_EQ(prefixMenuLines(p).size(), 2u) << p;
    EXPECT_TRUE(prefixMenuLines("KQ").empty());
    EXPECT_TRUE(prefixMenuLines("").empty());

    // Rows below h - 2 are never covered.
    gPrefix = "Q";
    s = qy_Render(80, 4);
    EXPECT_NE(s[3].plainText().substr(0, 10), "QUICK MOVE");
}

TEST_F(EditorScreenTest, MessageLineShowsPromptThenMessageThenHint) {
    gMessage = "Saved";
    EXPECT_EQ(qy_Render(20, 24)[23].plainText(), " Saved" + std::string(14, ' '));
    gPromptMode = "find";
    gPromptLabel = "Find: ";
    gPromptText = "abc";
    // Fitted by bytes: the three-byte shade leaves room for seven spaces.
    EXPECT_EQ(qy_Render(20, 24)[23].plainText(), " Find: abc░" + std::string(7, ' '));
}

TEST_F(EditorScreenTest, MenuDropDownSitsUnderItsTitle) {
    setDoc("0123456789012345678901234567890123456789");
    gMenuOpen = 0;
    Screen s = qy_Render(80, 24);
    const i64 inner = menuBoxWidth(0);
    Cells r1 = cellsOf(s[1]);
    EXPECT_EQ(r1.ch.size(), 80u);
    EXPECT_EQ(r1.ch[1], "╭");
    EXPECT_EQ(r1.ch[0], " ");  // the status line's first byte
    EXPECT_EQ(r1.st[0], kSt);
    EXPECT_EQ(r1.ch[static_cast<size_t>(inner + 4)], "╮");
    Cells r3 = cellsOf(s[3]);
    EXPECT_EQ(r3.ch[0], "0");  // the text left of the box stays visible
    EXPECT_EQ(r3.st[0], kCur);
    EXPECT_EQ(r3.ch[static_cast<size_t>(inner + 5)], "8");
    EXPECT_EQ(r3.ch.size(), 80u);
    EXPECT_EQ(cellsOf(s[12]).ch[1], "╰");  // 10 items: rows 2 to 11, bottom border on 12

    // The last menu on a 60-column screen is pushed left to end in the last column.
    gMenuOpen = 7;
    s = qy_Render(60, 24);
    Cells h1 = cellsOf(s[1]);
    EXPECT_EQ(h1.ch.size(), 60u);
    EXPECT_EQ(h1.ch[59], "╮");
}

// A box over rows of wide characters and of marks is cut by cells: no half character on either
// side of it, and the text left of it fills every cell up to it.
TEST_F(EditorScreenTest, MenuOverWideCharactersAndMarksCutsByCells) {
    std::string marks, wide;
    for (int i = 0; i < 60; ++i) {
        marks += "e\u0301";
        wide += "日";
    }
    setDoc(marks + "\n" + wide);
    gFileName = wide.substr(0, 3 * 20) + ".txt";
    for (i64 menu = 0; menu < 8; ++menu) {
        SCOPED_TRACE(menu);
        gMenuOpen = menu;
        const Screen s = qy_Render(80, 24);
        const int boxX = static_cast<int>(menuBoxX(menu, 80));
        const int boxEnd = boxX + static_cast<int>(menuBoxWidth(menu)) + 4;
        Canvas canvas(80, 5);
        for (int y = 1; y <= 4; ++y) placeRow(canvas, 0, y, 80, s[static_cast<size_t>(y)]);
        for (int y = 1; y <= 4; ++y)
            for (int x = 0; x < 80; ++x)
                EXPECT_NE(canvas.at(x, y).text(), "\uFFFD") << x << ", " << y;
        // Row 4 holds ideographs from cell 0: whole ones up to the box and from its end, a blank
        // for a half cut off on either side.
        for (int x = 0; x < 80; ++x) {
            if (x >= boxX && x < boxEnd) continue;
            const bool starts = x % 2 == 0;
            const bool cut = starts ? x + 1 == boxX : x == boxEnd;
            const std::string want = cut ? " " : starts ? "日" : "";
            EXPECT_EQ(canvas.at(x, 4).text(), want) << x;
        }
        for (int x = 0; x < 80; ++x) {
            if (x >= boxX && x < boxEnd) continue;
            EXPECT_EQ(canvas.at(x, 3).text(), x < 60 ? "e\u0301" : " ") << x;
        }
    }
}

// With no right margin inside the window, soft-wrapped rows follow the window's width; the view
// scrolls over visual rows to the cursor's.
TEST_F(EditorScreenTest, SoftWrapRowsFollowTheWindowWidth) {
    gWrapMode = "soft";
    gRightMargin = 0;
    gShowFlags = true;  // no flag column in soft wrap
    setDoc("one two three four five six seven eight nine ten\nnext");
    gRow = 1;
    Screen s = qy_Render(20, 8);  // wrap width 19, four text rows
    EXPECT_EQ(s[3].plainText(), "one two three four  ");
    EXPECT_EQ(s[4].plainText(), "five six seven      ");
    EXPECT_EQ(s[5].plainText(), "eight nine ten      ");
    EXPECT_EQ(s[6].plainText(), "next                ");
    EXPECT_EQ(cellsOf(s[6]).st[0], kCur);
    EXPECT_EQ(gTopVis, 0);

    s = qy_Render(12, 8);  // wrap width 11: six rows, the last two and two before on screen
    EXPECT_EQ(gTopVis, 2);
    EXPECT_EQ(s[3].plainText(), "five six    ");
    EXPECT_EQ(s[4].plainText(), "seven eight ");
    EXPECT_EQ(s[6].plainText(), "next        ");
    EXPECT_EQ(gLeft, 0);
}

TEST_F(EditorScreenTest, ResizePopupIsCentredOverTheText) {
    setDoc("abcdefghijklmnopqrstuvwxyz");
    gResizeShow = true;
    Screen s = qy_Render(78, 22);
    // 18 text rows: the box starts on row 3 + 14 / 2 = 10; "  Columns: 78  " is 15 wide.
    const i64 x = (78 - 15 - 2) / 2;
    Cells top = cellsOf(s[10]);
    EXPECT_EQ(top.ch[static_cast<size_t>(x)], "╭");
    EXPECT_EQ(top.st[static_cast<size_t>(x)], kPop);
    EXPECT_EQ(cellsOf(s[11]).text(static_cast<size_t>(x), 17), "│  Columns: 78  │");
    EXPECT_EQ(cellsOf(s[12]).text(static_cast<size_t>(x), 17), "│  Rows:    22  │");
    EXPECT_EQ(top.ch.size(), 78u);
    gResizeShow = false;
}

TEST_F(EditorScreenTest, CalculatorBox) {
    gCalcOpen = true;
    gCalcInput = "2+2";
    gCalcResult = "4";
    gCalcTape = {"1+1 = 2"};
    Screen s = qy_Render(80, 24);
    // 8 box lines over 20 text rows: rows 9 to 16, 22 columns in.
    Cells top = cellsOf(s[9]);
    EXPECT_EQ(top.text(22, 13), "╭ Calculator ");
    EXPECT_EQ(top.ch[57], "╮");
    EXPECT_EQ(cellsOf(s[10]).text(22, 8), "│ > 2+2 ");
    EXPECT_EQ(cellsOf(s[10]).ch[56], "░");
    EXPECT_EQ(cellsOf(s[13]).text(22, 12), "│   1+1 = 2 ");
    EXPECT_EQ(cellsOf(s[15]).text(22, 36), "│Enter=calc  C=clear  I=insert  Esc│");
    EXPECT_EQ(cellsOf(s[16]).ch[22], "╰");
    for (int r = 9; r <= 16; ++r) EXPECT_EQ(cellsOf(s[static_cast<size_t>(r)]).ch.size(), 80u);
}

}  // namespace
