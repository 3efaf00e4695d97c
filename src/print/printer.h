// Printing: the paginated text sent to the print command or the default printer (with a ".prn"
// copy when that fails), and the plain text written to standard output.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"

// "lp" with body on its standard input.
ProcessResult osDefaultPrint(const std::string& body);

// The Print command: the configured print command, or the default printer. When printing fails
// the text goes to printCopyPath() through savePrintCopy, whose result it returns.
WriteOutcome doPrint();
// The ".prn" copy of a print that failed for `failure` (which may be empty). A file there that this run did not write
// is replaced only when `overwrite` says the user agreed; otherwise nothing is written, the
// message says why the print failed and the result asks for the question.
std::string printCopyPath();
WriteOutcome savePrintCopy(const std::string& failure, bool overwrite = false);

// Every line followed by a line feed; false when writing failed.
bool writeOutputLines(std::FILE* out, const std::vector<std::string>& lines);

// The document as printed, one line feed after every line (page breaks as form-feed lines);
// in non-document mode the lines as stored. false when writing failed.
bool printDocToStdout(std::FILE* out);
