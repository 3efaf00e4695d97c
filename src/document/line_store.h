// A list of lines kept in chunks, so that replacing a few lines in the middle costs the size of
// a chunk rather than the length of the list. Holds undo's baseline copy of the document.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class LineStore {
   public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::string& operator[](size_t i) const;

    void clear();
    void assign(const std::vector<std::string>& lines);
    // Lines [lo, lo + count) become `lines` (any number of them).
    void replace(size_t lo, size_t count, std::vector<std::string> lines);
    // A copy of lines [lo, hi).
    std::vector<std::string> slice(size_t lo, size_t hi) const;
    std::vector<std::string> toVector() const { return slice(0, size_); }

   private:
    size_t chunkOf(size_t i) const;  // the chunk holding line i (or the last one for i == size)
    void rebuildStarts();

    std::vector<std::vector<std::string>> chunks_;
    std::vector<size_t> starts_;  // index of each chunk's first line
    size_t size_ = 0;
};
