// The document's lines: a chunked list of lines that may borrow their bytes from the file they
// were read from, so a large document costs little more than the file, and inserting or removing
// a line anywhere costs a chunk, not the document. Every change can be noted in a change record
// before it is made (what it replaces, down to the bytes for an edit inside a line), so that undo
// keeps the text as it was without a second copy of the document.
#pragma once

#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "state/chunked_list.h"
#include "state/text_line.h"
#include "platform/measures.h"

// A whole text stored as its difference from a neighbouring text: that text with lines
// [lo, lo + refCount) replaced by `lines`. The undo and redo stacks chain these, and the record a
// LineStore keeps of its own changes is one (the text as it was, relative to the text as it is).
struct LineDelta {
    i64 lo = 0;
    i64 refCount = 0;
    std::vector<Line> lines;
    // One line changed in place may keep only the bytes that differ: line `lo` of the
    // neighbouring text with bytes [byteLo, byteLo + byteLen) replaced by `bytes`. A long line
    // edited a character at a time then costs a few bytes per step, not the line each time.
    bool inLine = false;
    ByteOffset byteLo = 0;
    i64 byteLen = 0;
    std::string bytes;
};

// A delta that changes nothing.
inline bool isEmptyChange(const LineDelta& d) {
    return !d.inLine && d.refCount == 0 && d.lines.empty();
}

class LineStore;

// A line of a LineStore as something to read or change in place, as `store[i]` gives it. Reading
// sees the bytes (it converts to std::string_view); every change goes through the store, which
// notes it first.
class LineRef {
   public:
    LineRef(LineStore& store, size_t row) : store_(&store), row_(row) {}
    LineRef(const LineRef&) = default;

    std::string_view view() const;
    operator std::string_view() const { return view(); }
    size_t size() const { return view().size(); }
    bool empty() const { return view().empty(); }
    std::string_view substr(size_t pos, size_t n = std::string_view::npos) const {
        return view().substr(pos, n);
    }
    size_t find(std::string_view s, size_t pos = 0) const { return view().find(s, pos); }
    size_t find(char c, size_t pos = 0) const { return view().find(c, pos); }

    // The changes, as std::string has them.
    const LineRef& operator=(const LineRef& other) const { return *this = other.view(); }
    const LineRef& operator=(std::string_view bytes) const;
    const LineRef& operator+=(std::string_view bytes) const;
    const LineRef& operator+=(char c) const { return *this += std::string_view(&c, 1); }
    void insert(size_t pos, std::string_view bytes) const;
    void pop_back() const;

    friend bool operator==(const LineRef& a, std::string_view b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const LineRef& line);

   private:
    LineStore* store_;
    size_t row_;
};

class LineStore {
   public:
    // Walks the lines as std::string_view.
    using const_iterator = IndexIterator<LineStore, std::string_view>;
    using iterator = const_iterator;
    using value_type = std::string_view;

    LineStore() = default;
    // A copy of the lines, without the record.
    LineStore(const LineStore& other) : lines_(other.lines_) {}
    LineStore& operator=(const LineStore&) = delete;
    LineStore& operator=(const std::vector<std::string>& lines);
    LineStore& operator=(std::initializer_list<std::string_view> lines);

    // --- Reading --------------------------------------------------------------------------------
    size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    std::string_view operator[](size_t i) const { return lines_[i].view(); }
    LineRef operator[](size_t i) { return {*this, i}; }
    const Line& line(size_t i) const { return lines_[i]; }
    std::string_view front() const { return lines_.front().view(); }
    std::string_view back() const { return lines_.back().view(); }
    LineRef front() { return {*this, 0}; }
    LineRef back() { return {*this, size() - 1}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    // Calls visit(first, last) for the runs of lines [lo, hi) holds, as arrays of Line.
    template <class Visit>
    void forRuns(size_t lo, size_t hi, Visit&& visit) const {
        lines_.forRuns(lo, hi, visit);
    }
    std::vector<std::string> toVector() const;
    operator std::vector<std::string>() const { return toVector(); }
    friend bool operator==(const LineStore& a, const std::vector<std::string>& b);

    // --- Changing -------------------------------------------------------------------------------
    // Lines [lo, lo + count) become `lines` (held inside the document); the lines taken out go to
    // `removed` when given.
    void replaceLines(size_t lo, size_t count, std::vector<Line>&& lines,
                      std::vector<Line>* removed = nullptr);
    // Bytes [pos, pos + count) of line `row` become `bytes`; the bytes taken out go to `removed`
    // when given.
    void replaceBytes(size_t row, size_t pos, size_t count, std::string_view bytes,
                      std::string* removed = nullptr);
    // The whole document becomes the lines of `text`, cut at LF and borrowing its bytes.
    void assignText(TextBytes&& text);
    void insert(size_t at, std::string_view line);
    const_iterator insert(const_iterator pos, std::string_view line);
    void erase(size_t at, size_t count = 1);
    void push_back(std::string_view line) { insert(size(), line); }
    void emplace_back() { insert(size(), std::string_view()); }
    void resize(size_t n);
    void clear() { replaceLines(0, size(), {}); }

    // Where changes are noted from now on (none: nullptr). Each change first widens `record` so
    // that, applied to the lines as they are after the change, it gives the lines as they were
    // when the record was last emptied.
    void recordChangesIn(LineDelta* record) { record_ = record; }

    // Goes up with every change, so that a reader can tell whether the text changed since it
    // last looked without comparing it.
    uint64_t changeCount() const { return changes_; }

   private:
    ChunkedList<Line> lines_;
    LineDelta* record_ = nullptr;
    uint64_t changes_ = 0;
};
