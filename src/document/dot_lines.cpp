// The dot-line index. Every change of gLines is reported as "lines [first, endAfter) are new";
// with the line count from before the change that tells which old rows went, so the index drops
// those, shifts the rows after them and adds the new lines that are dot lines. A report that does
// not fit the count (a change made without one) sends the index back to a full scan.
#include "document/dot_lines.h"

#include <algorithm>
#include <new>
#include <utility>

static i64 lineCount() {
    return static_cast<i64>(gLines.size());
}

// A scan of a mapped file hands the pages it has read back now and then (platform/mapped_file),
// so scanning a large document does not hold all of it in memory at once.
static void releaseScanned(std::string_view line, const char*& from) {
    if (line.empty() ||
        (from != nullptr && line.data() - from < (std::ptrdiff_t{4} << 20) && line.data() >= from))
        return;
    if (from != nullptr && line.data() > from) releaseMappedPages(from, line.data());
    from = line.data();
}

static void rebuildDotRows() {
    gDotRows.clear();
    i64 r = 0;
    const char* released = nullptr;
    gLines.forRuns(0, gLines.size(), [&r, &released](const Line* first, const Line* last) {
        for (const Line* line = first; line != last; ++line, ++r) {
            if (isDotCmd(line->view())) gDotRows.push_back(r);
            releaseScanned(line->view(), released);
        }
    });
    gDotRowsLineCount = lineCount();
    ++gDotVersion;
}

void noteDotLinesChanged(i64 first, i64 endAfter) {
    if (gDotRowsLineCount < 0) return;  // the next use scans anyway
    const i64 n = lineCount();
    const i64 grown = n - gDotRowsLineCount;
    const i64 oldEnd = endAfter - grown;
    if (first < 0 || endAfter < first || endAfter > n || oldEnd < first ||
        oldEnd > gDotRowsLineCount) {
        gDotRowsLineCount = -1;
        return;
    }
    auto lo = std::lower_bound(gDotRows.begin(), gDotRows.end(), first);
    auto hi = std::lower_bound(lo, gDotRows.end(), oldEnd);
    bool changed = lo != hi;
    auto rest = gDotRows.erase(lo, hi);
    if (grown != 0)
        for (auto it = rest; it != gDotRows.end(); ++it) *it += grown;
    // The lines have changed already: without memory for the index, the next use scans.
    try {
        std::vector<i64> added;
        const char* released = nullptr;
        for (i64 r = first; r < endAfter; ++r) {
            const std::string_view line = std::as_const(gLines)[static_cast<size_t>(r)];
            if (isDotCmd(line)) added.push_back(r);
            releaseScanned(line, released);
        }
        if (!added.empty()) {
            gDotRows.insert(rest, added.begin(), added.end());
            changed = true;
        }
    } catch (const std::bad_alloc&) {
        gDotRowsLineCount = -1;
        return;
    }
    gDotRowsLineCount = n;
    if (changed) ++gDotVersion;
}

const std::vector<i64>& dotLineRows() {
    if (gDotRowsLineCount != lineCount()) rebuildDotRows();
    return gDotRows;
}
