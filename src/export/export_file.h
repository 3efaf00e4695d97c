// Export: the current document written as ODT, DOCX, HTML or Markdown, the format chosen by the
// target's extension, through the same crash-safe replace that saving uses.
#pragma once

#include <string>

#include "platform/files.h"
#include "platform/measures.h"

enum class ExportFormat { Unknown, Odt, Docx, Html, Markdown };

// By the extension, in any letter case: .odt, .docx, .html or .htm, .md.
ExportFormat exportFormatOf(const std::string& path);

// The current document as the bytes of `format` (not Unknown). `dropped` counts the characters
// no format can hold that were left out. Fails only when memory or the zip library does.
SysStatus exportBytes(ExportFormat format, std::string& bytes, i64& dropped);

// Writes the current document to `path` and says so in the message. A name without a known
// extension, or a failed write, changes nothing and the message says why. An existing file is
// replaced only when `overwrite` says the user agreed; otherwise the result asks for the question.
WriteOutcome exportFile(const std::string& path, bool overwrite = false);
