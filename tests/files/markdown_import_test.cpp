#include "files/markdown_import.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/buffer.h"
#include "files/document_files.h"
#include "support/document_support.h"
#include "support/print_controls.h"
#include "support/scratch_dir.h"

namespace {

using Lines = std::vector<std::string>;

class MarkdownImport : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        gJustify = false;  // ragged lines keep the expected texts readable
        gRightMargin = 30;
    }
};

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
         {1, 1}},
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
        for (const std::string& line : c.lines) want.push_back(withControls(line));
        EXPECT_EQ(got.lines, want) << c.name;
        EXPECT_EQ(got.hard, HardFlags(c.hard.begin(), c.hard.end())) << c.name;
    }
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
    gRightMargin = 60;
    for (const Case& c : cases) {
        const ImportedLines got = markdownToLines(c.markdown);
        ASSERT_FALSE(got.lines.empty()) << c.markdown;
        EXPECT_EQ(got.lines[0], withControls(c.line)) << c.markdown;
    }
    // The line after the wrap opens bold again and closes it at the end.
    gRightMargin = 30;
    EXPECT_EQ(markdownToLines("**bold across a line that wraps here**").lines,
              (Lines{withControls("{bold across a line that wraps{"), withControls("{here{")}));
}

TEST_F(MarkdownImport, FootnotesBecomeDotLinesAfterTheirParagraph) {
    const ImportedLines got = markdownToLines(
        "Text[^a] and more[^b].\n\nNext.\n\n[^a]: First *note*.\n[^b]: Second\n    goes on.\n"
        "[^c]: Never used.\n");
    EXPECT_EQ(got.lines, (Lines{"Text and more.", ".fn First note.", ".fn Second goes on.", "",
                                "Next.", ".fn Never used."}));
    // A reference without a definition stays text.
    EXPECT_EQ(markdownToLines("See [^x].").lines, (Lines{"See [^x]."}));
}

TEST_F(MarkdownImport, HostileBytesNeverBecomeControlsOrCommands) {
    const ImportedLines got = markdownToLines(
        "a\x02"
        "b\x01\x1b[31mc\x7f\n\n\xff\xfe bad\n\n    .fn not a note");
    EXPECT_EQ(got.lines,
              (Lines{"ab[31mc", "", "\xEF\xBF\xBD\xEF\xBF\xBD bad", "", " .fn not a note"}));
    EXPECT_EQ(markdownToLines("").lines, (Lines{""}));
    EXPECT_EQ(markdownToLines(std::string(100000, '>') + "deep").lines.size(), 1u);
}

// Random bytes, heavy in Markdown's own characters: whatever the file holds, the lines keep the
// document's rules. The only lines that begin with "." are the import's own page breaks and
// footnotes, and no byte below a space but tab and the print controls gets in.
TEST_F(MarkdownImport, RandomInputKeepsTheDocumentsRules) {
    std::mt19937 rng(17);
    const std::string alphabet = "*_~`[]()<>!#-+.:^\\|&\n\n  ab12\t\x02\x19\x01\x1b\xc3\xa9\xff";
    for (int round = 0; round < 300; ++round) {
        std::string md(rng() % 400, ' ');
        for (char& c : md) c = alphabet[rng() % alphabet.size()];
        const ImportedLines got = markdownToLines(md);
        ASSERT_FALSE(got.lines.empty());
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
    EXPECT_FALSE(importMarkdownFile(dir.file("missing.md")));
    EXPECT_EQ(gLines, (Lines{"old text"}));
    EXPECT_EQ(gMessage.rfind("Cannot import " + dir.file("missing.md") + ": ", 0), 0u) << gMessage;

    const std::string md = dir.write("notes.md", "# Title\n\nBody.\n");
    loadFile(md);  // opened the ordinary way, Markdown is plain text
    EXPECT_EQ(gLines, (Lines{"# Title", "", "Body.", ""}));
    ASSERT_TRUE(importMarkdownFile(md));
    EXPECT_EQ(gLines, (Lines{withControls("{Title{"), "", "Body."}));
    EXPECT_EQ(gFileName, dir.file("notes.WSu"));
    EXPECT_TRUE(gModified);
    EXPECT_TRUE(gIsUnicode);
    EXPECT_EQ(gFileId, FileId{});
    EXPECT_EQ(gMessage, "Imported " + md + " as " + dir.file("notes.WSu") + " (3 lines)");
}

}  // namespace
