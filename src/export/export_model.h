// The document as every export format sees it: paragraphs of formatted runs, footnotes, header
// and footer, and the page and paragraph settings of the dot commands. Built from the same lines
// and flags that printing reads; the writers only translate it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/globals.h"

// Character formatting a run carries; double-strike arrives as bold.
enum RunAttr : unsigned {
    kAttrBold = 1,
    kAttrItalic = 2,
    kAttrUnderline = 4,
    kAttrStrike = 8,
    kAttrSuper = 16,
    kAttrSub = 32,
};

struct TextRun {
    std::string text;  // clean UTF-8: no control characters other than tab
    unsigned attrs = 0;
    bool operator==(const TextRun&) const = default;
};

struct ExportParagraph {
    std::vector<TextRun> runs;
    std::vector<i64> notes;  // footnotes whose marks follow the text, indices into footnotes
    bool pageBreakBefore = false;
    bool keepWithNext = false;
    bool centred = false;  // one line its indentation centres between the margins
    // A line of code or a table row kept as it stands (kHardCodeLine, kHardTableRow; 0 for
    // text): one paragraph per line, its spaces kept as in `plain`.
    unsigned char kept = 0;
};

struct ExportDoc {
    std::string title;   // the file name without folder and extension
    bool plain = false;  // non-document mode: a paragraph per line, its spaces kept
    std::vector<ExportParagraph> paragraphs;
    std::vector<std::string> footnotes;
    // "#" stands for the page number, a tab for a run of spaces that holds parts apart; "" for
    // none.
    std::string header;
    std::string footer;
    bool pageNumberFooter = false;  // a centred page number, where there is no footer
    // Columns of the page as the document lays it out, ten to the inch; lines six to the inch.
    i64 leftMargin = 0;
    i64 rightMargin = 65;
    i64 lineSpacing = 1;
    i64 pageLength = 66;
    i64 marginTop = 3;
    i64 marginBottom = 8;
    i64 droppedChars = 0;  // control characters no export format can hold, left out
};

// The current document with its dot commands applied (none in non-document mode).
ExportDoc buildExportDoc();

// The runs of one paragraph made of `lines`. Print controls toggle formatting across the line
// ends; whatever is still on at the end stops there. Runs of white space become one space and
// the ends are trimmed unless `plain`, where each line is its own paragraph as it stands.
// Characters the formats cannot hold are left out and counted in `dropped`.
std::vector<TextRun> paragraphRuns(const std::vector<std::string_view>& lines, bool plain,
                                   i64& dropped);

// A header or footer for formats without pages: the page number left out, with the word
// "page" that introduced it and the punctuation left dangling; parts apart stay tabs.
std::string withoutPageNumber(const std::string& text);

// Page measures in twentieths of a point (1440 to the inch), as the office formats take them.
struct PageGeometry {
    i64 width, height;            // US Letter unless the page length maps
    i64 marginTop, marginBottom;  // of the page
    i64 marginLeft, marginRight;
    i64 indentLeft, indentRight;  // of every paragraph, from the margins
};
PageGeometry pageGeometry(const ExportDoc& doc);
