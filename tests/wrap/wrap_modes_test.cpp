// Wrap modes: ^O W going hard, soft, off and back, with the question before the first join, the
// reflow each switch does, and what it must keep (hard returns, undo in one step, no dot lines).
#include "wrap/wrap_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/buffer.h"
#include "document/undo.h"
#include "support/document_support.h"
#include "support/key_support.h"
#include "wrap/hard_wrap.h"

namespace {

using Lines = std::vector<std::string>;
using Flags = HardFlags;

class WrapModes : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        forgetHardLayouts();
        gRightMargin = 20;
        gJustify = false;
    }
    static Flags flags() { return Flags(gHard.begin(), gHard.end()); }
};

TEST_F(WrapModes, OWCyclesHardSoftOffHard) {
    loadDocument({"A first paragraph", "of two lines.", "", "  An indented line", ".pa",
                  "One single line wider than the margin"},
                 {0, 1, 0, 1, 1, 1});
    const Lines hard = gLines;

    pressKeys({"ctrl+o", "w"});  // the join needs a yes first
    EXPECT_EQ(gDialog, "softwrap");
    EXPECT_EQ(gWrapMode, "hard");
    EXPECT_EQ(gLines, hard);
    pressKeys({"y"});
    EXPECT_EQ(gWrapMode, "soft");
    EXPECT_FALSE(gWordWrap);
    EXPECT_EQ(gMessage, "Soft word wrap — paragraphs reflowed (Edit > Undo reverts)");
    EXPECT_EQ(gLines, (Lines{"A first paragraph of two lines.", "", "  An indented line", ".pa",
                             "One single line wider than the margin"}));
    EXPECT_EQ(flags(), (Flags{1, 0, 1, 1, 1}));

    pressKeys({"ctrl+o", "w"});
    EXPECT_EQ(gWrapMode, "off");
    EXPECT_FALSE(gWordWrap);
    EXPECT_EQ(gMessage, "Word wrap off");
    EXPECT_EQ(gLines.size(), 5u);

    pressKeys({"ctrl+o", "w"});  // nothing was edited: the text comes back as it was
    EXPECT_EQ(gWrapMode, "hard");
    EXPECT_TRUE(gWordWrap);
    EXPECT_EQ(gMessage, "Hard word wrap — paragraphs re-wrapped to the margin");
    EXPECT_EQ(gLines, hard);
    EXPECT_EQ(flags(), (Flags{0, 1, 0, 1, 1, 1}));

    gWrapMode = "off";  // set as the configuration does: nothing joined to remember
    pressKeys({"ctrl+o", "w"});
    EXPECT_EQ(gLines, (Lines{"A first paragraph of", "two lines.", "", "  An indented line", ".pa",
                             "One single line", "wider than the", "margin"}));
    EXPECT_EQ(flags(), (Flags{0, 1, 0, 1, 1, 0, 0, 1}));

    pressKeys({"ctrl+o", "w"});  // accepted once: not asked again
    EXPECT_EQ(gDialog, "");
    EXPECT_EQ(gWrapMode, "soft");
}

TEST_F(WrapModes, SingleLineParagraphsSwitchWithoutTheQuestion) {
    loadDocument({"one", "", "two"}, {0, 0, 1});
    gModified = false;
    cycleWrapMode();
    EXPECT_EQ(gDialog, "");
    EXPECT_EQ(gWrapMode, "soft");
    EXPECT_EQ(gLines, (Lines{"one", "", "two"}));
    EXPECT_TRUE(gModified);
}

TEST_F(WrapModes, DecliningTheQuestionChangesNothing) {
    loadDocument({"a paragraph", "of two lines"}, {0, 1});
    gModified = false;
    pressKeys({"ctrl+o", "w", "n"});
    EXPECT_EQ(gWrapMode, "hard");
    EXPECT_EQ(gMessage, "Stayed in hard wrap");
    EXPECT_EQ(gLines, (Lines{"a paragraph", "of two lines"}));
    EXPECT_FALSE(gModified);
    EXPECT_FALSE(gSoftWrapWarned);
}

// Text wrapped at the margin survives a trip to soft wrap and back, one undo step each way.
TEST_F(WrapModes, CollapseAndRewrapRoundTrip) {
    const Lines words = wrapWords(
        "It was the best of times, it was the worst of times, it was the age of wisdom.", 20);
    Lines doc = words;
    doc.push_back("");
    doc.push_back("Short one.");
    Flags hard(words.size(), 0);
    hard.back() = 1;
    hard.push_back(0);
    hard.push_back(1);
    loadDocument(doc, hard, 2, 3);

    gSoftWrapWarned = true;
    cycleWrapMode();
    ASSERT_EQ(gLines.size(), 3u);
    EXPECT_EQ(gRow, 0);  // on the character it stood on, in the joined paragraph
    EXPECT_EQ(gLines[0].substr(static_cast<size_t>(gCol), 6), doc[2].substr(3, 6));
    reconcileUndo();
    doUndo();
    EXPECT_EQ(gLines, doc);
    doRedo();
    ASSERT_EQ(gLines.size(), 3u);

    gWrapMode = "off";
    cycleWrapMode();
    EXPECT_EQ(gLines, doc);
    EXPECT_EQ(flags(), hard);
}

