// Pagination and the page builder. Pages hold whole lines: a line that would overflow the body
// of a page starts the next one. The builder makes every output line from scratch on each call;
// only the dot-line index spares it a pass over the text for the index and contents entries.
#include "print/pagination.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "document/buffer.h"
#include "document/dot_lines.h"
#include "document/vis_rows.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "print/dot_commands.h"
#include "print/print_text.h"
#include "wrap/soft_wrap.h"

static bool startsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

static std::string dotArgument(std::string_view line) {
    return std::string(trimSpace(line.substr(std::min<size_t>(4, line.size()))));
}

static std::string_view lineAt(i64 i) {
    return docLine(i);
}

// Lines of text a page's body holds; the settings are held inside ranges that keep this exact.
static i64 linesPerPage() {
    const auto big = static_cast<__int128>(gPageLength) - gMarginTop - gMarginBottom;
    return static_cast<i64>(std::clamp<__int128>(big, 1, i64{1} << 62));
}

static i64 lineStep() {
    return std::max<i64>(gLineSpacing, 1);
}

i64 printWrapWidth() {
    return gRightMargin < 1 ? 65 : gRightMargin;
}

// Rows a text line takes on paper before line spacing. A line wider than the paper is wrapped
// in every mode: cut at the page edge, the rest of it would never be printed.
static i64 printRows(std::string_view line) {
    return static_cast<i64>(printRowStarts(line, printWrapWidth()).size());
}

static i64 lastContentLine() {
    for (i64 i = lineCount() - 1; i > 0; --i)
        if (!trimSpace(lineAt(i)).empty()) return i;
    return 0;
}

std::vector<i64> paginate() {
    const i64 perPage = linesPerPage();
    const i64 step = lineStep();
    std::vector<i64> starts{0};
    // Two breaks at one line (".pa" and a pending ".cp") must not make an empty page.
    const auto startPage = [&starts](i64 line) {
        if (line > starts.back()) starts.push_back(line);
    };
    i64 count = 0;
    bool breakPending = false;
    const i64 last = gLines.empty() ? -1 : lastContentLine();
    for (i64 i = 0; i <= last; ++i) {
        const std::string_view line = lineAt(i);
        if (isDotCmd(line)) {
            if (startsWith(line, ".pa")) {
                if (i + 1 < lineCount()) startPage(i + 1);
                count = 0;
            } else if (startsWith(line, ".cp ")) {
                const i64 need = std::clamp<i64>(Int(Val(line.substr(4))), -perPage, perPage);
                if (count + need * step > perPage) breakPending = true;
            }
            continue;
        }
        // Breaks are made only after text: a page that holds none yet (the first one, or one
        // just begun) takes even a line taller than itself rather than staying empty.
        if (breakPending && count > 0) {
            startPage(i);
            count = 0;
        }
        const i64 height = step * printRows(line);
        if (count > 0 && count + height > perPage) {
            startPage(i);
            count = 0;
        }
        count += height;
        breakPending = false;
    }
    return starts;
}

// --- Building the output --------------------------------------------------------------------

std::string subPageNum(const std::string& text, i64 page) {
    const std::string number = std::to_string(page);
    std::string out;
    for (char c : text) {
        if (c == '#')
            out += number;
        else
            out += c;
    }
    return out;
}

std::string centerText(const std::string& text, i64 width) {
    width = std::min(width, kMaxMargin);
    const i64 len = byteLen(text);
    if (len >= width) return text;
    return std::string(static_cast<size_t>((width - len) / 2), ' ') + text;
}

i64 pageOfLine(i64 line, const std::vector<i64>& starts) {
    const auto after = std::upper_bound(starts.begin(), starts.end(), line);
    return std::max<i64>(after - starts.begin(), 1);
}

void sortStrings(std::vector<std::string>& list) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(list.size());
    for (std::string& s : list) keyed.emplace_back(utf8Lower(s), std::move(s));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < list.size(); ++i) list[i] = std::move(keyed[i].second);
}

std::string refLine(const std::string& entry, const std::string& tail) {
    const i64 dots = std::max<i64>(44 - (byteLen(entry) + 3) - byteLen(tail), 2);
    return "  " + entry + " " + std::string(static_cast<size_t>(dots), '.') + " " + tail;
}

namespace {

// The index and contents entries of the whole document, with the pages they fall on.
struct References {
    std::vector<std::string> indexKeys;  // sorted
    std::unordered_map<std::string, std::string> indexPages;
    std::vector<std::pair<std::string, i64>> contents;  // document order
};

// The builder's running state for one page.
struct PageBuild {
    std::vector<std::string>& out;
    i64 lastBody = -1;  // index in out of the last body line of this page
    std::vector<std::string> notes;
};

}  // namespace

static References collectReferences(const std::vector<i64>& starts) {
    References refs;
    for (i64 r : dotLineRows()) {
        const std::string_view line = lineAt(r);
        const bool isIndex = startsWith(line, ".ix ");
        if (!isIndex && !startsWith(line, ".tc ")) continue;
        std::string text = dotArgument(line);
        if (text.empty()) continue;
        const i64 page = pageOfLine(r, starts);
        if (!isIndex) {
            refs.contents.emplace_back(std::move(text), page);
            continue;
        }
        const std::string number = std::to_string(page);
        auto [it, isNew] = refs.indexPages.try_emplace(text, number);
        if (isNew) {
            refs.indexKeys.push_back(std::move(text));
        } else if ((" " + it->second + " ").find(" " + number + " ") == std::string::npos) {
            it->second += " " + number;
        }
    }
    sortStrings(refs.indexKeys);
    return refs;
}

