// Markdown export: CommonMark, with "~~" for strike-out and HTML tags where Markdown has no mark.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "export/export_model.h"
#include "export/part_stream.h"

// The document as Markdown: a paragraph per block, *italic*, **bold**, ~~strike-out~~,
// <u>, <sup> and <sub>; footnotes as [^1] with their text at the end; a page break as a
// thematic break. Every character of the text that Markdown would read as markup is escaped.
std::string markdownDocument(const ExportDoc& doc);

// The same text written a paragraph at a time; `doc` must outlive the writer.
std::unique_ptr<PartWriter> markdownWriter(const ExportDoc& doc);

// One paragraph's runs as Markdown, on one line.
std::string markdownParagraph(const std::vector<TextRun>& runs, bool plain);