// A ragged text (breaks nowhere near the margin, a line wider than it, indentation) goes
// through hard, soft, off and hard with no edit and comes back byte for byte; an edit in soft
// wrap re-wraps its own paragraph only.
TEST_F(WrapModes, ARoundOfSwitchesRewrapsOnlyWhatWasEdited) {
    const Lines ragged = {"Short",
                          "and then a much longer line",
                          "x.",
                          "",
                          "   Indented start",
                          "  and  odd   spacing",
                          "",
                          "A single line far wider than the twenty columns",
                          "",
                          "last para",
                          "of three",
                          "lines"};
    const Flags hard = {0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 1};
    loadDocument(ragged, hard);
    gSoftWrapWarned = true;
    for (int k = 0; k < 3; ++k) cycleWrapMode();
    EXPECT_EQ(gWrapMode, "hard");
    EXPECT_EQ(gLines, ragged);
    EXPECT_EQ(flags(), hard);

    // Undoing the soft switch is no edit either.
    cycleWrapMode();
    reconcileUndo();
    doUndo();
    cycleWrapMode();
    cycleWrapMode();
    EXPECT_EQ(gLines, ragged);

    cycleWrapMode();
    ASSERT_EQ(gLines[6], "last para of three lines");
    gRow = 6;
    gCol = 0;
    pressKeys({"N", "e", "w", "space"});
    cycleWrapMode();
    cycleWrapMode();
    Lines want(ragged.begin(), ragged.begin() + 9);
    for (const char* line : {"New last para of", "three lines"}) want.emplace_back(line);
    EXPECT_EQ(gLines, want);
}

// Through every switch the cursor stays on its character, in the paragraph it was in: through
// the joins, the restored layout and a re-wrap that justifies.
TEST_F(WrapModes, TheCursorStaysOnItsCharacter) {
    const Lines doc = {"one two", "three four", "", "five six", "seven eight nine ten eleven"};
    const Flags hard = {0, 1, 0, 0, 1};
    // The next few characters from the cursor on, spaces left out: re-spacing changes those.
    auto ahead = [](std::string_view line, i64 col) {
        std::string out;
        for (char ch : line.substr(static_cast<size_t>(col)))
            if (ch != ' ' && out.size() < 4) out += ch;
        return out;
    };
    struct Case {
        i64 row, col;
    } cases[] = {{0, 0}, {0, 3}, {0, 4}, {1, 6}, {1, 10}, {2, 0}, {3, 2}, {4, 12}};
    gSoftWrapWarned = true;
    for (const Case& c : cases) {
        loadDocument(doc, hard, c.row, c.col);
        gRightMargin = 12;
        gJustify = true;
        const std::string want = ahead(doc[static_cast<size_t>(c.row)], c.col);
        for (const char* step :
             {"soft", "off", "hard (kept)", "soft", "off", "hard (re-wrapped)"}) {
            if (std::string_view(step) == "hard (re-wrapped)") forgetHardLayouts();
            cycleWrapMode();
            EXPECT_EQ(ahead(curLine(), gCol).substr(0, want.size()), want)
                << step << " from " << c.row << ":" << c.col;
        }
    }
}

TEST_F(WrapModes, ReflowsKeepHardReturnsAndStartNoLineWithAFullStop) {
    // An address typed with Enter after each line, and prose whose ".5" must not start a line.
    loadDocument({"Jane Doe", "1 High St", "Springfield", "",
                  "The price rose by .5 percent in the last quarter."},
                 {1, 1, 1, 0, 1});
    gRightMargin = 18;
    gWrapMode = "off";
    cycleWrapMode();
    EXPECT_EQ(Lines(gLines.begin(), gLines.begin() + 4),
              (Lines{"Jane Doe", "1 High St", "Springfield", ""}));
    EXPECT_EQ(Flags(gHard.begin(), gHard.begin() + 3), (Flags{1, 1, 1}));
    for (std::string_view line : gLines) EXPECT_FALSE(line.starts_with(".")) << line;
    EXPECT_EQ(gHard[gHard.size() - 1], 1);

    gSoftWrapWarned = true;
    cycleWrapMode();
    EXPECT_EQ(gLines.back(), "The price rose by .5 percent in the last quarter.");
    EXPECT_EQ(flags(), (Flags{1, 1, 1, 0, 1}));
}

TEST_F(WrapModes, TheConfigurationEntryOnlySetsTheMode) {
    loadDocument({"a paragraph", "of two lines"}, {0, 1});
    for (const char* want : {"soft", "off", "hard"}) {
        cycleWrapSetting();
        EXPECT_EQ(gWrapMode, want);
        EXPECT_EQ(gWordWrap, std::string(want) == "hard");
        EXPECT_EQ(gLines, (Lines{"a paragraph", "of two lines"}));
    }
    gWrapMode = "bogus";
    cycleWrapSetting();
    EXPECT_EQ(gWrapMode, "hard");
}

}  // namespace
