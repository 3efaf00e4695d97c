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

// The same without its paragraphs, which a DocumentParagraphs then reads one at a time: a large
// document is exported without a second copy of it in memory. `droppedChars` counts the title,
// header, footer and footnotes only.
ExportDoc buildExportHead();

// Paragraphs one at a time, each valid until the next call.
class ParagraphSource {
   public:
    virtual ~ParagraphSource() = default;
    virtual void rewind() = 0;
    // The next paragraph, or null after the last.
    virtual const ExportParagraph* next() = 0;
};

// The paragraphs a model holds.
class ParagraphList : public ParagraphSource {
   public:
    explicit ParagraphList(const std::vector<ExportParagraph>& paragraphs)
        : paragraphs_(paragraphs) {}
    void rewind() override { at_ = 0; }
    const ExportParagraph* next() override {
        return at_ < paragraphs_.size() ? &paragraphs_[at_++] : nullptr;
    }

   private:
    const std::vector<ExportParagraph>& paragraphs_;
    size_t at_ = 0;
};

// The current document's paragraphs read from its lines as they are asked for, as buildExportDoc
// makes them (after buildExportHead has applied the dot commands). The document must not change
// while they are read.
class DocumentParagraphs : public ParagraphSource {
   public:
    explicit DocumentParagraphs(bool plain) : plain_(plain) {}
    void rewind() override;
    const ExportParagraph* next() override;
    // Characters left out of the paragraphs read since the last rewind.
    i64 dropped() const { return dropped_; }

   private:
    void endParagraph();
    void push(ExportParagraph p);
    void keptLine(std::string_view line, unsigned char kind);
    void footnote();
    void dotLine(std::string_view line);

    bool plain_;
    i64 line_ = 0;  // the next line to read
    i64 dropped_ = 0;
    i64 pushed_ = 0;                         // paragraphs made so far
    i64 notes_ = 0;                          // footnotes met so far
    std::vector<std::string_view> pending_;  // text lines of the paragraph being read
    bool breakPending_ = false;
    bool keepPending_ = false;
    bool paragraphSinceBreak_ = false;
    // The last paragraph made waits for the footnotes that follow it; the one before is done.
    bool held_ = false;
    ExportParagraph last_;
    bool ready_ = false;
    ExportParagraph out_;
};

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