static void addBodyLine(PageBuild& page, std::string line) {
    page.out.push_back(std::move(line));
    page.lastBody = static_cast<i64>(page.out.size()) - 1;
}

static void addFootnote(PageBuild& page, std::string_view line, i64& footnoteCount) {
    ++footnoteCount;
    std::string mark = "[";
    mark += std::to_string(footnoteCount);
    mark += ']';
    if (page.lastBody >= 0)
        page.out[static_cast<size_t>(page.lastBody)] += mark;
    else
        addBodyLine(page, mark);
    page.notes.push_back(mark + " " + dotArgument(line));
}

static void addIndex(PageBuild& page, const References& refs) {
    page.out.emplace_back();
    addBodyLine(page, centerText("INDEX", gRightMargin));
    for (const std::string& key : refs.indexKeys)
        addBodyLine(page, refLine(key, refs.indexPages.at(key)));
}

static void addContents(PageBuild& page, const References& refs) {
    page.out.emplace_back();
    addBodyLine(page, centerText("TABLE OF CONTENTS", gRightMargin));
    for (const auto& [entry, number] : refs.contents)
        addBodyLine(page, refLine(entry, std::to_string(number)));
}

// Set while the PDF's pages are built: it draws the emphasis the controls mark.
static bool keepPrintControls = false;

static void addTextLine(PageBuild& page, std::string_view line) {
    std::string text = keepPrintControls ? std::string(line) : stripMarkers(line);
    for (std::string& row : wrapLineText(text, printWrapWidth()))
        addBodyLine(page, std::move(row));
    for (i64 k = 1; k < lineStep(); ++k) page.out.emplace_back();
}

static void addBody(PageBuild& page, i64 from, i64 to, const References& refs, i64& footnoteCount) {
    for (i64 i = from; i < to; ++i) {
        const std::string_view line = lineAt(i);
        if (startsWith(line, ".fn ")) {
            addFootnote(page, line, footnoteCount);
            continue;
        }
        // The two placement lines count with leading and trailing spaces too.
        const std::string_view trimmed = trimSpace(line);
        if (trimmed == ".index") {
            addIndex(page, refs);
        } else if (trimmed == ".toc") {
            addContents(page, refs);
        } else if (!isDotCmd(line)) {
            addTextLine(page, line);
        }
    }
}

static void addFoot(PageBuild& page, i64 number) {
    if (!page.notes.empty()) {
        page.out.push_back(repeatText("─", 20));
        for (std::string& note : page.notes) page.out.push_back(std::move(note));
    }
    if (!gFooter.empty()) {
        page.out.emplace_back();
        page.out.push_back(subPageNum(gFooter, number));
    } else if (gPageNumbering) {
        page.out.emplace_back();
        page.out.push_back(centerText(std::to_string(number), gRightMargin));
    }
}

static std::string pageSeparator(bool forScreen, i64 nextPage) {
    if (!forScreen) return "\f";
    return repeatText("─", 24) + " page " + std::to_string(nextPage) + " " + repeatText("─", 12);
}

std::vector<std::string> buildPaginated(bool forScreen) {
    std::vector<std::string> out;
    if (gLines.empty()) return out;
    const std::vector<i64> starts = paginate();
    const References refs = collectReferences(starts);
    out.reserve(gLines.size() + starts.size() * 6);
    i64 footnoteCount = 0;
    for (size_t p = 0; p < starts.size(); ++p) {
        const i64 number = static_cast<i64>(p) + 1;
        const i64 end = p + 1 < starts.size() ? starts[p + 1] : lineCount();
        PageBuild page{out, -1, {}};
        if (!gHeader.empty()) {
            out.push_back(subPageNum(gHeader, number));
            out.emplace_back();
        }
        addBody(page, starts[p], end, refs, footnoteCount);
        addFoot(page, number);
        if (p + 1 < starts.size()) out.push_back(pageSeparator(forScreen, number + 1));
    }
    if (gPageOffset > 0) {
        const std::string pad(static_cast<size_t>(std::min(gPageOffset, kMaxMargin)), ' ');
        for (std::string& line : out)
            if (line != "\f") line.insert(0, pad);
    }
    return out;
}

std::vector<std::string> buildPaginatedStyled() {
    keepPrintControls = true;
    std::vector<std::string> out = buildPaginated(false);
    keepPrintControls = false;
    return out;
}

// --- Go to page -----------------------------------------------------------------------------

void gotoPage(i64 p) {
    const std::vector<i64> starts = paginate();
    const i64 pages = static_cast<i64>(starts.size());
    p = std::clamp<i64>(p, 1, pages);
    clampCursor();
    gRow = std::min(starts[static_cast<size_t>(p - 1)], lastRow());
    gCol = 0;
    gMessage = "Page " + std::to_string(p) + " of " + std::to_string(pages);
}
