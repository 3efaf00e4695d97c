// Mail merge: one copy of the document per record of a comma-separated data file, with the
// &name& variables filled in, paginated as for printing.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

using MergeVars = std::unordered_map<std::string, std::string>;

// The fields of one record: split at commas outside double quotes, each trimmed.
std::vector<std::string> splitCSV(const std::string& line);
// The line with every &name& replaced by its value (empty when unknown).
std::string substVars(const std::string& line, const MergeVars& vars);
// The merged text, not yet paginated; empty without a readable data file holding records.
std::vector<std::string> mergeExpand();
// The merged text paginated for printing; empty when there was nothing to merge.
std::vector<std::string> mergePrintLines();
// The Mail Merge command: the merged pages written to a ".mrg" file beside the document.
void doMailMerge();
