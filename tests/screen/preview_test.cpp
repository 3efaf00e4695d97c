/*
 * Drives the print preview. It opens on the loaded document and draws one header row, then rows of
 * paper that show each page's lines, its number and a rule before the next page. It checks how
 * keys scroll the preview, how rendering holds the top within the document and how leaving leaves
 * the document untouched. It also checks that a page-length line takes effect on the next frame.
 */
#include "screen/preview.h"

#include <gtest/gtest.h>

#include "input/keys.h"
#include "screen/editor_screen.h"
#include "support/document_support.h"

namespace {

const Style kHdr = makeStyle("#10204a", "#ffd166", true);
const Style kPage = makeStyle("#101010", "#f4f4f4");

class Preview : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }
    static std::vector<std::string> numbered(int n) {
        std::vector<std::string> lines;
        for (int i = 1; i <= n; ++i) lines.push_back("line " + std::to_string(i));
        return lines;
    }
};

TEST_F(Preview, HeaderRowAndPaperRowsFillTheWindow) {
    loadDocument({"hello", ".pa", "world"});
    gFileName = "memo.WSu";
    openPreview();
    const Screen s = qy_Render(60, 10);
    ASSERT_EQ(s.size(), 10u);
    EXPECT_EQ(
        s[0].plainText(),
        std::string(" PREVIEW  -  memo.WSu    line 1/7    (arrows/PgUp/PgDn scroll, Esc exits)")
            .substr(0, 60));
    // The rule is 24 + 8 + 12 = 44 cells, narrower than the 60-cell window. Trailing spaces are
    // trimmed before comparing.
    std::string rule;
    for (int i = 0; i < 24; ++i) rule += "─";
    rule += " page 2 ";
    for (int i = 0; i < 12; ++i) rule += "─";
    const std::vector<std::string> want = {"hello", "", std::string(32, ' ') + "1", rule,
                                           "world", "", std::string(32, ' ') + "2", "",
                                           ""};
    for (size_t r = 1; r < s.size(); ++r) {
        SCOPED_TRACE(r);
        // Every paper row, blank ones included, is padded to the full width in the page style.
        EXPECT_EQ(s[r].cellCount(), 60);
        std::string text = s[r].plainText();
        text.erase(text.find_last_not_of(' ') + 1);
        EXPECT_EQ(text, want[r - 1]);
        for (const ::Run& run : s[r].runs) EXPECT_EQ(run.style, kPage);
    }
    EXPECT_EQ(s[0].cellCount(), 60);
    for (const ::Run& run : s[0].runs) EXPECT_EQ(run.style, kHdr);
}

TEST_F(Preview, ScrollingKeysAndLeaving) {
    loadDocument(numbered(200));
    openPreview();
    // A frame is drawn before the keys. At this height, pgdown moves the top by 22. Then ctrl+x
    // and up cancel each other, and ctrl+e moves up one, giving 21.
    qy_Render(80, 24);
    Form_Key("pgdown");
    EXPECT_EQ(gPrevTop, 22);
    Form_Key("ctrl+x");
    Form_Key("up");
    Form_Key("ctrl+e");
    EXPECT_EQ(gPrevTop, 21);
    gPrevTop = 4;
    Form_Key("pgup");
    // pgup from 4 stops at 0 rather than going negative.
    EXPECT_EQ(gPrevTop, 0);
    // Past the end, the next frame holds it at the last line.
    gPrevTop = 100000;
    const Screen s = qy_Render(80, 24);
    EXPECT_EQ(gPrevTop, 210);  // 3 pages of 58 lines and one of 37
    EXPECT_NE(s[0].plainText().find("line 211/211"), std::string::npos);
    // Each of these keys leaves the preview for edit mode with the same message. The "x" is not
    // typed into the document.
    for (const char* key : {"esc", "enter", "x"}) {
        openPreview();
        const std::vector<std::string> before = gLines;
        Form_Key(key);
        EXPECT_EQ(gMode, "edit");
        EXPECT_EQ(gMessage, "Left preview");
        EXPECT_EQ(gLines, before);
    }
}

TEST_F(Preview, EmptyBodyAndPageLengthChangesShowAtOnce) {
    gLines.clear();
    openPreview();
    Screen s = qy_Render(80, 5);
    EXPECT_NE(s[0].plainText().find("line 1/0"), std::string::npos);
    EXPECT_EQ(s[1].plainText(), std::string(80, ' '));

    std::vector<std::string> lines = numbered(20);
    // A ".pl 16" line at the start sets the page length. The next render uses it without reopening
    // the preview.
    lines.insert(lines.begin(), ".pl 16");
    loadDocument(lines);
    s = qy_Render(80, 30);
    EXPECT_EQ(s[8].plainText().find("───"),
              0u);  // after 5 body lines, the empty line and the number
}

}  // namespace
