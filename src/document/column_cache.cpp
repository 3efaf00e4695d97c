// Kept places in long lines. A place is a byte offset with the character column and the toggle
// bits counted up to it. It is only ever put just after an ASCII byte or a whole valid UTF-8
// sequence (or at 0): either is always a character of its own, which the decoder takes without
// reading the byte after it, so the count up to such a place depends on the bytes before it
// alone. (A line of Chinese has no ASCII byte for megabytes.) An edit at or after a place
// therefore leaves it right, and one before it moves it back to such a point before the edit. A
// place also names the document's change count it was made at, so any change this module did not
// see makes it stale.
#include "document/column_cache.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/text.h"
#include "state/globals.h"

namespace {

// The line buffer calls in here on every edit, so its helpers are not used (no include loop).
i64 lineCount() {
    return static_cast<i64>(gLines.size());
}

std::string_view docLine(i64 i) {
    return std::as_const(gLines)[static_cast<size_t>(i)];
}

i64 byteLen(std::string_view s) {
    return static_cast<i64>(s.size());
}

// Lines shorter than this are counted from their start: it costs less than looking for a place.
constexpr i64 kLongLine = 4096;
// An edit this far before a place drops the place instead of counting back to the edit.
constexpr i64 kFarEdit = 1 << 20;

struct Count {
    CharColumn chars = 0;
    unsigned toggles = 0;
};

struct Place {
    bool valid = false;
    bool carried = false;  // between the two edit calls: still right after the edit
    i64 row = 0;
    uint64_t changes = 0;
    const char* data = nullptr;
    size_t size = 0;
    ByteOffset byte = 0;
    Count at;
    uint64_t used = 0;
};

constexpr size_t kPlaces = 4;
Place places[kPlaces];
uint64_t useClock = 0;

unsigned toggleBit(unsigned char b) {
    switch (b) {
        case 0x02:
            return kToggleBold;
        case 0x04:
            return kToggleDouble;
        case 0x13:
            return kToggleUnderline;
        case 0x18:
            return kToggleStrike;
        case 0x19:
            return kToggleItalic;
        default:
            return 0;
    }
}

// Counts the characters that start in [from, to) of `line` (from being a character start) and
// the toggles among them. `safe` gets the last place up to `to` after an ASCII byte or a valid
// sequence on the way, with the count up to it; it is left alone when there is none.
Count countRange(std::string_view line, ByteOffset from, ByteOffset to, ByteOffset* safeByte,
                 Count* safeAt) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    const size_t size = line.size();
    Count c;
    i64 p = from;
    while (p < to) {
        const unsigned char b = bytes[p];
        ++c.chars;
        if (b < 0x80) {
            if (b < 0x20) c.toggles ^= toggleBit(b);
            ++p;
            if (safeByte != nullptr) {
                *safeByte = p;
                *safeAt = c;
            }
        } else {
            const int n = utf8CharLen(bytes + p, size - static_cast<size_t>(p));
            p += n;
            if (n > 1 && p <= to && safeByte != nullptr) {
                *safeByte = p;
                *safeAt = c;
            }
        }
    }
    return c;
}

Count plus(const Count& a, const Count& b) {
    return {a.chars + b.chars, a.toggles ^ b.toggles};
}

// Whether a valid UTF-8 sequence of two to four bytes ends just before byte p.
bool validSequenceEndsAt(std::string_view line, i64 p) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    for (i64 k = 2; k <= 4 && p - k >= 0; ++k) {
        const unsigned char lead = bytes[p - k];
        if ((lead & 0xC0) == 0x80) continue;
        return utf8CharLen(bytes + p - k, line.size() - static_cast<size_t>(p - k)) == k;
    }
    return false;
}

// The last place at or before pos that follows an ASCII byte or a valid sequence, or 0.
ByteOffset safePlaceAtOrBefore(std::string_view line, ByteOffset pos) {
    i64 p = pos;
    while (p > 0 && static_cast<unsigned char>(line[static_cast<size_t>(p - 1)]) >= 0x80 &&
           !validSequenceEndsAt(line, p))
        --p;
    return p;
}

