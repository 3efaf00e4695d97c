/*
 * Checks three ways of fitting text to a width. qyFit pads or cuts by bytes. fitChars pads or cuts
 * by characters. promptLine builds a prompt row from a label and an answer. Each promptLine case
 * checks the exact row and also checks that its terminal cell width never exceeds the requested
 * width.
 */
#include "screen/fit.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace {

TEST(QyFit, PadsOrCutsByBytes) {
    EXPECT_EQ(qyFit("abc", 5), "abc  ");
    EXPECT_EQ(qyFit("abcdef", 3), "abc");
    EXPECT_EQ(qyFit("abc", 0), "");
    // A negative width gives an empty string, the same as zero.
    EXPECT_EQ(qyFit("abc", -2), "");
    EXPECT_EQ(qyFit("é", 3), "é ");  // two bytes plus one space
}

TEST(FitChars, PadsOrCutsByCharacters) {
    // Counting characters keeps "é" (two bytes) and "€" (three bytes) whole, and drops only the
    // "x".
    EXPECT_EQ(fitChars("é€x", 2), "é€");
    EXPECT_EQ(fitChars("é", 3), "é  ");
    EXPECT_EQ(fitChars("abc", 0), "");
}

// Wider than any row: the question must still be read from its start.
const std::string kQuestion =
    "Unsaved changes to chapter-one.WSu will be lost \u2014 open chapter-two.WSu anyway? (Y/N)";

// A row opens with one space and ends with the "░" cursor. When text is cut, "…" marks each cut: a
// label keeps its start and an answer keeps its end.
TEST(PromptLine, KeepsTheLabelsStartAndTheAnswersEnd) {
    const struct {
        const char* what;
        std::string label, answer;
        i64 width;
        std::string line;
    } cases[] = {
        {"fits: padded by bytes as before", "Find: ", "abc", 14, " Find: abc░ "},
        {"fits in cells, not in bytes", "Find: ", "abcdef", 14, " Find: abcdef░"},
        {"too long: the end stays", "Find: ", "abcdefghij", 14, " Find: …fghij░"},
        {"wide characters counted by cells", "Find: ", "日本語の検索", 14, " Find: …検索░ "},
        {"label too wide: its start, and the answer's end", "A very long label: ", "xyz123", 8,
         " A v……3░"},
        {"a question wider than the row: its start, cut at its end", kQuestion, "", 40,
         " Unsaved changes to chapter-one.WSu wi…░"},
        {"the answer keeps a few cells", kQuestion, "yes", 40,
         " Unsaved changes to chapter-one.WSu…yes░"},
        {"a long answer under a long label: twelve cells of its end", kQuestion,
         std::string(50, 'a') + "end", 60,
         " Unsaved changes to chapter-one.WSu will be lo……aaaaaaaaend░"},
        {"a pasted megabyte: its end", "Find: ", std::string(1 << 20, 'x') + "tail", 14,
         " Find: …xtail░"},
        {"a megabyte of two-byte characters", "Find: ", repeatText("é", 1 << 19), 14,
         " Find: …ééééé░"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string line = promptLine(c.label, c.answer, c.width);
        EXPECT_EQ(line, c.line);
        // Cells rather than bytes are checked, because "…", "░" and CJK are multi-byte. For
        // example, " Find: …検索░ " is 7 + 1 + 4 + 1 + 1 = 14 cells.
        EXPECT_LE(textCellWidth(line), c.width);
    }
}

}  // namespace
