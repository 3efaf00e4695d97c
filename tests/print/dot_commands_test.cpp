/*
 * Checks the dot commands, lines that set the page layout globals (margins, page length, header,
 * footer, spacing, offset, page numbering) when applyDotCommands runs or a frame is rendered. Each
 * test starts from resetGlobals and loadDocument, then looks at the globals, the document lines,
 * the cursor and gMessage after applying the commands, editing with keys, undoing, inserting a
 * page break or answering a prompt. Settings follow the document: a frame after a change applies
 * the dot lines again, and deleting them returns some settings to their defaults.
 */
#include "print/dot_commands.h"

#include <gtest/gtest.h>

#include "document/buffer.h"
#include "document/editing.h"
#include "document/undo.h"
#include "input/keys.h"
#include "input/prefix_commands.h"
#include "input/prompt.h"
#include "screen/editor_screen.h"
#include "support/document_support.h"

namespace {

using Lines = std::vector<std::string>;

// Resets the global editor state before each test, since every check here reads globals.
class DotCommands : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }
};

// Holds all the layout globals at once, so each case states every setting it expects, the
// unchanged ones too.
struct Layout {
    i64 lm, rm, pl, mt, mb, ls, po;
    std::string he, fo;
    bool pn;
    bool operator==(const Layout&) const = default;
};

// Reads the globals in the order of Layout's fields.
Layout layout() {
    return {gLeftMargin,  gRightMargin, gPageLength, gMarginTop, gMarginBottom,
            gLineSpacing, gPageOffset,  gHeader,     gFooter,    gPageNumbering};
}

// Lets gtest print both layouts when an EXPECT_EQ on them fails.
std::ostream& operator<<(std::ostream& os, const Layout& l) {
    return os << "lm " << l.lm << " rm " << l.rm << " pl " << l.pl << " mt " << l.mt << " mb "
              << l.mb << " ls " << l.ls << " po " << l.po << " he '" << l.he << "' fo '" << l.fo
              << "' pn " << l.pn;
}

TEST_F(DotCommands, EachCommandAndItsAcceptedValues) {
    // The settings after resetGlobals: left margin 0, right 65, page length 66, top 3, bottom 8,
    // spacing 1, offset 0, no header or footer, page numbering on.
    const Layout defaults{0, 65, 66, 3, 8, 1, 0, "", "", true};
    struct Case {
        Lines doc;
        Layout want;
    };
    // Gives a case's expected layout as the defaults with one change applied.
    const auto with = [&](auto change) {
        Layout l = defaults;
        change(l);
        return l;
    };
    // From the cases: values are cut to whole numbers (7.9 gives 7), a number followed by text
    // gives 0, a negative left margin, a zero page length, zero spacing, an empty header and a
    // non-number are ignored, 1e3 reads as 1000, huge values are held at 9999, and among repeated
    // commands the last well-formed one wins, while indented, upper-case and bare ones are
    // ignored.
    const Case cases[] = {
        {{".lm 7.9"}, with([](Layout& l) { l.lm = 7; })},
        {{".lm 7 cols"}, with([](Layout& l) { l.lm = 0; })},
        {{".lm -2"}, defaults},
        {{".rm abc"}, defaults},
        {{".rm 1e3"}, with([](Layout& l) { l.rm = 1000; })},
        {{".rm 1e300", ".lm 123456789"}, with([](Layout& l) { l.rm = l.lm = 9999; })},
        {{".pl 0"}, defaults},
        {{".pl 20", ".mt -1", ".mb 0"}, with([](Layout& l) { l.pl = 20, l.mt = -1, l.mb = 0; })},
        {{".he  Title # ", ".fo x"}, with([](Layout& l) { l.he = " Title # ", l.fo = "x"; })},
        {{".he "}, defaults},
        {{".ls 0", ".po -3"}, with([](Layout& l) { l.po = -3; })},
        {{".ls 2", ".po 4"}, with([](Layout& l) { l.ls = 2, l.po = 4; })},
        {{".opt", ".page"}, with([](Layout& l) { l.pn = false; })},
        {{".op", ".pn"}, defaults},
        {{".rm 40", ".rm 50", " .rm 30", ".RM 20", ".rm"}, with([](Layout& l) { l.rm = 50; })},
    };
    // Globals are reset for each case so one case's settings cannot carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc.front());
        resetGlobals();
        loadDocument(c.doc);
        applyDotCommands();
        EXPECT_EQ(layout(), c.want);
    }
}

