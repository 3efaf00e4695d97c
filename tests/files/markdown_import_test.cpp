/*
 * These tests check the Markdown importer. markdownToLines turns Markdown text into document lines
 * plus one hard flag per line: 0 for a soft wrap, 1 for a hard return, or the code-line and
 * table-row marks that editing must leave alone. Most tests compare that output with expected
 * lines written in the brace notation of withControls(). Two tests load the result into the editor
 * globals and run reformatting, typing and wrapping over it. The last test covers
 * importedDocumentName and importMarkdownFile, which replace the loaded document and report in
 * gMessage.
 */
#include "files/markdown_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "document/buffer.h"
#include "document/editing.h"
#include "files/document_files.h"
#include "support/document_support.h"
#include "support/print_controls.h"
#include "support/scratch_dir.h"
#include "wrap/hard_wrap.h"
#include "wrap/wrap_modes.h"

namespace {

using Lines = std::vector<std::string>;

class MarkdownImport : public ::testing::Test {
   protected:
    // resetGlobals runs first so no editor state carries over from an earlier test; the expected
    // wrap points below depend on the ragged 30-column margin.
    void SetUp() override {
        resetGlobals();
        gJustify = false;  // ragged lines keep the expected texts readable
        gRightMargin = 30;
    }
};

// A line flagged 0 continues onto the next line; 1 ends it with a hard return. In the first case,
// "One two three four five six" is 27 columns and adding " seven" would make 33, past the margin
// of 30, so the line breaks softly there.
TEST_F(MarkdownImport, BlocksBecomeWrappedLinesWithHardReturnsAndBlankLines) {
    struct Case {
        const char* name;
        const char* markdown;
        Lines lines;
        std::vector<unsigned char> hard;
    } cases[] = {
        {"paragraph wrapped at the right margin",
         "One two three four five six seven\neight nine.\n\nNext.",
         {"One two three four five six", "seven eight nine.", "", "Next."},
         {0, 1, 1, 1}},
        {"heading as a bold line", "# Big *news*\ntext", {"{Big }news}{", "", "text"}, {1, 1, 1}},
        {"list markers kept, continuation indented",
         "- first item that is long enough to wrap\n- second\n\n3) third",
         {"- first item that is long", "  enough to wrap", "- second", "", "3) third"},
         {0, 1, 1, 1, 1}},
        {"nested list", "1. a\n   - b\n2. c", {"1. a", "   - b", "2. c"}, {1, 1, 1}},
        {"block quote indented", "> quoted\n\nafter", {"    quoted", "", "after"}, {1, 1, 1}},
        {"code keeps its lines, none a dot command",
         "```\n.he header?\n  two  spaces\n```",
         {" .he header?", "  two  spaces"},
         {kHardCodeLine, kHardCodeLine}},
        {"text never starts a dot command",
         ".pa is text\n\n...and so",
         {" .pa is text", "", " ...and so"},
         {1, 1, 1}},
        {"thematic break is a page break",
         "a\n\n---\n\nb",
         {"a", "", ".pa", "", "b"},
         {1, 1, 1, 1, 1}},
        {"hard line break ends a line inside the paragraph",
         "one\\\ntwo  \nthree",
         {"one", "two", "three"},
         {1, 1, 1}},
        {"links keep their address, images their text",
         "[site](http://x.org) <http://y.org> ![logo](l.png)",
         {"site (http://x.org)", "http://y.org [image: logo]"},
         {0, 1}},
    };
    for (const Case& c : cases) {
        const ImportedLines got = markdownToLines(c.markdown);
        Lines want;
        // Only the expected lines go through withControls; the importer's own output is compared
        // byte for byte.
        for (const std::string& line : c.lines) want.push_back(withControls(line));
        EXPECT_EQ(got.lines, want) << c.name;
        EXPECT_EQ(got.hard, HardFlags(c.hard.begin(), c.hard.end())) << c.name;
    }
}

// Short aliases keep the flag columns of the case tables aligned.
constexpr unsigned char T = kHardTableRow, C = kHardCodeLine;

// Alignment from the delimiter row, a cell of wide characters, an escaped pipe, emphasis that
// takes no room, and a row that would start a dot command.
TEST_F(MarkdownImport, TablesBecomeAlignedRowsUnderARule) {
    // Columns are padded to the widest cell, with two spaces between columns. For "李雷" (two wide
    // characters, four cells), Item's width of 4 gives two separator spaces; centered "1" in Qty's
    // width of 3 gives " 1 "; "a | b" fills Note's width of 5. The result is "李雷   1   a | b".
    // Bold "x" takes one cell, so it is right-aligned after four spaces.
    struct Case {
        const char* name;
        const char* markdown;
        Lines lines;
        std::vector<unsigned char> hard;
    } cases[] = {
        {"columns padded as aligned, wide characters two cells",
         "| Item | Qty | Note |\n"
         "|:-----|:---:|-----:|\n"
         "| 李雷 | 1 | a \\| b |\n"
         "| pen | 12 | **x** |\n\n"
         "After.",
         {"Item  Qty   Note", "----  ---  -----", "李雷   1   a | b", "pen   12       \x02x\x02",
          "", "After."},
         {T, T, T, T, 1, 1}},
        {"a dot-led row moves the table right", "| .a | b |\n|---|---|\n| c |\n",
         {" .a  b", " --  -", " c"},
         {T, T, T}},
    };
    for (const Case& c : cases) {
        const ImportedLines got = markdownToLines(c.markdown);
        EXPECT_EQ(got.lines, c.lines) << c.name;
        EXPECT_EQ(got.hard, HardFlags(c.hard.begin(), c.hard.end())) << c.name;
    }
}

// The blank line between the two indented blocks joins them into one code block. The table's long
// cell is there so that wrapping has something to try on a table row.
const char* const kCodeAndTable =
    "```c\n"
    "int main(void) {\n"
    "\n"
    "    return  0;   /* a comment long enough to pass the margin */\n"
    "}\n"
    "```\n"
    "\n"
    "    indented\n"
    "\n"
    "      code\n"
    "\n"
    "| Name | Amount |\n"
    "|------|-------:|\n"
    "| a rather long name for a cell | 1 |\n";

TEST_F(MarkdownImport, CodeBlocksKeepEveryLineAsWritten) {
    const ImportedLines got = markdownToLines(kCodeAndTable);
    // The fence lines are dropped. Indented code loses only its first four columns, so "
    // code" keeps two spaces. The blank inside the indented block is flagged as code, but the
    // blank between blocks is an ordinary hard return.
    EXPECT_EQ(Lines(got.lines.begin(), got.lines.begin() + 8),
              (Lines{"int main(void) {", "", "    return  0;   /* a comment long enough to pass the margin */",
                     "}", "", "indented", "", "  code"}));
    EXPECT_EQ(HardFlags(got.hard.begin(), got.hard.begin() + 8),
              (HardFlags{C, C, C, C, 1, C, C, C}));
}

// ^B on every line, typing past the margin at the end of a code line and a round of wrap modes
// change nothing in code or tables.
TEST_F(MarkdownImport, ReformatAndWrappingLeaveCodeAndTablesAlone) {
    const ImportedLines imported = markdownToLines(kCodeAndTable);
    loadDocument(imported.lines, imported.hard);
    // ^B from column 0 on every row, including the blank separators, must leave the whole buffer
    // unchanged.
    for (i64 row = 0; row < lineCount(); ++row) {
        gRow = row;
        gCol = 0;
        reformatParagraph();
        EXPECT_EQ(gLines, imported.lines) << "^B on line " << row;
    }
    // Row 2 is the return line that is already past the margin, so typing at its end is the case
    // most likely to trigger a wrap.
    gRow = 2;
    gCol = byteLen(docLine(2));
    insertChar("x");
    wrapInsertIfNeeded();
    EXPECT_EQ(docLine(2), imported.lines[2] + "x");
    EXPECT_EQ(lineCount(), static_cast<i64>(imported.lines.size()));
    // Removing the typed "x" restores row 2 before the split test.
    deleteCharLeft();
    // Enter inside a code line leaves both parts kept.
    gCol = 4;
    // Splitting "    return..." at column 4 gives two rows, and both must keep the code mark.
    splitLine();
    EXPECT_TRUE(keptAt(2));
    EXPECT_TRUE(keptAt(3));
    // At the start of row 3, this joins it back onto row 2. The ASSERT stops the test here because
    // the wrap checks below need the original buffer.
    deleteCharLeft();
    ASSERT_EQ(gLines, imported.lines);

    // After a mode switch and a full rewrap, every row keeps its flag as well as its text.
    applySoftSwitch();
    wrapAllParagraphs();
    EXPECT_EQ(gLines, imported.lines);
    for (i64 row = 0; row < lineCount(); ++row)
        EXPECT_EQ(hardFlagAt(row), imported.hard[static_cast<size_t>(row)]) << row;
}

// Slices are cut at blank lines: a definition at the end of the file still serves a link at its
// start, and a code block with blank lines that runs past a slice's size stays one block.
TEST_F(MarkdownImport, BigFilesReadAsOneAcrossSlices) {
    // At 60 columns the 38-column first paragraph stays on one line, so lines[0] can be checked
    // whole.
    gRightMargin = 60;
    std::string md = "See [the site][far].\n\n```\n";
    // Each code line is followed by a blank, so the fence holds 40000 lines. That block stretches
    // far past any slice size while still containing many blank lines.
    for (int i = 0; i < 20000; ++i) md += "code line " + std::to_string(i) + "\n\n";
    md += "```\n\n";
    for (int i = 0; i < 1000; ++i) md += "Filler paragraph number " + std::to_string(i) + ".\n\n";
    // The label is "FAR" here and "far" in the link, so reference matching must ignore case.
    md += "[FAR]: http://example.org/far\n";
    const ImportedLines got = markdownToLines(md);
    ASSERT_GE(got.lines.size(), 3u);
    EXPECT_EQ(got.lines[0], "See the site (http://example.org/far).");
    EXPECT_EQ(std::count(got.hard.begin(), got.hard.end(), C), 40000);
    // Index 0 is the paragraph and index 1 its blank, so code line i lands at 2 + 2i; for i =
    // 19999 that is 40000.
    EXPECT_EQ(got.lines[2 + 39998], "code line 19999");
    EXPECT_EQ(got.lines.back(), "Filler paragraph number 999.");
}

TEST_F(MarkdownImport, EmphasisBecomesPrintControlsOnEveryLineItCovers) {
    struct Case {
        const char* markdown;
        const char* line;  // in the brace notation of withControls()
    } cases[] = {
        {"*i* **b** ***bi*** ~~s~~", "}i} {b{ }{bi{} |s|"},
        {"<b>b</b> <i>i</i> <u>u</u> <del>d</del> x<sup>2</sup> H<sub>2</sub>O",
         "{b{ }i} _u_ |d| x^2^ H`2`O"},
        {"*a *b* c*", "}a b c}"},  // nested emphasis of one kind is one run
        {"\\*no\\* \\~\\~no\\~\\~ `~~code~~` a ~~ b ~~ c", "*no* ~~no~~ ~~code~~ a ~~ b ~~ c"},
        {"~~open only", "~~open only"},
    };
    // A wide margin keeps each case on one line, so only lines[0] is checked.
    gRightMargin = 60;
    for (const Case& c : cases) {
        const ImportedLines got = markdownToLines(c.markdown);
        ASSERT_FALSE(got.lines.empty()) << c.markdown;
        EXPECT_EQ(got.lines[0], withControls(c.line)) << c.markdown;
    }
    // The line after the wrap opens bold again and closes it at the end.
    gRightMargin = 30;
    // "bold across a line that wraps" is 29 columns and " here" would reach 34, so the line wraps.
    // Each part is closed and opened on its own line.
    EXPECT_EQ(markdownToLines("**bold across a line that wraps here**").lines,
              (Lines{withControls("{bold across a line that wraps{"), withControls("{here{")}));
}

TEST_F(MarkdownImport, FootnotesBecomeDotLinesAfterTheirParagraph) {
    const ImportedLines got = markdownToLines(
        "Text[^a] and more[^b].\n\nNext.\n\n[^a]: First *note*.\n[^b]: Second\n    goes on.\n"
        "[^c]: Never used.\n");
    // Notes follow the paragraph that cites them, in citation order, and lose their emphasis. The
    // indented line joins its note. An unused definition still appears, at the end.
    EXPECT_EQ(got.lines, (Lines{"Text and more.", ".fn First note.", ".fn Second goes on.", "",
                                "Next.", ".fn Never used."}));
    // A reference without a definition stays text.
    EXPECT_EQ(markdownToLines("See [^x].").lines, (Lines{"See [^x]."}));
}

TEST_F(MarkdownImport, HostileBytesNeverBecomeControlsOrCommands) {
    const ImportedLines got = markdownToLines(
        "a\x02"
        "b\x01\x1b[31mc\x7f\n\n\xff\xfe bad\n\n    .fn not a note");
    // Stray control bytes are removed. The two invalid bytes each become U+FFFD in UTF-8. An
    // indented ".fn" is code and gets a leading space, so it is not read as a command.
    EXPECT_EQ(got.lines,
              (Lines{"ab[31mc", "", "\xEF\xBF\xBD\xEF\xBF\xBD bad", "", " .fn not a note"}));
    // Empty input still yields one empty line, not an empty document.
    EXPECT_EQ(markdownToLines("").lines, (Lines{""}));
    // 100000 nested quote markers must still produce a single line.
    EXPECT_EQ(markdownToLines(std::string(100000, '>') + "deep").lines.size(), 1u);
}

// Random bytes, heavy in Markdown's own characters: whatever the file holds, the lines keep the
// document's rules. The only lines that begin with "." are the import's own page breaks and
// footnotes, and no byte below a space but tab and the print controls gets in.
TEST_F(MarkdownImport, RandomInputKeepsTheDocumentsRules) {
    // The fixed seed makes any failing input repeat on every run.
    std::mt19937 rng(17);
    // "\n\n" and "  " appear twice so that blank lines and spaces come up more often.
    const std::string alphabet = "*_~`[]()<>!#-+.:^\\|&\n\n  ab12\t\x02\x19\x01\x1b\xc3\xa9\xff";
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 399, so empty input is among the cases.
        std::string md(rng() % 400, ' ');
        for (char& c : md) c = alphabet[rng() % alphabet.size()];
        const ImportedLines got = markdownToLines(md);
        ASSERT_FALSE(got.lines.empty());
        // Every line needs its own hard flag.
        ASSERT_EQ(got.hard.size(), got.lines.size());
        for (const std::string& line : got.lines) {
            EXPECT_TRUE(!line.starts_with('.') || line == ".pa" || line.starts_with(".fn "))
                << line;
            for (const char c : line) {
                const auto b = static_cast<unsigned char>(c);
                EXPECT_TRUE(b >= 0x20 || b == '\t' || isPrintControlByte(b)) << md;
            }
        }
    }
}

