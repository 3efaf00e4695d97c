// Lines and the shared blocks they borrow from. A borrowed line names its block by a small number,
// its place in a table of the blocks in use, which keeps the line at 8 bytes; the block counts
// its holders (the TextBytes that filled it, while it lives, and every line borrowing from it)
// and gives its place back when the last one goes. The table is memory bookkeeping, like the
// allocator's own, not editor state.
#include "state/text_line.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

static constexpr size_t kNoBlockId = SIZE_MAX;

TextBlock* Line::blocks_[Line::kMaxBlocks] = {};

static void dropHolder(TextBlock* block, TextBlock** table) noexcept {
    if (--block->refs != 0) return;
    if (block->id != kNoBlockId) table[block->id] = nullptr;
    if (block->mapped)
        unmapFileBytes(block->bytes());
    else
        std::free(block);
}

// --- Line -----------------------------------------------------------------------------------

Line::Line(std::initializer_list<std::string_view> pieces) {
    size_t len = 0;
    for (std::string_view piece : pieces) {
        len += piece.size();
        if (len >= (size_t{1} << 31)) throw std::bad_alloc();
    }
    if (len == 0) return;
    void* p = std::malloc(sizeof(Owned) + len);
    if (p == nullptr) throw std::bad_alloc();
    auto* own = static_cast<Owned*>(p);
    own->len = static_cast<uint32_t>(len);
    own->cap = own->len;
    own->front = 0;
    char* at = own->bytes();
    for (std::string_view piece : pieces) {
        if (!piece.empty()) std::memcpy(at, piece.data(), piece.size());
        at += piece.size();
    }
    bits_ = reinterpret_cast<uint64_t>(own);
}

Line::Line(const Line& other) {
    if (other.borrowed()) {
        bits_ = other.bits_;
        ++blocks_[(bits_ >> 1) & kIdMask]->refs;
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
        if (bits_ != 0) release();
        bits_ = other.bits_;
        other.bits_ = 0;
    }
    return *this;
}

void Line::release() noexcept {
    if (borrowed()) {
        dropHolder(blocks_[(bits_ >> 1) & kIdMask], blocks_);
    } else {
        std::free(owned());
    }
    bits_ = 0;
}

// A line this long keeps half its spare room before its bytes.
static constexpr size_t kRoomAtBothEnds = 4096;

void Line::replace(size_t pos, size_t count, std::string_view bytes) {
    const std::string_view now = view();
    const size_t len = now.size();
    pos = std::min(pos, len);
    count = std::min(count, len - pos);
    const size_t newLen = len - count + bytes.size();
    if (newLen >= (size_t{1} << 31)) throw std::bad_alloc();
    const size_t cap = borrowed() || bits_ == 0 ? 0 : owned()->cap;
    // Bytes taken from this line itself would move under the edit.
    std::string own;
    if (!bytes.empty() && bytes.data() >= now.data() && bytes.data() < now.data() + len) {
        own.assign(bytes);
        bytes = own;
    }
    if (cap > 0 && newLen <= cap && !(cap > 64 && newLen < cap / 4)) {
        Owned* const o = owned();
        const size_t tail = len - pos - count;
        const size_t front = o->front;
        const size_t back = cap - front - len;
        // The bytes before the edit or the ones after it move, whichever are fewer and have room
        // to move into.
        const bool growing = bytes.size() > count;
        const size_t more = growing ? bytes.size() - count : count - bytes.size();
        const bool headFits = !growing || front >= more;
        const bool tailFits = growing ? back >= more : true;
        if (headFits && (!tailFits || pos < tail)) {
            const size_t newFront = growing ? front - more : front + more;
            if (pos > 0) std::memmove(o->room() + newFront, o->bytes(), pos);
            o->front = static_cast<uint32_t>(newFront);
        } else {
            if (!tailFits) {
                // Room enough in all, but not at either end alone: the bytes start again at the
                // front of the room, leaving all of it after them.
                std::memmove(o->room(), o->bytes(), len);
                o->front = 0;
            }
            char* const p = o->bytes();
            if (tail > 0) std::memmove(p + pos + bytes.size(), p + pos + count, tail);
        }
        if (!bytes.empty()) std::memcpy(o->bytes() + pos, bytes.data(), bytes.size());
        o->len = static_cast<uint32_t>(newLen);
        return;
    }
    if (newLen == 0) {
        if (bits_ != 0) release();
        return;
    }
    const size_t newCap = newLen + newLen / 2;
    void* block = std::malloc(sizeof(Owned) + newCap);
    if (block == nullptr) throw std::bad_alloc();
    auto* fresh = static_cast<Owned*>(block);
    fresh->len = static_cast<uint32_t>(newLen);
    fresh->cap = static_cast<uint32_t>(newCap);
    fresh->front = static_cast<uint32_t>(newLen >= kRoomAtBothEnds ? (newCap - newLen) / 2 : 0);
    char* p = fresh->bytes();
    if (pos > 0) std::memcpy(p, now.data(), pos);
    if (!bytes.empty()) std::memcpy(p + pos, bytes.data(), bytes.size());
    if (len - pos - count > 0)
        std::memcpy(p + pos + bytes.size(), now.data() + pos + count, len - pos - count);
    if (bits_ != 0) release();
    bits_ = reinterpret_cast<uint64_t>(fresh);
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
    if (block_ != nullptr) dropHolder(block_, Line::blocks_);
}

char* TextBytes::room(size_t size) {
    // Lines point into the block, so it cannot move once they exist.
    if (block_ != nullptr && (block_->refs != 1 || block_->id != kNoBlockId || block_->mapped))
        throw std::bad_alloc();
    if (size > SIZE_MAX - sizeof(TextBlock)) throw std::bad_alloc();
    void* grown = std::realloc(block_, sizeof(TextBlock) + size);
    if (grown == nullptr) throw std::bad_alloc();
    if (block_ == nullptr) {
        static_cast<TextBlock*>(grown)->refs = 1;
        static_cast<TextBlock*>(grown)->id = kNoBlockId;
        static_cast<TextBlock*>(grown)->mapped = false;
    }
    block_ = static_cast<TextBlock*>(grown);
    room_ = size;
    return data();
}

TextBytes TextBytes::mapFile(const std::string& path, size_t minSize) {
    TextBytes text;
    size_t size = 0;
    char* bytes = mapFileBytes(path, sizeof(TextBlock), minSize, size);
    if (bytes == nullptr) return text;
    auto* block = reinterpret_cast<TextBlock*>(bytes) - 1;
    block->refs = 1;
    block->id = kNoBlockId;
    block->mapped = true;
    text.block_ = block;
    text.size_ = size;
    text.room_ = size;
    return text;
}

bool TextBytes::share() {
    if (block_ == nullptr) return false;
    if (block_->id != kNoBlockId) return true;
    TextBlock** const table = Line::blocks_;
    TextBlock** const free = std::find(table, table + Line::kMaxBlocks, nullptr);
    if (free == table + Line::kMaxBlocks) return false;
    *free = block_;
    block_->id = static_cast<size_t>(free - table);
    return true;
}

Line TextBytes::borrow(bool shared, const char* at, size_t len) {
    Line line;
    if (len == 0) return line;
    const size_t offset = static_cast<size_t>(at - view().data());
    // A line that does not fit the borrowed form gets its own copy.
    if (!shared || offset > UINT32_MAX || len > Line::kBorrowedLenMask)
        return Line(std::string_view(at, len));
    line.bits_ = 1 | (block_->id << 1) | (uint64_t{len} << 7) | (uint64_t{offset} << 32);
    ++block_->refs;
    return line;
}
