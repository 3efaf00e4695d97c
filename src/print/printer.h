// Printing: the paginated text sent to the print command or the default printer (with a ".prn"
// copy when that fails), and the plain text written to standard output.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/process.h"

// "lp" with body on its standard input.
ProcessResult osDefaultPrint(const std::string& body);

// The Print command: the configured print command, or the default printer.
void doPrint();

// Every line followed by a line feed; false when writing failed.
bool writeOutputLines(std::FILE* out, const std::vector<std::string>& lines);

// The document as printed, one line feed after every line (page breaks as form-feed lines);
// in non-document mode the lines as stored. false when writing failed.
bool printDocToStdout(std::FILE* out);
