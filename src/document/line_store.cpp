// Chunked line list. Chunks hold up to kChunk lines; a replace re-chunks only the chunks it
// touches, and the table of chunk starts makes line lookup a binary search.
#include "document/line_store.h"

#include <algorithm>
#include <iterator>

static constexpr size_t kChunk = 512;

const std::string& LineStore::operator[](size_t i) const {
    const size_t c = chunkOf(i);
    return chunks_[c][i - starts_[c]];
}

size_t LineStore::chunkOf(size_t i) const {
    auto it = std::upper_bound(starts_.begin(), starts_.end(), i);
    return it == starts_.begin() ? 0 : static_cast<size_t>(it - starts_.begin()) - 1;
}

void LineStore::rebuildStarts() {
    starts_.resize(chunks_.size());
    size_t at = 0;
    for (size_t c = 0; c < chunks_.size(); ++c) {
        starts_[c] = at;
        at += chunks_[c].size();
    }
    size_ = at;
}

void LineStore::clear() {
    chunks_.clear();
    starts_.clear();
    size_ = 0;
}

// Splits `lines` into chunks appended to `out`.
static void chunkInto(std::vector<std::string>&& lines,
                      std::vector<std::vector<std::string>>& out) {
    for (size_t at = 0; at < lines.size(); at += kChunk) {
        const size_t end = std::min(lines.size(), at + kChunk);
        out.emplace_back(std::make_move_iterator(lines.begin() + static_cast<long>(at)),
                         std::make_move_iterator(lines.begin() + static_cast<long>(end)));
    }
}

void LineStore::assign(const std::vector<std::string>& lines) {
    chunks_.clear();
    std::vector<std::string> copy(lines);
    chunkInto(std::move(copy), chunks_);
    rebuildStarts();
}

void LineStore::replace(size_t lo, size_t count, std::vector<std::string> lines) {
    lo = std::min(lo, size_);
    count = std::min(count, size_ - lo);
    if (chunks_.empty()) {
        chunkInto(std::move(lines), chunks_);
        rebuildStarts();
        return;
    }
    // The chunks from the one holding `lo` to the one holding the last replaced line (or `lo`
    // itself for a pure insertion) are rebuilt; all others stay as they are.
    const size_t c1 = chunkOf(lo);
    const size_t c2 = count == 0 ? c1 : chunkOf(lo + count - 1);
    const size_t from = starts_[c1];
    const size_t to = starts_[c2] + chunks_[c2].size();

    std::vector<std::string> middle;
    middle.reserve((to - from) - count + lines.size());
    for (size_t i = from; i < lo; ++i) middle.push_back(std::move(chunks_[c1][i - from]));
    for (std::string& l : lines) middle.push_back(std::move(l));
    for (size_t i = lo + count; i < to; ++i)
        middle.push_back(std::move(chunks_[c2][i - starts_[c2]]));

    std::vector<std::vector<std::string>> rebuilt;
    chunkInto(std::move(middle), rebuilt);
    chunks_.erase(chunks_.begin() + static_cast<long>(c1),
                  chunks_.begin() + static_cast<long>(c2) + 1);
    chunks_.insert(chunks_.begin() + static_cast<long>(c1),
                   std::make_move_iterator(rebuilt.begin()),
                   std::make_move_iterator(rebuilt.end()));
    rebuildStarts();
}

std::vector<std::string> LineStore::slice(size_t lo, size_t hi) const {
    std::vector<std::string> out;
    hi = std::min(hi, size_);
    if (lo >= hi) return out;
    out.reserve(hi - lo);
    size_t c = chunkOf(lo);
    size_t i = lo;
    while (i < hi) {
        const std::vector<std::string>& chunk = chunks_[c];
        const size_t begin = i - starts_[c];
        const size_t end = std::min(chunk.size(), hi - starts_[c]);
        out.insert(out.end(), chunk.begin() + static_cast<long>(begin),
                   chunk.begin() + static_cast<long>(end));
        i = starts_[c] + end;
        ++c;
    }
    return out;
}
