// A sequence kept in chunks of at most kMaxChunk elements, so that inserting or removing anywhere
// moves the elements of one chunk and the table of chunk starts, not everything after the place:
// what a document of a million lines needs of its line and flag lists. Reading by index looks the
// chunk up by binary search, remembering the last one found, so walking the list in order costs
// no search at all.
//
// Changes allocate everything they need before they move anything, so an element type whose moves
// do not throw (lines, flags) is left as it was when memory runs out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// A random-access iterator over any list that is read by index: *it is list[index].
template <class List, class Reference>
class IndexIterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::remove_cvref_t<Reference>;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Reference;

    IndexIterator() = default;
    IndexIterator(const List* list, size_t index) : list_(list), index_(index) {}
    Reference operator*() const { return (*list_)[index_]; }
    Reference operator[](difference_type n) const { return (*list_)[index_ + n]; }
    IndexIterator& operator++() { return ++index_, *this; }
    IndexIterator operator++(int) { return {list_, index_++}; }
    IndexIterator& operator--() { return --index_, *this; }
    IndexIterator operator--(int) { return {list_, index_--}; }
    IndexIterator& operator+=(difference_type n) { return index_ += n, *this; }
    IndexIterator& operator-=(difference_type n) { return index_ -= n, *this; }
    friend IndexIterator operator+(IndexIterator it, difference_type n) { return it += n; }
    friend IndexIterator operator+(difference_type n, IndexIterator it) { return it += n; }
    friend IndexIterator operator-(IndexIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const IndexIterator& a, const IndexIterator& b) {
        return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const IndexIterator& a, const IndexIterator& b) {
        return a.index_ == b.index_;
    }
    friend auto operator<=>(const IndexIterator& a, const IndexIterator& b) {
        return a.index_ <=> b.index_;
    }
    size_t index() const { return index_; }

   private:
    const List* list_ = nullptr;
    size_t index_ = 0;
};

template <class T>
class ChunkedList {
   public:
    static constexpr size_t kMaxChunk = 1024;
    static constexpr size_t kMinChunk = kMaxChunk / 4;

    using const_iterator = IndexIterator<ChunkedList, const T&>;
    using iterator = const_iterator;
    using value_type = T;
    using size_type = size_t;

