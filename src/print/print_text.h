// Text as it leaves the program: print controls removed, text narrowed to what a built-in PDF
// font can show, and the names of the files written beside the document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

// s without its print control bytes; every other byte passes through.
std::string stripMarkers(std::string_view s);

// Every one-byte character kept, every character of two or more bytes replaced by one "?".
std::string toLatin(std::string_view s);

// The document's file name with its extension replaced by `ext` (".prn", ".pdf", ".mrg"): the
// name up to its last full stop, unless that full stop starts the name. Only the last path
// component is looked at, so a dotted directory keeps its name.
std::string sideFileName(const std::string& docName, const std::string& ext);

// The side file at `path` as this run last wrote it (zero when it did not): what a write there is
// weighed against before it replaces the file without asking.
FileId sideFileWritten(const std::string& path);
// Notes that this run has just written the side file at `path`.
void noteSideFileWritten(const std::string& path);

// The lines joined with `sep` between them (none after the last).
std::string joinLines(const std::vector<std::string>& lines, std::string_view sep);