TEST_F(DotCommands, DeletedLinesResetOnlyHeaderFooterAndPageSettings) {
    loadDocument({".rm 50", ".he Head", ".mt 1", ".op", "text"});
    qy_Render(80, 24);
    EXPECT_EQ(gRightMargin, 50);
    EXPECT_EQ(gHeader, "Head");
    // Four ctrl+y presses delete the four dot lines, leaving only "text".
    for (int i = 0; i < 4; ++i) Form_Key("ctrl+y");
    qy_Render(80, 24);
    EXPECT_EQ(gLines, Lines{"text"});
    // With the lines gone the right margin stays at 50, while header, top margin and page
    // numbering go back to their defaults.
    EXPECT_EQ(gRightMargin, 50);
    EXPECT_EQ(gHeader, "");
    EXPECT_EQ(gMarginTop, 3);
    EXPECT_TRUE(gPageNumbering);
    // Undo brings the lines back, and the next frame their settings.
    reconcileUndo();
    // One undo for each deleted line.
    for (int i = 0; i < 4; ++i) doUndo();
    qy_Render(80, 24);
    EXPECT_EQ(gHeader, "Head");
}

TEST_F(DotCommands, TypingIntoADotLineTakesEffectOnTheNextFrame) {
    // The cursor sits at row 0, column 5, the end of ".rm 4", so typing 0 turns it into ".rm 40".
    loadDocument({".rm 4", "text"}, {}, 0, 5);
    qy_Render(80, 24);
    EXPECT_EQ(gRightMargin, 4);
    Form_Key("0");
    qy_Render(80, 24);
    EXPECT_EQ(gRightMargin, 40);
    // A margin set by hand gives way to the dot line that sets it on the next frame.
    gRightMargin = 70;
    qy_Render(80, 24);
    EXPECT_EQ(gRightMargin, 40);
}

TEST_F(DotCommands, NonDocumentModeLeavesTheSettingsAlone) {
    // In non-document mode the dot lines are not applied: the right margin keeps its default 65
    // and the header stays empty.
    gNonDocument = true;
    loadDocument({".rm 30", ".he x"});
    qy_Render(80, 24);
    EXPECT_EQ(gRightMargin, 65);
    EXPECT_EQ(gHeader, "");
}

TEST_F(DotCommands, PageBreakInsertion) {
    struct Case {
        const char* name;
        Lines doc;
        HardFlags hard;
        i64 row, col;
        Lines want;
        HardFlags wantHard;
        i64 wantRow;
    };
    // A blank line with the cursor at column 0 becomes ".pa" itself; otherwise ".pa" goes after
    // the cursor's line. An empty line follows it either way, and the cursor lands on that line at
    // column 0. The new lines get the hard flag, while a replaced blank line keeps its own.
    const Case cases[] = {
        {"blank line at column 0 becomes .pa",
         {"a", "  ", "b"},
         {0, 0, 0},
         1,
         0,
         {"a", ".pa", "", "b"},
         {0, 0, 1, 0},
         2},
        {"text line: .pa after it",
         {"a", "b"},
         {0, 0},
         0,
         1,
         {"a", ".pa", "", "b"},
         {0, 1, 1, 0},
         2},
        {"blank line but not at column 0", {"  "}, {0}, 0, 1, {"  ", ".pa", ""}, {0, 1, 1}, 2},
        {"last line", {"a"}, {1}, 0, 0, {"a", ".pa", ""}, {1, 1, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetGlobals();
        loadDocument(c.doc, c.hard, c.row, c.col);
        insertPageBreak();
        EXPECT_EQ(gLines, c.want);
        EXPECT_EQ(gHard, c.wantHard);
        EXPECT_EQ(gRow, c.wantRow);
        EXPECT_EQ(gCol, 0);
        EXPECT_TRUE(gModified);
        EXPECT_EQ(gMessage, "Page break (.pa) inserted");
    }
}

TEST_F(DotCommands, DotLinesFromThePrompts) {
    struct Case {
        const char* mode;
        const char* answer;
        Lines want;
        const char* message;
    } cases[] = {
        {"insfn", "See page 4", {"text", ".fn See page 4", "more"}, "Footnote inserted"},
        {"insix", "Apple", {"text", ".ix Apple", "more"}, "Index entry inserted"},
        {"instc", "Intro", {"text", ".tc Intro", "more"}, "Contents entry inserted"},
        {"instc", "", {"text", "more"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        resetGlobals();
        // The cursor starts at row 0, column 2, inside "text"; the entry line goes after that
        // line.
        loadDocument({"text", "more"}, {}, 0, 2);
        openPrompt(c.mode, "label: ");
        // Typed key by key, with a space sent as the key name "space".
        for (const char* p = c.answer; *p; ++p) Form_Key(*p == ' ' ? "space" : std::string(1, *p));
        Form_Key("enter");
        EXPECT_EQ(gLines, c.want);
        EXPECT_EQ(gMessage, c.message);
        // The cursor is checked only when a line was added; an empty answer adds nothing and sets
        // no message.
        if (c.want.size() == 3) {
            EXPECT_EQ(gRow, 1);
        }
    }
    // On a blank line the entry replaces it and the cursor stays.
    resetGlobals();
    loadDocument({"a", "", "b"}, {}, 1, 0);
    insertDotLine(".index", "Index will be generated here on print/preview");
    EXPECT_EQ(gLines, (Lines{"a", ".index", "b"}));
    EXPECT_EQ(gRow, 1);
}

}  // namespace
