// Mail merge: one copy of the document per record of a comma-separated data file, with the
// &name& variables filled in, each copy paginated as a letter of its own.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files.h"

using MergeVars = std::unordered_map<std::string, std::string>;
using CsvRecord = std::vector<std::string>;

// The records of a data file as spreadsheets write it: a byte-order mark at the start is skipped,
// CR LF, LF or a lone CR ends a record, a quoted field may hold commas and line breaks, and ""
// inside quotes is one quote. Fields are trimmed; records that are blank are skipped.
std::vector<CsvRecord> readCSV(std::string_view data);
// The fields of one record line.
CsvRecord splitCSV(const std::string& line);
// The line with every &name& replaced by its value, where name is one of vars; every other "&"
// stays as typed.
std::string substVars(const std::string& line, const MergeVars& vars);
// The merged text, not yet paginated, the copies separated by ".pa" lines; empty without a
// readable data file holding records.
std::vector<std::string> mergeExpand();
// The merged copies paginated for printing, each with its own header, footer and page numbers,
// a form feed between them; empty when there was nothing to merge.
std::vector<std::string> mergePrintLines();
// The Mail Merge command: the merged pages written to mergePath(), a ".mrg" file beside the
// document. A file there that this run did not write is replaced only when `overwrite` says the
// user agreed; otherwise nothing is written and the result asks for the question.
std::string mergePath();
WriteOutcome doMailMerge(bool overwrite = false);
