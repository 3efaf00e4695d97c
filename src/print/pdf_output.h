// Print to PDF: the paginated document drawn into a PDF file beside it, which the system's
// document opener then shows.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "state/globals.h"

// The first font file of the candidates that exists, or "" (fontconfig's monospace font is used
// then).
std::string monoFontFile();
// Tests choose the candidates; an empty list brings back the system's.
void setPdfFontCandidatesForTest(std::vector<std::string> paths);

// Line height and font size in points for the current page length; the line height is never
// below the smallest font size, and a page longer than a sheet holds goes on to the next sheet.
double pdfLineHeight();
double pdfFontSize();

// Writes the document as a PDF to path; "" or the error.
std::string renderPdf(const std::string& path);
// The Print to PDF command, writing pdfPath(). A file there that this run did not write is
// replaced only when `overwrite` says the user agreed; otherwise nothing is written and the
// result asks for the question.
std::string pdfPath();
WriteOutcome doPrintPdf(bool overwrite = false);