    ChunkedList() = default;
    ChunkedList(std::initializer_list<T> items) { *this = items; }
    ChunkedList& operator=(std::initializer_list<T> items) {
        assign(std::vector<T>(items));
        return *this;
    }
    ChunkedList& operator=(const std::vector<T>& items) {
        assign(std::vector<T>(items));
        return *this;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](size_t i) const {
        const size_t c = chunkOf(i);
        return chunks_[c][i - starts_[c]];
    }
    T& operator[](size_t i) {
        const size_t c = chunkOf(i);
        return chunks_[c][i - starts_[c]];
    }
    const T& front() const { return (*this)[0]; }
    T& front() { return (*this)[0]; }
    const T& back() const { return (*this)[size_ - 1]; }
    T& back() { return (*this)[size_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    // Calls visit(first, last) for the runs of elements [lo, hi) holds, chunk by chunk.
    template <class Visit>
    void forRuns(size_t lo, size_t hi, Visit&& visit) const {
        hi = std::min(hi, size_);
        if (lo >= hi) return;
        size_t c = chunkOf(lo);
        for (size_t i = lo; i < hi; ++c) {
            const std::vector<T>& chunk = chunks_[c];
            const size_t from = i - starts_[c];
            const size_t to = std::min(chunk.size(), hi - starts_[c]);
            visit(chunk.data() + from, chunk.data() + to);
            i = starts_[c] + to;
        }
    }

    void clear() {
        chunks_.clear();
        starts_.clear();
        size_ = 0;
        hint_ = 0;
    }

    // Elements [at, at + count) become `items`; the ones taken out go to `removed` when given.
    // Positions and counts are held inside the list.
    void replace(size_t at, size_t count, std::vector<T>&& items,
                 std::vector<T>* removed = nullptr);

    void assign(std::vector<T>&& items) { replace(0, size_, std::move(items)); }
    void assign(size_t n, const T& value) { replace(0, size_, std::vector<T>(n, value)); }
    void insert(size_t at, size_t count, const T& value) {
        replace(at, 0, std::vector<T>(count, value));
    }
    void erase(size_t at, size_t count = 1) { replace(at, count, {}); }
    // Appends, filling the last chunk before starting another: building a list from scratch costs
    // one move per element.
    void push_back(T value) {
        if (chunks_.empty() || chunks_.back().size() >= kMaxChunk) {
            std::vector<T> chunk;
            chunk.reserve(kMaxChunk);
            if (chunks_.size() == chunks_.capacity()) chunks_.reserve(chunks_.size() * 2 + 1);
            if (starts_.size() == starts_.capacity()) starts_.reserve(starts_.size() * 2 + 1);
            chunk.push_back(std::move(value));
            chunks_.push_back(std::move(chunk));
            starts_.push_back(size_);
        } else {
            chunks_.back().push_back(std::move(value));
        }
        ++size_;
    }
    // Moves every element to the end of `out` and leaves the list empty.
    void moveAllTo(std::vector<T>& out) {
        out.reserve(out.size() + size_);
        for (std::vector<T>& chunk : chunks_)
            out.insert(out.end(), std::make_move_iterator(chunk.begin()),
                       std::make_move_iterator(chunk.end()));
        clear();
    }
    void resize(size_t n, const T& value = T()) {
        if (n < size_) {
            erase(n, size_ - n);
        } else if (n > size_) {
            insert(size_, n - size_, value);
        }
    }

    friend bool operator==(const ChunkedList& a, const std::vector<T>& b) {
        return a.size() == b.size() && std::equal(b.begin(), b.end(), a.begin());
    }

   private:
    // The chunk holding element i; for i == size_, the last chunk (where appending goes).
    size_t chunkOf(size_t i) const {
        const size_t n = chunks_.size();
        size_t c = hint_;
        if (c < n && i >= starts_[c]) {
            if (i < starts_[c] + chunks_[c].size()) return c;
            if (c + 1 < n && i < starts_[c + 1] + chunks_[c + 1].size()) return hint_ = c + 1;
        }
        auto it = std::upper_bound(starts_.begin(), starts_.end(), i);
        c = it == starts_.begin() ? 0 : static_cast<size_t>(it - starts_.begin()) - 1;
        return hint_ = std::min(c, n == 0 ? 0 : n - 1);
    }

    void fixStarts(size_t from) {
        size_t at = from == 0 ? 0 : starts_[from - 1] + chunks_[from - 1].size();
        for (size_t c = from; c < chunks_.size(); ++c) {
            starts_[c] = at;
            at += chunks_[c].size();
        }
    }

    // Joins chunk c with a neighbour when it has become small, or evens the two out when together
    // they would be too big. Only a matter of speed: skipped when memory runs out.
    void balance(size_t c);

    std::vector<std::vector<T>> chunks_;  // never an empty chunk
    std::vector<size_t> starts_;          // index of each chunk's first element
    size_t size_ = 0;
    mutable size_t hint_ = 0;  // the chunk found last
};

template <class T>
void ChunkedList<T>::replace(size_t at, size_t count, std::vector<T>&& items,
                             std::vector<T>* removed) {
    at = std::min(at, size_);
    count = std::min(count, size_ - at);
    if (removed != nullptr) {
        removed->clear();
        removed->reserve(count);
    }
    if (count == 0 && items.empty()) return;
    const bool listEmpty = chunks_.empty();
    const size_t c1 = listEmpty ? 0 : chunkOf(at);
    const size_t c2 = listEmpty ? 0 : count == 0 ? c1 : chunkOf(at + count - 1);
    const size_t from = listEmpty ? 0 : starts_[c1];
    const size_t to = listEmpty ? 0 : starts_[c2] + chunks_[c2].size();
    const size_t newLen = (to - from) - count + items.size();

    // Within one chunk that stays of a fair size: edit it in place.
    if (!listEmpty && c1 == c2 && newLen <= kMaxChunk &&
        (newLen >= kMinChunk || chunks_.size() == 1) && newLen > 0) {
        std::vector<T>& chunk = chunks_[c1];
        chunk.reserve(newLen);
        const auto first = chunk.begin() + static_cast<std::ptrdiff_t>(at - from);
        const auto last = first + static_cast<std::ptrdiff_t>(count);
        if (removed != nullptr)
            removed->insert(removed->end(), std::make_move_iterator(first),
                            std::make_move_iterator(last));
        const size_t common = std::min(count, items.size());
        std::move(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(common), first);
        if (count > common) {
            chunk.erase(first + static_cast<std::ptrdiff_t>(common), last);
        } else {
            chunk.insert(
                last, std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(common)),
                std::make_move_iterator(items.end()));
        }
        size_ = size_ - count + items.size();
        fixStarts(c1 + 1);
        return;
    }

    // Otherwise chunks c1..c2 are rebuilt from their elements before `at`, the items and their
    // elements after the replaced ones, cut into even pieces. Every piece is allocated first.
    const size_t pieces = (newLen + kMaxChunk - 1) / kMaxChunk;
    std::vector<std::vector<T>> rebuilt(pieces);
    for (size_t p = 0; p < pieces; ++p) rebuilt[p].reserve(newLen / pieces + 1);
    const size_t oldChunks = listEmpty ? 0 : c2 - c1 + 1;
    chunks_.reserve(chunks_.size() - oldChunks + pieces);
    starts_.reserve(chunks_.size() - oldChunks + pieces);

    size_t piece = 0;
    size_t made = 0;
    auto put = [&](T&& value) {
        // Piece p takes newLen / pieces elements, the first newLen % pieces of them one more.
        const size_t want = newLen / pieces + (piece < newLen % pieces ? 1 : 0);
        if (rebuilt[piece].size() == want) ++piece;
        rebuilt[piece].push_back(std::move(value));
        ++made;
    };
    for (size_t c = c1; !listEmpty && c <= c2; ++c) {
        std::vector<T>& chunk = chunks_[c];
        for (size_t k = 0; k < chunk.size(); ++k) {
            const size_t i = starts_[c] + k;
            if (i == at) {
                for (T& item : items) put(std::move(item));
            }
            if (i >= at && i < at + count) {
                if (removed != nullptr) removed->push_back(std::move(chunk[k]));
            } else {
                put(std::move(chunk[k]));
            }
        }
    }
    if (listEmpty || at == to) {
        for (T& item : items) put(std::move(item));
    }

    if (oldChunks > 0) {
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c1),
                      chunks_.begin() + static_cast<std::ptrdiff_t>(c2 + 1));
    }
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c1),
                   std::make_move_iterator(rebuilt.begin()),
                   std::make_move_iterator(rebuilt.end()));
    starts_.resize(chunks_.size());
    size_ = size_ - count + items.size();
    hint_ = 0;
    fixStarts(c1);
    if (pieces == 0) {
        if (c1 > 0) balance(c1 - 1);
    } else {
        balance(c1 + pieces - 1);
        balance(c1);
    }
}

