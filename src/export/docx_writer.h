// Word document export (.docx, Office Open XML): the zip package of XML parts.
#pragma once

#include <vector>

#include "export/export_model.h"
#include "platform/zip.h"

std::vector<ZipEntry> docxParts(const ExportDoc& doc);
