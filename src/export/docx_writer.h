// Word document export (.docx, Office Open XML): the zip package of XML parts.
#pragma once

#include <vector>

#include "export/export_model.h"
#include "platform/zip.h"

// The parts of the package. word/document.xml is made from `paragraphs` while the archive is
// written; `doc` and `paragraphs` must live until then.
std::vector<ZipEntry> docxPackage(const ExportDoc& doc, ParagraphSource& paragraphs);

// The same with every part whole, the paragraphs those of `doc`.
std::vector<ZipEntry> docxParts(const ExportDoc& doc);
