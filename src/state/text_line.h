// One line of the document as it is held in memory. Its bytes are either borrowed from a block
// of text that many lines share (a file as it was read, freed with the last line cut from it) or
// owned by the line alone. A line takes 8 bytes beside its text, so a file of a million lines
// costs little more than its own size; an owned line keeps spare room, so typing into a long one
// moves its bytes instead of reallocating them on every key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/mapped_file.h"

// A block of shared text: the count of its holders, then the bytes.
struct TextBlock {
    size_t refs;
    size_t id;    // its place in the table of blocks lines borrow from; kNoBlockId while none
    bool mapped;  // the bytes are a file mapped read-only (platform/mapped_file.h)
    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

class Line {
   public:
    Line() noexcept = default;
    // An owned copy of `bytes`, without spare room.
    explicit Line(std::string_view bytes) : Line(std::initializer_list<std::string_view>{bytes}) {}
    // An owned copy of the pieces one after another, made in one allocation: a line put together
    // from parts of long ones is copied once. Throws std::bad_alloc for a line of 2 GiB or more.
    explicit Line(std::initializer_list<std::string_view> pieces);
    Line(const Line& other);
    Line(Line&& other) noexcept : bits_(other.bits_) { other.bits_ = 0; }
    Line& operator=(const Line& other);
    Line& operator=(Line&& other) noexcept;
    ~Line() {
        if (bits_ != 0) release();
    }

    // Never a null pointer, even for an empty line: the bytes go to C functions that want one.
    std::string_view view() const noexcept {
        if ((bits_ & 1) != 0) {
            return {blocks_[(bits_ >> 1) & kIdMask]->bytes() + (bits_ >> 32),
                    static_cast<size_t>((bits_ >> 7) & kBorrowedLenMask)};
        }
        if (bits_ == 0) return {"", 0};
        const auto* own = reinterpret_cast<const Owned*>(bits_);
        return {own->bytes(), own->len};
    }
    operator std::string_view() const noexcept { return view(); }
    size_t size() const noexcept { return view().size(); }
    bool empty() const noexcept { return size() == 0; }
    bool borrowed() const noexcept { return (bits_ & 1) != 0; }

    // Bytes [pos, pos + count) become `bytes` (pos and count are held inside the line). The line
    // owns its bytes afterwards; it grows by half again when it runs out of room and gives room
    // back when it shrinks to a quarter of it, so a line cut from a long one does not keep the
    // long one's memory. `bytes` may be part of this line. Throws std::bad_alloc for a line of
    // 2 GiB or more, as for memory that is not there.
    void replace(size_t pos, size_t count, std::string_view bytes);

    // How many blocks lines may borrow from at once; text beyond that is copied into its lines.
    static constexpr size_t kMaxBlocks = 64;

   private:
    friend class TextBytes;
    // An owned line's heap block: its length, its room and how much of the room lies before
    // the bytes, then the room. A long line keeps room at both ends, so typing near its start
    // moves the bytes before the edit, not the megabytes after it.
    struct Owned {
        uint32_t len;
        uint32_t cap;
        uint32_t front;
        const char* room() const { return reinterpret_cast<const char*>(this + 1); }
        char* room() { return reinterpret_cast<char*>(this + 1); }
        const char* bytes() const { return room() + front; }
        char* bytes() { return room() + front; }
    };
    // A borrowed line is 1 | id << 1 | length << 7 | offset << 32: the block's place in the table,
    // the line's length and its first byte's offset into the block.
    static constexpr uint64_t kIdMask = kMaxBlocks - 1;
    static constexpr uint64_t kBorrowedLenMask = (uint64_t{1} << 25) - 1;
    static TextBlock* blocks_[kMaxBlocks];

    Owned* owned() const noexcept { return reinterpret_cast<Owned*>(bits_); }
    void release() noexcept;

    // 0 for an empty line; else an Owned pointer (even) or a borrowed line (odd).
    uint64_t bits_ = 0;
};

// Bytes on their way to becoming lines: read from a file or decoded into here, then cut into lines
// that borrow them. The block goes when this and every line cut from it have gone.
class TextBytes {
   public:
    TextBytes() = default;
    // A copy of `bytes`.
    explicit TextBytes(std::string_view bytes);
    TextBytes(TextBytes&& other) noexcept;
    TextBytes& operator=(TextBytes&& other) noexcept;
    // The file at `path` mapped instead of read, when it is at least `minSize` bytes and can be
    // mapped safely; empty otherwise (then read it). The bytes are read-only: data() must not
    // be written through.
    static TextBytes mapFile(const std::string& path, size_t minSize);
    TextBytes(const TextBytes&) = delete;
    TextBytes& operator=(const TextBytes&) = delete;
    ~TextBytes();

    // Room for `size` bytes, the ones held so far kept; where they start. Only before lines are
    // cut. Throws std::bad_alloc.
    char* room(size_t size);
    // The number of bytes in use, at most the room made.
    void setSize(size_t size) noexcept { size_ = size <= room_ ? size : room_; }
    char* data() noexcept { return block_ != nullptr ? block_->bytes() : nullptr; }
    size_t size() const noexcept { return size_; }
    std::string_view view() const noexcept {
        return block_ != nullptr ? std::string_view(block_->bytes(), size_) : std::string_view();
    }

    // Cuts the bytes at every LF into lines, given to `take` one by one in order (an empty text is
    // one empty line, a final LF gives a final empty line).
    template <class Take>
    void cutLines(Take&& take) {
        const bool shared = share();
        const char* start = view().data();
        const char* const end = start + size_;
        const char* released = start;
        for (;;) {
            // A mapped file's pages hand their memory back once cut, so the cut does not hold
            // the whole file at once.
            if (start - released >= kReleaseStep && block_->mapped) {
                releaseMappedPages(released, start);
                released = start;
            }
            const auto* nl = static_cast<const char*>(
                start == end ? nullptr
                             : std::memchr(start, '\n', static_cast<size_t>(end - start)));
            const char* stop = nl != nullptr ? nl : end;
            take(borrow(shared, start, static_cast<size_t>(stop - start)));
            if (nl == nullptr) return;
            start = nl + 1;
        }
    }

   private:
    static constexpr std::ptrdiff_t kReleaseStep = std::ptrdiff_t{8} << 20;
    // Gives the block a place in the table lines borrow from; false when the table is full.
    bool share();
    Line borrow(bool shared, const char* at, size_t len);

    TextBlock* block_ = nullptr;
    size_t size_ = 0;
    size_t room_ = 0;
};
