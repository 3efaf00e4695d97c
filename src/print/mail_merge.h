// Mail merge: one copy of the document per record of a comma-separated data file, with the
// &name& variables filled in, paginated as for printing.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files.h"

using MergeVars = std::unordered_map<std::string, std::string>;

// The fields of one record: split at commas outside double quotes, each trimmed.
std::vector<std::string> splitCSV(const std::string& line);
// The line with every &name& replaced by its value (empty when unknown).
std::string substVars(const std::string& line, const MergeVars& vars);
// The merged text, not yet paginated; empty without a readable data file holding records.
std::vector<std::string> mergeExpand();
// The merged text paginated for printing; empty when there was nothing to merge.
std::vector<std::string> mergePrintLines();
// The Mail Merge command: the merged pages written to mergePath(), a ".mrg" file beside the
// document. A file there that this run did not write is replaced only when `overwrite` says the
// user agreed; otherwise nothing is written and the result asks for the question.
std::string mergePath();
WriteOutcome doMailMerge(bool overwrite = false);
