// The mouse and soft wrap through a real terminal: SGR mouse reports from the emulator's side,
// the screen as the emulator shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_harness.h"
#include "e2e/editor_e2e_support.h"

namespace e2e {
namespace {

// SGR button codes.
constexpr int kLeftPress = 0;
constexpr int kLeftDrag = 32;
constexpr int kWheelDown = 65;

// The terminal cell of text column `col` on text row `row`.
int cellX(int col) {
    return kTextX + col;
}
int cellY(int row) {
    return kFirstTextY + row;
}

void press(TerminalSession& s, int col, int row) {
    s.sendMouseReport(kLeftPress, cellX(col), cellY(row));
}
void dragTo(TerminalSession& s, int col, int row) {
    s.sendMouseReport(kLeftDrag, cellX(col), cellY(row));
}
void release(TerminalSession& s, int col, int row) {
    s.sendMouseReport(kLeftPress, cellX(col), cellY(row), true);
}

// The columns of the highlighted block cells in text row `row`.
std::vector<int> blockColumns(const TerminalSession& s, int row) {
    std::vector<int> cols;
    for (int col = 0; col < kContentWidth; ++col)
        if (isBlockCell(s.cell(cellX(col), cellY(row)))) cols.push_back(col);
    return cols;
}

TEST(MouseE2E, AClickPlacesTheCursorAlsoAfterWideCharacters) {
    auto s = openEditor("click.WSu", "hello world\n日本語abc\n");
    ASSERT_TRUE(waitForStatus(*s, "Line 1  Col 1 ")) << s->dump();
    s->sendMouseClick(cellX(6), cellY(0));
    ASSERT_TRUE(waitForStatus(*s, "Line 1  Col 7 ")) << s->dump();
    EXPECT_EQ(cursorCell(*s), (CellPos{cellX(6), cellY(0)})) << s->dump();
    s->sendMouseClick(cellX(6), cellY(1));  // "a", after three characters two cells wide
    ASSERT_TRUE(waitForStatus(*s, "Line 2  Col 4 ")) << s->dump();
    EXPECT_EQ(cursorCell(*s), (CellPos{cellX(6), cellY(1)})) << s->dump();
}

TEST(MouseE2E, ADoubleClickSelectsAWord) {
    auto s = openEditor("word.WSu", "hello brave world\n");
    ASSERT_TRUE(waitForStatus(*s, "Line 1  Col 1 ")) << s->dump();
    s->sendMouseClick(cellX(8), cellY(0));
    s->sendMouseClick(cellX(8), cellY(0));
    ASSERT_TRUE(waitForMessage(*s, "Word selected")) << s->dump();
    EXPECT_EQ(blockColumns(*s, 0), (std::vector<int>{6, 7, 8, 9, 10})) << s->dump();
}

TEST(MouseE2E, ADragMarksABlockAndDraggingTheBlockMovesIt) {
    auto s = openEditor("drag.WSu", "move me\ntarget:\n");
    ASSERT_TRUE(waitForStatus(*s, "Line 1  Col 1 ")) << s->dump();
    press(*s, 0, 0);
    dragTo(*s, 2, 0);
    dragTo(*s, 4, 0);
    release(*s, 4, 0);
    ASSERT_TRUE(s->waitFor([&] {
        return blockColumns(*s, 0) == std::vector<int>{0, 1, 2, 3};
    })) << s->dump();
    EXPECT_EQ(textRows(*s), (std::vector<std::string>{"move me", "target:"})) << s->dump();

    press(*s, 1, 0);  // inside the block: drag and drop
    dragTo(*s, 3, 1);
    dragTo(*s, 12, 1);
    release(*s, 12, 1);
    ASSERT_TRUE(waitForMessage(*s, "Block moved")) << s->dump();
    EXPECT_EQ(textRows(*s), (std::vector<std::string>{" me", "target:move"})) << s->dump();
}

TEST(MouseE2E, TheWheelScrollsTheText) {
    std::string doc;
    for (int i = 1; i <= 60; ++i) doc += "line " + std::to_string(i) + "\n";
    auto s = openEditor("wheel.WSu", doc);
    ASSERT_TRUE(s->waitFor([&] { return textRow(*s, 0) == "line 1"; })) << s->dump();
    for (int i = 0; i < 3; ++i) s->sendMouseReport(kWheelDown, cellX(10), cellY(5));
    ASSERT_TRUE(s->waitFor([&] { return textRow(*s, 0) == "line 4"; })) << s->dump();
    EXPECT_TRUE(waitForStatus(*s, "Line 4  Col 1 ")) << s->dump();
}

std::string words(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) {
        if (i > from) s += ' ';
        s += (i < 10 ? "word0" : "word") + std::to_string(i);
    }
    return s;
}

// A paragraph of three lines, joined by the soft switch and shown in rows as wide as the window
// allows (the right margin is wider than the window), which follow a resize.
TEST(SoftWrapE2E, OWAsksThenShowsTheParagraphInRowsThatFollowTheWindow) {
    // Wrapped at the right margin of 65, so the lines read as one paragraph.
    auto s = openEditor("soft.WSu", words(1, 9) + "\n" + words(10, 18) + "\n" + words(19, 27) +
                                        "\n" + words(28, 30) + "\n\nend\n");
    ASSERT_TRUE(waitForStatus(*s, "Line 1  Col 1 ")) << s->dump();
    s->send(ctrl('o') + "r200\r");
    ASSERT_TRUE(waitForMessage(*s, "Right margin = 200")) << s->dump();

    s->send(ctrl('o') + "w");
    ASSERT_TRUE(s->waitForText("Switch to soft word wrap?")) << s->dump();
    s->send("y");
    ASSERT_TRUE(waitForMessage(*s, "Soft word wrap — paragraphs reflowed")) << s->dump();
    // 77 columns: eleven words and the space after them to a row.
    EXPECT_EQ(textRows(*s),
              (std::vector<std::string>{words(1, 11), words(12, 22), words(23, 30), "", "end"}))
        << s->dump();
    EXPECT_TRUE(waitForStatus(*s, "*soft.WSu")) << s->dump();

    s->resize(100, 24);  // 97 columns: fourteen words
    auto row = [&](int r) {
        std::string text = s->text(kTextX, cellY(r), 98);
        return text.erase(text.find_last_not_of(' ') + 1);
    };
    ASSERT_TRUE(s->waitFor([&] { return row(0) == words(1, 14); })) << s->dump();
    EXPECT_EQ(row(1), words(15, 28)) << s->dump();
    EXPECT_EQ(row(2), words(29, 30)) << s->dump();
    EXPECT_EQ(row(4), "end") << s->dump();

    s->send(std::string(keys::kDown) + std::string(keys::kEnd));  // stays on the second row
    const int endX = kTextX + static_cast<int>(words(15, 28).size());
    ASSERT_TRUE(s->waitFor([&] { return isCursorCell(s->cell(endX, cellY(1))); })) << s->dump();
}

// Typing at the start of a long line in soft wrap moves the text of every row after the
// cursor: what the terminal shows after a run of keys (a letter beyond ASCII among them, a
// Backspace) is what a fresh start on the typed text shows.
TEST(SoftWrapE2E, TypingAtTheStartOfALongLineShowsWhatAFreshStartShows) {
    static const char* const kWords[] = {"a", "harbour", "of", "the", "careful", "in", "village"};
    std::string line;
    for (size_t i = 0; line.size() < 12000; ++i) line += std::string(kWords[i * 5 % 7]) + " ";
    auto s = openEditor("long.WSu", line + "\nend\n");
    ASSERT_TRUE(waitForStatus(*s, "Line 1  Col 1 ")) << s->dump();
    for (const char* key : {"w", "o", "r", "d", " ", "\xCE\xBB", "x", "\x7f", "y", " "})
        s->send(key);
    ASSERT_TRUE(waitForStatus(*s, "Line 1  Col 9 ")) << s->dump();
    const std::vector<std::string> shown = textRows(*s);

    auto fresh = openEditor("typed.WSu", "word \xCE\xBBy " + line + "\nend\n");
    ASSERT_TRUE(waitForStatus(*fresh, "Line 1  Col 1 ")) << fresh->dump();
    EXPECT_EQ(shown, textRows(*fresh)) << s->dump() << fresh->dump();
}

}  // namespace
}  // namespace e2e
