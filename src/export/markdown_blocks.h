// Code and tables in the Markdown export: the kept lines an import made of a fenced block or a
// GitHub table are written back as one.
#pragma once

#include <string>

#include "export/export_model.h"

// The `count` kept paragraphs from `first` on, all of one kind, as one Markdown block: code as a
// fenced block (the margin's spaces left out), a table with its rule of dashes under the header
// as a pipe table whose delimiter row gives each column the alignment its cells show. Table
// rows that no longer have that shape are written as code, which keeps every character.
// `cellText` writes the runs of one cell as inline Markdown.
using CellWriter = std::string (*)(const std::vector<TextRun>& runs);
std::string markdownKeptBlock(const ExportParagraph* first, size_t count, i64 leftMargin,
                              CellWriter cellText);
