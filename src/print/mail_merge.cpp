// Mail merge. The document names its data file in a ".df " line and the columns in ".rv " lines;
// the records are the data file's non-blank lines. The merged copies are paginated together by
// making them the document for the length of one build.
#include "print/mail_merge.h"

#include <cstring>
#include <string_view>

#include "document/buffer.h"
#include "document/dot_lines.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "print/dot_commands.h"
#include "print/pagination.h"
#include "print/print_text.h"

static bool startsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

std::vector<std::string> splitCSV(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back(trimSpace(field));
            field.clear();
        } else {
            field += c;
        }
    }
    fields.emplace_back(trimSpace(field));
    return fields;
}

std::string substVars(const std::string& line, const MergeVars& vars) {
    std::string out;
    out.reserve(line.size());
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t amp = line.find('&', pos);
        if (amp == std::string::npos) break;
        out.append(line, pos, amp - pos);
        const size_t close = line.find('&', amp + 1);
        if (close == std::string::npos) {
            out += '&';
            pos = amp + 1;
            continue;
        }
        const std::string name(trimSpace(std::string_view(line).substr(amp + 1, close - amp - 1)));
        if (const auto it = vars.find(name); it != vars.end()) out += it->second;
        pos = close + 1;
    }
    if (pos < line.size()) out.append(line, pos);
    return out;
}

// The data file named by the last ".df " line, or "" when there is none.
static std::string dataFilePath() {
    std::string path;
    for (i64 r : dotLineRows()) {
        const std::string_view line = docLine(r);
        if (startsWith(line, ".df ")) path = trimSpace(line.substr(4));
    }
    return path;
}

// The data file's non-blank lines; none when it cannot be read.
static std::vector<std::string> readRecords(const std::string& path) {
    std::string data;
    std::vector<std::string> records;
    if (!readWholeFile(path, data)) return records;
    size_t start = 0;
    while (start <= data.size()) {
        const size_t end = data.find_first_of("\r\n", start);
        const size_t stop = end == std::string::npos ? data.size() : end;
        std::string_view line(data.data() + start, stop - start);
        if (!trimSpace(line).empty()) records.emplace_back(line);
        if (end == std::string::npos) break;
        start = end + (data.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return records;
}

// Each ".rv " name takes the field at its position in the record.
static void assignVars(std::string_view names, const std::vector<std::string>& fields,
                       MergeVars& vars) {
    size_t k = 0;
    for (size_t start = 0;; ++k) {
        const size_t comma = names.find(',', start);
        const std::string name(trimSpace(names.substr(start, comma - start)));
        vars[name] = k < fields.size() ? fields[k] : std::string();
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
}

std::vector<std::string> mergeExpand() {
    gMergeRecords = 0;
    std::vector<std::string> out;
    const std::string path = dataFilePath();
    if (path.empty()) return out;
    const std::vector<std::string> records = readRecords(path);
    gMergeRecords = static_cast<i64>(records.size());
    for (size_t k = 0; k < records.size(); ++k) {
        const std::vector<std::string> fields = splitCSV(records[k]);
        MergeVars vars;
        for (const std::string_view line : gLines) {
            if (startsWith(line, ".rv ")) {
                assignVars(line.substr(4), fields, vars);
            } else if (!startsWith(line, ".df ")) {
                out.push_back(substVars(std::string(line), vars));
            }
        }
        if (k + 1 < records.size()) out.emplace_back(".pa");
    }
    return out;
}

std::vector<std::string> mergePrintLines() {
    std::vector<std::string> lines = mergeExpand();
    if (lines.empty()) return lines;
    std::vector<std::string> pages;
    withStandInLines(std::move(lines), [&pages] {
        applyDotCommands();
        pages = buildPaginated(false);
    });
    applyDotCommands();
    return pages;
}

std::string mergePath() {
    return sideFileName(gFileName, ".mrg");
}

WriteOutcome doMailMerge(bool overwrite) {
    const std::vector<std::string> lines = mergePrintLines();
    if (lines.empty()) {
        gMessage = "MailMerge needs a readable .df data file (and records)";
        return WriteOutcome::Failed;
    }
    const std::string path = mergePath();
    if (!overwrite && writeRisk(path, sideFileWritten(path)) != WriteRisk::None)
        return WriteOutcome::AskFirst;
    if (const SysStatus st = replaceFile(path, joinLines(lines, "\r\n")); !st) {
        gMessage = "Merge failed: " + st.reason;
        return WriteOutcome::Failed;
    }
    noteSideFileWritten(path);
    gMessage = "Merged " + std::to_string(gMergeRecords) + " records to " + path;
    return WriteOutcome::Written;
}