template <class T>
void ChunkedList<T>::balance(size_t c) {
    if (chunks_.size() < 2 || c >= chunks_.size() || chunks_[c].size() >= kMinChunk) return;
    const size_t a = c + 1 < chunks_.size() ? c : c - 1;
    std::vector<T>& left = chunks_[a];
    std::vector<T>& right = chunks_[a + 1];
    const size_t total = left.size() + right.size();
    try {
        if (total <= kMaxChunk) {
            left.reserve(total);
            left.insert(left.end(), std::make_move_iterator(right.begin()),
                        std::make_move_iterator(right.end()));
            chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(a + 1));
            starts_.pop_back();
        } else {
            std::vector<T> joined;
            joined.reserve(total);
            std::vector<T> second;
            second.reserve(total - total / 2);
            joined.insert(joined.end(), std::make_move_iterator(left.begin()),
                          std::make_move_iterator(left.end()));
            joined.insert(joined.end(), std::make_move_iterator(right.begin()),
                          std::make_move_iterator(right.end()));
            second.insert(second.end(), std::make_move_iterator(joined.begin() + total / 2),
                          std::make_move_iterator(joined.end()));
            joined.erase(joined.begin() + static_cast<std::ptrdiff_t>(total / 2), joined.end());
            left.swap(joined);
            right.swap(second);
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    hint_ = 0;
    fixStarts(a);
}
