// OpenDocument text export (.odt): the zip package of XML parts an office suite opens.
#pragma once

#include <string>
#include <vector>

#include "export/export_model.h"
#include "platform/zip.h"

// The parts of the package, "mimetype" first and stored as the format asks.
std::vector<ZipEntry> odtParts(const ExportDoc& doc);