TEST_F(MarkdownImport, ImportedDocumentTakesTheNameWithWSuAndStartsModified) {
    struct Name {
        const char* path;
        const char* doc;
    } names[] = {{"notes.md", "notes.WSu"},  {"dir.md/README.MD", "dir.md/README.WSu"},
                 {"a.markdown", "a.WSu"},    {"README", "README.WSu"},
                 {"dir/.md", "dir/.md.WSu"}, {"x.txt", "x.txt.WSu"}};
    for (const Name& n : names) EXPECT_EQ(importedDocumentName(n.path), n.doc) << n.path;

    ScratchDir dir;
    loadDocument({"old text"});
    // When the import fails, the current buffer stays as it was and gMessage starts with "Cannot
    // import <path>: ".
    EXPECT_FALSE(importMarkdownFile(dir.file("missing.md")));
    EXPECT_EQ(gLines, (Lines{"old text"}));
    EXPECT_EQ(gMessage.rfind("Cannot import " + dir.file("missing.md") + ": ", 0), 0u) << gMessage;

    const std::string md = dir.write("notes.md", "# Title\n\nBody.\n");
    // Read as plain text, the file gives four lines including a trailing empty one; the import
    // gives three.
    loadFile(md);  // opened the ordinary way, Markdown is plain text
    EXPECT_EQ(gLines, (Lines{"# Title", "", "Body.", ""}));
    ASSERT_TRUE(importMarkdownFile(md));
    EXPECT_EQ(gLines, (Lines{withControls("{Title{"), "", "Body."}));
    EXPECT_EQ(gFileName, dir.file("notes.WSu"));
    EXPECT_TRUE(gModified);
    EXPECT_TRUE(gIsUnicode);
    // gFileId goes back to its default value, and gModified is set because nothing has been saved
    // under the new name yet.
    EXPECT_EQ(gFileId, FileId{});
    EXPECT_EQ(gMessage, "Imported " + md + " as " + dir.file("notes.WSu") + " (3 lines)");
}

}  // namespace
