// Mail merge. The document names its data file in a ".df " line and the columns in ".rv " lines.
// Values are data: they are put into the text of lines only, after the form's own dot lines are
// known, and each copy is paginated as a letter of its own so that its header and footer carry
// its own values.
#include "print/mail_merge.h"

#include <algorithm>
#include <functional>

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

// --- Reading the data file --------------------------------------------------------------------

static bool isBlankByte(char c) {
    return c == ' ' || c == '\t';
}

// keepBlank: a blank record still counts (one line given to splitCSV is always one record).
static std::vector<CsvRecord> parseCSV(std::string_view data, bool keepBlank) {
    if (startsWith(data, "\xEF\xBB\xBF")) data.remove_prefix(3);
    std::vector<CsvRecord> records;
    CsvRecord fields;
    std::string field;
    bool quoted = false;
    bool blank = true;
    const auto endField = [&] {
        fields.emplace_back(trimSpace(field));
        field.clear();
    };
    const auto endRecord = [&] {
        endField();
        if (!blank || keepBlank) records.push_back(std::move(fields));
        fields.clear();
        blank = true;
    };
    for (size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        const bool crlf = c == '\r' && i + 1 < data.size() && data[i + 1] == '\n';
        if (quoted) {
            if (c == '"' && i + 1 < data.size() && data[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else if (c == '\r') {
                field += '\n';
                if (crlf) ++i;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            blank = false;
        } else if (c == ',') {
            endField();
            blank = false;
        } else if (c == '\r' || c == '\n') {
            if (crlf) ++i;
            endRecord();
        } else {
            field += c;
            blank = blank && isBlankByte(c);
        }
    }
    if (!blank || keepBlank) endRecord();
    return records;
}

std::vector<CsvRecord> readCSV(std::string_view data) {
    return parseCSV(data, false);
}

CsvRecord splitCSV(const std::string& line) {
    std::vector<CsvRecord> records = parseCSV(line, true);
    return records.empty() ? CsvRecord{""} : std::move(records.front());
}

// --- Filling in the values --------------------------------------------------------------------

std::string substVars(const std::string& line, const MergeVars& vars) {
    std::string out;
    out.reserve(line.size());
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t amp = line.find('&', pos);
        if (amp == std::string::npos) break;
        out.append(line, pos, amp - pos);
        const size_t close = line.find('&', amp + 1);
        const auto it = close == std::string::npos
                            ? vars.end()
                            : vars.find(std::string(trimSpace(
                                  std::string_view(line).substr(amp + 1, close - amp - 1))));
        if (it == vars.end()) {
            out += '&';
            pos = amp + 1;
        } else {
            out += it->second;
            pos = close + 1;
        }
    }
    if (pos < line.size()) out.append(line, pos);
    return out;
}

// A value is text: a control byte in it (the print controls among them) would restyle the
// letter, so control bytes go; line breaks stay, as the value may be an address.
static std::string plainValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7f)
            out += c;
        else if (c == '\t' || c == '\n')
            out += c;
    }
    return out;
}

