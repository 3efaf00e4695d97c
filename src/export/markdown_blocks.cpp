// Kept blocks in the Markdown export. A table is read back from its text alone: the rule under
// the header says where each column starts and ends, and where the cells stand inside their
// columns says how the column was aligned.
#include "export/markdown_blocks.h"

#include <algorithm>

#include "document/buffer.h"
#include "platform/text.h"
#include "wrap/hard_wrap.h"

static std::string textOf(const ExportParagraph& p) {
    std::string text;
    for (const TextRun& run : p.runs) text += run.text;
    return text;
}

static std::string codeBlock(const ExportParagraph* first, size_t count, i64 leftMargin) {
    std::vector<std::string> lines;
    size_t strip = static_cast<size_t>(std::max<i64>(leftMargin, 0));
    size_t fence = 3;
    for (size_t k = 0; k < count; ++k) {
        lines.push_back(textOf(first[k]));
        const std::string& line = lines.back();
        const size_t lead = line.find_first_not_of(' ');
        if (lead != std::string::npos) strip = std::min(strip, lead);
        // A fence longer than any run of backticks inside, which would otherwise close it.
        for (size_t at = line.find('`'); at != std::string::npos; at = line.find('`', at)) {
            const size_t end = std::min(line.find_first_not_of('`', at), line.size());
            fence = std::max(fence, end - at + 1);
            at = end;
        }
    }
    const std::string marks(fence, '`');
    std::string out = marks + "\n";
    for (const std::string& line : lines) {
        out.append(line, std::min(strip, line.size()));
        out += '\n';
    }
    return out + marks;
}

namespace {
struct Column {
    i64 start, end;  // terminal cells from the line's start
};

// One cell of a row as the writer needs it: its runs, and the cells its text takes.
struct Cell {
    std::vector<TextRun> runs;
    i64 first = -1, last = -1;  // cells of the first and past the last visible character
};
}  // namespace

// The columns the rule's runs of dashes mark; none when the line is no such rule.
static std::vector<Column> ruleColumns(const std::string& rule) {
    std::vector<Column> columns;
    for (size_t i = 0; i < rule.size();) {
        if (rule[i] == ' ') {
            ++i;
            continue;
        }
        if (rule[i] != '-') return {};
        const size_t end = std::min(rule.find_first_not_of('-', i), rule.size());
        columns.push_back({static_cast<i64>(i), static_cast<i64>(end)});
        i = end;
    }
    return columns;
}

// The row cut into the columns: a character belongs to the last column that starts at or
// before it; the spaces around a cell's text are not part of it.
static std::vector<Cell> rowCells(const ExportParagraph& row, const std::vector<Column>& columns) {
    std::vector<Cell> cells(columns.size());
    i64 col = 0;
    for (const TextRun& run : row.runs) {
        const std::string_view text = run.text;
        for (size_t p = 0; p < text.size();) {
            const size_t end = clusterEnd(text, p);
            const std::string_view cluster = text.substr(p, end - p);
            const i64 width = std::max<i64>(dispWidth(cluster), cluster == "\t" ? 1 : 0);
            size_t k = 0;
            while (k + 1 < columns.size() && columns[k + 1].start <= col) ++k;
            Cell& cell = cells[k];
            if (cluster != " " || cell.first >= 0) {
                if (cell.runs.empty() || cell.runs.back().attrs != run.attrs)
                    cell.runs.push_back({"", run.attrs});
                cell.runs.back().text += cluster;
            }
            if (cluster != " ") {
                if (cell.first < 0) cell.first = col;
                cell.last = col + width;
            }
            col += width;
            p = end;
        }
    }
    for (Cell& cell : cells) {
        while (!cell.runs.empty()) {
            std::string& t = cell.runs.back().text;
            while (!t.empty() && t.back() == ' ') t.pop_back();
            if (!t.empty()) break;
            cell.runs.pop_back();
        }
    }
    return cells;
}

std::string markdownKeptBlock(const ExportParagraph* first, size_t count, i64 leftMargin,
                              CellWriter cellText) {
    if (first[0].kept != kHardTableRow || count < 2)
        return codeBlock(first, count, leftMargin);
    const std::vector<Column> columns = ruleColumns(textOf(first[1]));
    if (columns.empty()) return codeBlock(first, count, leftMargin);
    std::vector<std::vector<Cell>> rows;
    for (size_t k = 0; k < count; ++k)
        if (k != 1) rows.push_back(rowCells(first[k], columns));
    // A cell with room on both sides was centred, one flush right with room on the left was
    // right-aligned; a centred cell with one space to spare stands left, so centring wins.
    std::string out;
    std::string delimiter = "|";
    for (size_t c = 0; c < columns.size(); ++c) {
        bool centred = false, right = false;
        for (const auto& row : rows) {
            const Cell& cell = row[c];
            if (cell.first < 0) continue;
            const i64 before = cell.first - columns[c].start, after = columns[c].end - cell.last;
            centred = centred || (before > 0 && after > 0);
            right = right || (before > 0 && after <= 0);
        }
        delimiter += centred ? " :---: |" : right ? " ---: |" : " --- |";
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        out += "|";
        for (const Cell& cell : rows[r]) {
            out += " ";
            out += cellText(cell.runs);
            out += " |";
        }
        out += "\n";
        if (r == 0) out += delimiter + "\n";
    }
    out.pop_back();
    return out;
}
