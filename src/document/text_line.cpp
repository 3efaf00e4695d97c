// Lines and the shared blocks they borrow from. A block starts with the count of its holders (the
// TextBytes that filled it, while it lives, and every line borrowing from it); a borrowed line
// finds that count from its own offset into the block, so it needs no pointer of its own to it.
#include "document/text_line.h"

#include <algorithm>
#include <cstdlib>
#include <new>

struct TextBlock {
    size_t refs;
    size_t reserved;  // keeps the bytes 16-byte aligned
};

static TextBlock* blockOf(const char* ptr, uint32_t offset) {
    return reinterpret_cast<TextBlock*>(const_cast<char*>(ptr) - offset) - 1;
}

// Storage for an owned line of `cap` bytes; the line limit keeps the capacity inside 31 bits.
static char* allocateLine(size_t cap) {
    void* p = std::malloc(cap);
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<char*>(p);
}

// --- Line -----------------------------------------------------------------------------------

Line::Line(std::string_view bytes) {
    if (bytes.empty()) return;
    if (bytes.size() >= kBorrowedBit) throw std::bad_alloc();
    char* p = allocateLine(bytes.size());
    std::memcpy(p, bytes.data(), bytes.size());
    ptr_ = p;
    len_ = static_cast<uint32_t>(bytes.size());
    aux_ = len_;
}

Line::Line(const Line& other) {
    if (other.borrowed()) {
        ptr_ = other.ptr_;
        len_ = other.len_;
        aux_ = other.aux_;
        ++blockOf(ptr_, aux_ & ~kBorrowedBit)->refs;
        return;
    }
    Line copy(other.view());
    *this = std::move(copy);
}

Line& Line::operator=(const Line& other) {
    if (this != &other) {
        Line copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Line& Line::operator=(Line&& other) noexcept {
    if (this != &other) {
        if (ptr_ != nullptr) release();
        ptr_ = other.ptr_;
        len_ = other.len_;
        aux_ = other.aux_;
        other.ptr_ = nullptr;
        other.len_ = 0;
        other.aux_ = 0;
    }
    return *this;
}

void Line::release() noexcept {
    if (borrowed()) {
        TextBlock* block = blockOf(ptr_, aux_ & ~kBorrowedBit);
        if (--block->refs == 0) std::free(block);
    } else {
        std::free(const_cast<char*>(ptr_));
    }
    ptr_ = nullptr;
    len_ = 0;
    aux_ = 0;
}

void Line::replace(size_t pos, size_t count, std::string_view bytes) {
    const size_t len = len_;
    pos = std::min(pos, len);
    count = std::min(count, len - pos);
    const size_t newLen = len - count + bytes.size();
    if (newLen >= kBorrowedBit) throw std::bad_alloc();
    const size_t cap = borrowed() ? 0 : aux_;
    // Bytes taken from this line itself would move under the edit.
    std::string own;
    if (!bytes.empty() && ptr_ != nullptr && bytes.data() >= ptr_ &&
        bytes.data() < ptr_ + std::max<size_t>(len, cap)) {
        own.assign(bytes);
        bytes = own;
    }
    const bool keepsRoom = !borrowed() && newLen <= cap && !(cap > 64 && newLen < cap / 4);
    if (keepsRoom) {
        char* p = const_cast<char*>(ptr_);
        if (p != nullptr) {
            std::memmove(p + pos + bytes.size(), p + pos + count, len - pos - count);
            if (!bytes.empty()) std::memcpy(p + pos, bytes.data(), bytes.size());
        }
        len_ = static_cast<uint32_t>(newLen);
        return;
    }
    if (newLen == 0) {
        release();
        return;
    }
    const size_t newCap = std::min<size_t>(newLen + newLen / 2, kBorrowedBit - 1);
    char* p = allocateLine(newCap);
    if (pos > 0) std::memcpy(p, ptr_, pos);
    if (!bytes.empty()) std::memcpy(p + pos, bytes.data(), bytes.size());
    if (len - pos - count > 0)
        std::memcpy(p + pos + bytes.size(), ptr_ + pos + count, len - pos - count);
    if (ptr_ != nullptr) release();
    ptr_ = p;
    len_ = static_cast<uint32_t>(newLen);
    aux_ = static_cast<uint32_t>(newCap);
}

// --- TextBytes ------------------------------------------------------------------------------

TextBytes::TextBytes(std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    setSize(bytes.size());
}

TextBytes::TextBytes(TextBytes&& other) noexcept
    : block_(other.block_), size_(other.size_), room_(other.room_) {
    other.block_ = nullptr;
    other.size_ = 0;
    other.room_ = 0;
}

TextBytes& TextBytes::operator=(TextBytes&& other) noexcept {
    if (this != &other) {
        TextBytes gone(std::move(*this));
        block_ = other.block_;
        size_ = other.size_;
        room_ = other.room_;
        other.block_ = nullptr;
        other.size_ = 0;
        other.room_ = 0;
    }
    return *this;
}

TextBytes::~TextBytes() {
    if (block_ != nullptr && --block_->refs == 0) std::free(block_);
}

char* TextBytes::room(size_t size) {
    // Lines point into the block, so it cannot move once they exist.
    if (block_ != nullptr && block_->refs != 1) throw std::bad_alloc();
    if (size > SIZE_MAX - sizeof(TextBlock)) throw std::bad_alloc();
    void* grown = std::realloc(block_, sizeof(TextBlock) + size);
    if (grown == nullptr) throw std::bad_alloc();
    if (block_ == nullptr) static_cast<TextBlock*>(grown)->refs = 1;
    block_ = static_cast<TextBlock*>(grown);
    room_ = size;
    return data();
}

char* TextBytes::data() noexcept {
    return block_ != nullptr ? reinterpret_cast<char*>(block_ + 1) : nullptr;
}

std::string_view TextBytes::view() const noexcept {
    if (block_ == nullptr) return {};
    return {reinterpret_cast<const char*>(block_ + 1), size_};
}

Line TextBytes::borrow(const char* at, size_t len) {
    Line line;
    if (len == 0) return line;
    const size_t offset = static_cast<size_t>(at - view().data());
    // Offsets beyond 2 GiB do not fit the line's field: such lines get their own copy.
    if (offset >= Line::kBorrowedBit || len > UINT32_MAX) return Line(std::string_view(at, len));
    line.ptr_ = at;
    line.len_ = static_cast<uint32_t>(len);
    line.aux_ = Line::kBorrowedBit | static_cast<uint32_t>(offset);
    ++block_->refs;
    return line;
}
