// The table behind the soft-wrapped rows of the document (gVisRows), on its own so that the
// editor state can hold one without including the row functions that read the state.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/measures.h"

// The table behind gVisRows: for every line the starts of its rows after the first, in chunks of
// lines. Where each chunk starts, in lines and in rows, is summed only as far as a lookup needs,
// so a run of changes moving down the document costs each change its own chunk.
class VisRowTable {
   public:
    // The rows of a run of lines: line k's row starts after 0 are starts[ends[k - 1] .. ends[k]).
    struct Run {
        std::vector<i64> ends;
        std::vector<ByteOffset> starts;
        i64 lines() const { return static_cast<i64>(ends.size()); }
        i64 rows() const { return lines() + static_cast<i64>(starts.size()); }
        i64 extraBegin(i64 k) const { return k == 0 ? 0 : ends[static_cast<size_t>(k - 1)]; }
        i64 extraEnd(i64 k) const { return ends[static_cast<size_t>(k)]; }
    };

    bool built() const { return built_; }
    i64 width() const { return width_; }
    i64 lineCount() const { return lines_; }
    i64 rowCount();

    void clear();
    // A full build: the chunks in order, then finishBuild.
    void appendChunk(Run&& run);
    void finishBuild(i64 ww);
    // Lines [first, first + count) become the lines of `run`.
    void replace(i64 first, i64 count, Run&& run);

    i64 rowsOf(i64 line);
    i64 firstRowOf(i64 line);
    // Row j of `line` (0 is the first) as a byte range, the end -1 for the line's last row.
    std::pair<ByteOffset, ByteOffset> rowRange(i64 line, i64 j);
    // The line that holds row v and the index of v among that line's rows.
    std::pair<i64, i64> lineOfRow(i64 v);

    // A line's row starts after its first, read inside the table: those from index shiftFrom on
    // are held without the last edit's move, which is added as they are read.
    struct Starts {
        const ByteOffset* at = nullptr;
        i64 count = 0;
        i64 shiftFrom = 0;
        ByteOffset shift = 0;
        ByteOffset operator[](i64 i) const { return at[i] + (i >= shiftFrom ? shift : 0); }
        // How many of them are at or before byte `pos`.
        i64 countUpTo(ByteOffset pos) const;
    };
    Starts extraStarts(i64 line);
    // An edit inside line `line` wrapped again only where its rows changed: its row starts after
    // the first [from, to) become `fresh`, and the ones after them move by `shift` bytes. The move
    // is kept beside them rather than added to each, so typing at the start of a line of many
    // rows costs what changed; it is added to them when another line is edited or lines change.
    void editExtraStarts(i64 line, i64 from, i64 to, const std::vector<ByteOffset>& fresh,
                         ByteOffset shift);

    // A line whose rows were wrapped again only some way past an edit: its row starts from index
    // tailFrom() on are each followed by the right next one, but the first of them may not be
    // where the row before ends. The rows before it are exact. tailLine() is -1 when every row
    // is exact. Changes to other lines keep it on its line; a new wrap of the line drops it.
    i64 tailLine() const { return tailLine_; }
    i64 tailFrom() const { return tailFrom_; }
    void setTail(i64 line, i64 from) {
        tailLine_ = line;
        tailFrom_ = from;
    }

   private:
    // Sums chunk starts until chunk c has its own, or to the end for c beyond the last.
    void sumTo(size_t c);
    // The chunk holding `line`; for the line after the last, the last chunk.
    size_t chunkOfLine(i64 line);
    // Adds the kept move to the row starts it belongs to.
    void settleShift();
    // Line k of chunk c's row starts after its first.
    Starts startsIn(size_t c, i64 k) const;

    std::vector<Run> chunks_;
    std::vector<i64> firstLine_, firstRow_;  // per chunk, right for chunks [0, summed_)
    size_t summed_ = 0;
    i64 lines_ = 0;
    i64 width_ = 0;
    bool built_ = false;
    // The move not yet added: row starts [shiftFrom_, the line's last) of line shiftLine_ of
    // chunk shiftChunk_ (indices among that line's starts) are shift_ bytes further on.
    size_t shiftChunk_ = 0;
    i64 shiftLine_ = 0;
    i64 shiftFrom_ = 0;
    ByteOffset shift_ = 0;
    i64 tailLine_ = -1;
    i64 tailFrom_ = 0;
};
