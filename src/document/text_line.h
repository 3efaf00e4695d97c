// One line of the document as it is held in memory. Its bytes are either borrowed from a block
// of text that many lines share (a file as it was read, freed with the last line cut from it) or
// owned by the line alone. A line takes 16 bytes beside its text, so a file of a million lines
// costs little more than its own size; an owned line keeps spare room, so typing into a long one
// moves its bytes instead of reallocating them on every key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The head of a block of shared text: the count of its holders, the bytes after it.
struct TextBlock;

class Line {
   public:
    Line() noexcept = default;
    // An owned copy of `bytes`, without spare room.
    explicit Line(std::string_view bytes);
    Line(const Line& other);
    Line(Line&& other) noexcept : ptr_(other.ptr_), len_(other.len_), aux_(other.aux_) {
        other.ptr_ = nullptr;
        other.len_ = 0;
        other.aux_ = 0;
    }
    Line& operator=(const Line& other);
    Line& operator=(Line&& other) noexcept;
    ~Line() {
        if (ptr_ != nullptr) release();
    }

    // Never a null pointer, even for an empty line: the bytes go to C functions that want one.
    std::string_view view() const noexcept { return {ptr_ != nullptr ? ptr_ : "", len_}; }
    operator std::string_view() const noexcept { return view(); }
    size_t size() const noexcept { return len_; }
    bool empty() const noexcept { return len_ == 0; }
    bool borrowed() const noexcept { return (aux_ & kBorrowedBit) != 0; }

    // Bytes [pos, pos + count) become `bytes` (pos and count are held inside the line). The line
    // owns its bytes afterwards; it grows by half again when it runs out of room and gives room
    // back when it shrinks to a quarter of it, so a line cut from a long one does not keep the
    // long one's memory. `bytes` may be part of this line. Throws std::bad_alloc for a line of
    // 2 GiB or more, as for memory that is not there.
    void replace(size_t pos, size_t count, std::string_view bytes);

   private:
    friend class TextBytes;
    static constexpr uint32_t kBorrowedBit = 0x80000000u;
    void release() noexcept;

    const char* ptr_ = nullptr;
    uint32_t len_ = 0;
    uint32_t aux_ = 0;  // borrowed: kBorrowedBit | offset of ptr_ in its block; owned: capacity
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
    TextBytes(const TextBytes&) = delete;
    TextBytes& operator=(const TextBytes&) = delete;
    ~TextBytes();

    // Room for `size` bytes, the ones held so far kept; where they start. Only before lines are
    // cut. Throws std::bad_alloc.
    char* room(size_t size);
    // The number of bytes in use, at most the room made.
    void setSize(size_t size) noexcept { size_ = size <= room_ ? size : room_; }
    char* data() noexcept;
    size_t size() const noexcept { return size_; }
    std::string_view view() const noexcept;

    // Cuts the bytes at every LF into lines, given to `take` one by one in order (an empty text is
    // one empty line, a final LF gives a final empty line).
    template <class Take>
    void cutLines(Take&& take) {
        const char* start = view().data();
        const char* const end = start + size_;
        for (;;) {
            const auto* nl = static_cast<const char*>(
                start == end ? nullptr
                             : std::memchr(start, '\n', static_cast<size_t>(end - start)));
            const char* stop = nl != nullptr ? nl : end;
            take(borrow(start, static_cast<size_t>(stop - start)));
            if (nl == nullptr) return;
            start = nl + 1;
        }
    }

   private:
    Line borrow(const char* at, size_t len);

    TextBlock* block_ = nullptr;
    size_t size_ = 0;
    size_t room_ = 0;
};
