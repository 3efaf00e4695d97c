// OpenDocument text export (.odt): the zip package of XML parts an office suite opens.
#pragma once

#include <string>
#include <vector>

#include "export/export_model.h"
#include "platform/zip.h"

// The parts of the package, "mimetype" first and stored as the format asks. content.xml is made
// from `paragraphs` while the archive is written; `doc` and `paragraphs` must live until then.
std::vector<ZipEntry> odtPackage(const ExportDoc& doc, ParagraphSource& paragraphs);

// The same with every part whole, the paragraphs those of `doc`.
std::vector<ZipEntry> odtParts(const ExportDoc& doc);