bool placeHolds(const Place& pl, i64 row, std::string_view line, uint64_t changes) {
    return pl.valid && pl.row == row && pl.changes == changes && pl.data == line.data() &&
           pl.size == line.size();
}

// The count up to a safe place x at or before `pl.byte`, counted back from the place.
Count countBackTo(const Place& pl, std::string_view line, ByteOffset x) {
    const Count between = countRange(line, x, pl.byte, nullptr, nullptr);
    return {pl.at.chars - between.chars, pl.at.toggles ^ between.toggles};
}

Count countAt(i64 row, ByteOffset bytePos) {
    const std::string_view line = docLine(row);
    const ByteOffset pos = std::clamp<i64>(bytePos, 0, byteLen(line));
    if (byteLen(line) < kLongLine) return countRange(line, 0, pos, nullptr, nullptr);

    const uint64_t changes = gLines.changeCount();
    Place* pl = nullptr;
    for (Place& candidate : places)
        if (placeHolds(candidate, row, line, changes)) pl = &candidate;
    // Where counting starts: a safe place with its count.
    ByteOffset from = 0;
    Count fromAt;
    if (pl != nullptr && pos >= pl->byte) {
        from = pl->byte;
        fromAt = pl->at;
    } else if (pl != nullptr) {
        const ByteOffset x = safePlaceAtOrBefore(line, pos);
        if (pl->byte - x < x) {
            from = x;
            fromAt = countBackTo(*pl, line, x);
        }
    }
    if (pl == nullptr) {
        pl = &places[0];
        for (Place& candidate : places)
            if (!candidate.valid || candidate.used < pl->used) pl = &candidate;
    }
    ByteOffset safeByte = from;
    Count safeAt;
    const Count counted = countRange(line, from, pos, &safeByte, &safeAt);
    *pl = Place{true,        false,       row,      changes,
                line.data(), line.size(), safeByte, plus(fromAt, safeAt),
                ++useClock};
    return plus(fromAt, counted);
}

}  // namespace

CharColumn charColumnAt(i64 row, ByteOffset bytePos) {
    if (row < 0 || row >= lineCount()) return 0;
    return countAt(row, bytePos).chars;
}

CharColumn cursorCharColumn() {
    return charColumnAt(gRow, gCol);
}

unsigned toggleParityAt(i64 row, ByteOffset bytePos) {
    if (row < 0 || row >= lineCount()) return 0;
    return countAt(row, bytePos).toggles;
}

void columnCacheBeforeEdit(i64 row, ByteOffset pos) {
    const uint64_t changes = gLines.changeCount();
    for (Place& pl : places) {
        pl.carried = false;
        if (!pl.valid || pl.row < 0 || pl.row >= lineCount()) {
            pl.valid = false;
            continue;
        }
        const std::string_view line = docLine(pl.row);
        if (!placeHolds(pl, pl.row, line, changes)) {
            pl.valid = false;
            continue;
        }
        pl.carried = true;
        const ByteOffset at = std::clamp<i64>(pos, 0, byteLen(line));
        if (pl.row != row || at >= pl.byte) continue;
        const ByteOffset x = safePlaceAtOrBefore(line, at);
        if (pl.byte - x > kFarEdit) {
            pl.valid = pl.carried = false;
            continue;
        }
        pl.at = countBackTo(pl, line, x);
        pl.byte = x;
    }
}

void columnCacheAfterEdit(uint64_t changeCountBefore) {
    const uint64_t changes = gLines.changeCount();
    for (Place& pl : places) {
        if (!pl.carried) continue;
        pl.carried = false;
        // One change, the edit itself, or none when it changed nothing.
        if (changes - changeCountBefore > 1 || pl.row >= lineCount()) {
            pl.valid = false;
            continue;
        }
        const std::string_view line = docLine(pl.row);
        pl.changes = changes;
        pl.data = line.data();
        pl.size = line.size();
    }
}

void dropColumnCache() {
    for (Place& pl : places) pl = Place{};
}
