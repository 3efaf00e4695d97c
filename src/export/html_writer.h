// HTML export: one self-contained HTML5 file in UTF-8.
#pragma once

#include <memory>
#include <string>

#include "export/export_model.h"
#include "export/part_stream.h"

// The document as an HTML page: paragraphs with their formatting, the header before and the
// footer after the text, footnotes as a linked list at the end. Everything from the document is
// escaped text; the page's own policy forbids scripts and outside resources.
std::string htmlDocument(const ExportDoc& doc);

// The same page written a paragraph at a time; `doc` must outlive the writer.
std::unique_ptr<PartWriter> htmlWriter(const ExportDoc& doc);