// The names of one ".rv " line, in order.
static std::vector<std::string> varNames(std::string_view names) {
    std::vector<std::string> out;
    for (size_t start = 0;;) {
        const size_t comma = names.find(',', start);
        out.emplace_back(trimSpace(names.substr(start, comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

// Each ".rv " name takes the field at its position in the record.
static void assignVars(std::string_view names, const CsvRecord& fields, MergeVars& vars) {
    const std::vector<std::string> list = varNames(names);
    for (size_t k = 0; k < list.size(); ++k)
        vars[list[k]] = k < fields.size() ? plainValue(fields[k]) : std::string();
}

// Dot lines whose argument is text that prints: a value may go there, on one line.
static bool takesValues(std::string_view line) {
    for (const std::string_view cmd : {".he ", ".fo ", ".fn ", ".ix ", ".tc "})
        if (startsWith(line, cmd)) return true;
    return false;
}

// A value that starts a line with a full stop would make it a dot line. Bold switched on and
// straight off again keeps the first byte off the full stop and prints nothing.
static const std::string kTextGuard = "\x02\x02";

static void addTextLines(const std::string& text, std::vector<std::string>& out) {
    for (size_t start = 0;;) {
        const size_t brk = text.find('\n', start);
        std::string piece = text.substr(start, brk - start);
        if (isDotCmd(piece)) piece.insert(0, kTextGuard);
        out.push_back(std::move(piece));
        if (brk == std::string::npos) break;
        start = brk + 1;
    }
}

static bool isPageLine(std::string_view line) {
    return startsWith(line, ".he ") || startsWith(line, ".fo ");
}

// The argument of a dot line with the values in, on one line.
static std::string oneLineValues(const std::string& text, const MergeVars& vars) {
    std::string out = substVars(text, vars);
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

// One copy of the form with one record's values; `vars` ends with all of them. With
// `pageLinesLater` the header and footer keep their variables, for the caller to fill in once
// the page numbers are in: a "#" in a value is text, not a page number.
static std::vector<std::string> recordCopy(const std::vector<std::string>& form,
                                           const CsvRecord& fields, bool pageLinesLater,
                                           MergeVars& vars) {
    std::vector<std::string> out;
    out.reserve(form.size());
    for (const std::string& line : form) {
        if (startsWith(line, ".rv ")) {
            assignVars(std::string_view(line).substr(4), fields, vars);
        } else if (startsWith(line, ".df ")) {
            continue;
        } else if (takesValues(line) && !(pageLinesLater && isPageLine(line))) {
            out.push_back(line.substr(0, 4) + oneLineValues(line.substr(4), vars));
        } else if (isDotCmd(line)) {
            out.push_back(line);
        } else {
            addTextLines(substVars(line, vars), out);
        }
    }
    return out;
}

// The data file named by the last ".df " line, taken relative to the document's folder; "" when
// there is none.
static std::string dataFilePath() {
    std::string path;
    for (i64 r : dotLineRows()) {
        const std::string_view line = docLine(r);
        if (startsWith(line, ".df ")) path = trimSpace(line.substr(4));
    }
    const size_t slash = gFileName.rfind('/');
    if (path.empty() || path[0] == '/' || slash == std::string::npos) return path;
    return gFileName.substr(0, slash + 1) + path;
}

// Calls `use` with each record's copy of the form, in order; false when there is nothing to
// merge. The copies are made one at a time, so a long data file is never held merged whole.
using CopyUser = std::function<void(std::vector<std::string>&&, const MergeVars&, bool last)>;
static bool forEachCopy(bool pageLinesLater, const CopyUser& use) {
    gMergeRecords = 0;
    const std::string path = dataFilePath();
    std::string data;
    if (path.empty() || !readWholeFile(path, data)) return false;
    const std::vector<CsvRecord> records = readCSV(data);
    std::string().swap(data);
    gMergeRecords = static_cast<i64>(records.size());
    if (records.empty()) return false;
    std::vector<std::string> form;
    form.reserve(gLines.size());
    MergeVars noValues;
    for (const std::string_view line : gLines) {
        form.emplace_back(line);
        if (startsWith(line, ".rv "))
            for (std::string& name : varNames(line.substr(4))) noValues[std::move(name)];
    }
    for (size_t k = 0; k < records.size(); ++k) {
        MergeVars vars = noValues;
        std::vector<std::string> copy = recordCopy(form, records[k], pageLinesLater, vars);
        use(std::move(copy), vars, k + 1 == records.size());
    }
    return true;
}

std::vector<std::string> mergeExpand() {
    std::vector<std::string> out;
    forEachCopy(false, [&out](std::vector<std::string>&& copy, const MergeVars&, bool last) {
        for (std::string& line : copy) out.push_back(std::move(line));
        if (!last) out.emplace_back(".pa");
    });
    return out;
}

std::vector<std::string> mergePrintLines() {
    std::vector<std::string> pages;
    const auto copyPages = [&pages](std::vector<std::string>&& copy, const MergeVars& vars,
                                    bool last) {
        withStandInLines(std::move(copy), [&pages, &vars] {
            applyDotCommands();
            std::vector<std::string> built = buildPaginated(false);
            // Each page starts with its header line and ends with its footer line.
            for (size_t start = 0; start < built.size();) {
                size_t end = start;
                while (end < built.size() && built[end] != "\f") ++end;
                if (end > start && !gHeader.empty())
                    built[start] = oneLineValues(built[start], vars);
                if (end > start && !gFooter.empty())
                    built[end - 1] = oneLineValues(built[end - 1], vars);
                start = end + 1;
            }
            for (std::string& line : built) pages.push_back(std::move(line));
        });
        if (!last) pages.emplace_back("\f");
    };
    forEachCopy(true, copyPages);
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
