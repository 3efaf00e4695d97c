// Document files: the bridge between the line buffer and the file system. Files are read and
// written whole; a save goes through a temporary file beside the target so that the user's file
// is either the old text or the new one, never a mixture or nothing.
#include "files/document_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "document/buffer.h"
#include "document/undo.h"
#include "files/rescue.h"
#include "platform/files.h"
#include "platform/text.h"

// --- Text conversions -----------------------------------------------------------------------

// CR LF and lone CR become LF in the n bytes at `text`; returns how many remain. The text can
// only shrink, and a text without CR (every LF-ended file) is left untouched after one fast scan.
static size_t normaliseLineEnds(char* text, size_t n) {
    const auto* firstCr = static_cast<const char*>(std::memchr(text, '\r', n));
    if (firstCr == nullptr) return n;
    size_t in = static_cast<size_t>(firstCr - text);
    size_t out = in;
    while (in < n) {
        text[out++] = '\n';
        in += (in + 1 < n && text[in + 1] == '\n') ? 2 : 1;
        const auto* nextCr = static_cast<const char*>(std::memchr(text + in, '\r', n - in));
        const size_t next = nextCr == nullptr ? n : static_cast<size_t>(nextCr - text);
        std::memmove(text + out, text + in, next - in);
        out += next - in;
        in = next;
    }
    return out;
}

bool detectUnicode(const std::string& path) {
    return !path.empty() && (path.back() == 'u' || path.back() == 'U');
}

// Valid UTF-8 with at least one character beyond ASCII: accented text, not WordStar, though its
// bytes pass the test below once their top bits are dropped. Real WordStar text is never valid
// UTF-8 throughout: its top-bit letters stand alone, and its soft returns are 0x8D 0x0A.
static bool isMultiByteUtf8(std::string_view data) {
    bool multiByte = false;
    for (size_t i = 0; i < data.size();) {
        const auto lead = static_cast<unsigned char>(data[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const size_t len = static_cast<size_t>(utf8SeqLen(lead));
        if (len > data.size() - i || decodeUtf8Char(data.substr(i, len)) < 0) return false;
        multiByte = true;
        i += len;
    }
    return multiByte;
}

// Per byte: 1 when it counts as printable once its top bit is dropped, and 1 when it is a
// printable character with the top bit set ("high").
static constexpr std::array<unsigned char, 256> kPrintable = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
        const int c = b & 0x7F;
        t[b] = (c >= 32 && c <= 126) || c == 9 || c == 10 || c == 13 || c == 26;
    }
    return t;
}();
static constexpr std::array<unsigned char, 256> kHigh = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 128; b < 256; ++b) t[b] = (b & 0x7F) >= 32 && (b & 0x7F) <= 126;
    return t;
}();

// The counts below go a block at a time and stop as soon as the answer is known: a plain text
// without a single top bit is settled by a fast count of top bits alone.
bool looksLikeWordStar(std::string_view data) {
    size_t n = data.size();
    while (n > 0 && static_cast<unsigned char>(data[n - 1]) == 0x1A) --n;
    const bool hadEofFiller = n < data.size();
    if (n == 0) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // The least high and printable counts that pass: high * 100 >= n * 6 (or one high byte
    // before an end-of-file filler), printable * 100 >= n * 90.
    const size_t needHigh = hadEofFiller ? 1 : (n * 6 + 99) / 100;
    const size_t needPrintable = (n * 90 + 99) / 100;
    constexpr size_t kBlock = size_t{1} << 16;

    // Top bits bound the high count from above; they are counted eight bytes at a time.
    size_t topBits = 0;
    for (size_t at = 0; at < n && topBits < needHigh;) {
        const size_t end = std::min(n, at + kBlock);
        for (; at + 8 <= end; at += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + at, 8);
            // The eight top bits moved to the bottom of their bytes and summed in the top byte.
            topBits += static_cast<size_t>(
                (((word >> 7) & 0x0101010101010101ULL) * 0x0101010101010101ULL) >> 56);
        }
        for (; at < end; ++at) topBits += bytes[at] >> 7;
        if (topBits + (n - at) < needHigh) return false;
    }
    size_t printable = 0, high = 0;
    for (size_t at = 0; at < n;) {
        const size_t end = std::min(n, at + kBlock);
        for (; at < end; ++at) {
            printable += kPrintable[bytes[at]];
            high += kHigh[bytes[at]];
        }
        if (printable + (n - at) < needPrintable || high + (n - at) < needHigh) return false;
    }
    return !isMultiByteUtf8(data.substr(0, n));
}

// Control bytes below 32 that survive decoding: the print controls, which WordStar stores as the
// same bytes the editor uses.
static constexpr std::array<bool, 32> kKeptControls = [] {
    std::array<bool, 32> keep{};
    for (unsigned char c : kPrintControls) keep[c] = true;
    keep['\t'] = true;
    keep['\n'] = true;
    return keep;
}();

// Decodes the n bytes at `data` in place (each byte gives at most one) and returns how many the
// text has.
static size_t decodeWordStar(char* data, size_t n) {
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]) & 0x7F;
        if (c == 0x1A) break;
        if (c == '\r') {
            // Hard returns are CR LF and soft returns 0x8D 0x0A: either is one line end.
            if (i + 1 < n && (static_cast<unsigned char>(data[i + 1]) & 0x7F) == '\n') ++i;
            data[out++] = '\n';
        } else if (c >= 32 || kKeptControls[c]) {
            data[out++] = static_cast<char>(c);
        }
    }
    return out;
}

std::string decodeWordStar(std::string_view data) {
    std::string out(data);
    out.resize(decodeWordStar(out.data(), out.size()));
    return out;
}

// --- Commands -------------------------------------------------------------------------------

static const char* const kNoMemory = "not enough memory";

// Reads the whole file into `bytes`.
static SysStatus readText(const std::string& path, TextBytes& bytes) {
    size_t length = 0;
    const SysStatus read = readWholeFile(
        path, [&bytes](size_t size) { return bytes.room(size); }, length);
    bytes.setSize(length);
    return read;
}

void loadFile(const std::string& path) {
    TextBytes bytes;
    const SysStatus read = readText(path, bytes);
    if (read.err == ENOENT || read.err == ENOTDIR || read.err == EISDIR) {
        gFileName = path;
        gIsUnicode = detectUnicode(path);
        gFileId = {};
        setDoc("");
        gMessage = "New file: " + path;
        if (std::string notice = rescueNotice(path); !notice.empty()) gMessage = notice;
        gRecoveryOffer = newerRecoveryCopy(path);
        clearUndoHistory();
        return;
    }
    // Showing an empty document under the name of a file that exists would let the next save
    // wipe it out.
    if (!read) {
        gMessage = "Cannot open " + path + ": " + read.reason;
        return;
    }
    // The text is made in the bytes as read, and the lines borrow them: one pass over the bytes
    // and no allocation per line.
    const bool unicode = detectUnicode(path);
    const bool wordStar = !unicode && looksLikeWordStar(bytes.view());
    bytes.setSize(wordStar ? decodeWordStar(bytes.data(), bytes.size())
                           : normaliseLineEnds(bytes.data(), bytes.size()));
    try {
        setDocText(std::move(bytes));
    } catch (const std::bad_alloc&) {
        gMessage = "Cannot open " + path + ": " + kNoMemory;
        return;
    }
    gFileName = path;
    gIsUnicode = unicode;
    gFileId = fileIdOf(path);
    gMessage = "Opened " + path + (wordStar ? "  (WordStar format, " : "  (") +
               std::to_string(gLines.size()) + " lines)";
    if (std::string notice = rescueNotice(path); !notice.empty()) gMessage = notice;
    gRecoveryOffer = newerRecoveryCopy(path);
    clearUndoHistory();
}

// Writes the lines joined by `sep` through a buffer of moderate size: joining a big document
// into one string first would cost as much memory again, and fresh memory is slow to touch.
static SysStatus writeLines(int fd, std::string_view sep) {
    constexpr size_t kBuffer = size_t{1} << 20;
    std::string buf;
    buf.reserve(kBuffer + 4096);
    for (size_t i = 0; i < gLines.size(); ++i) {
        if (i > 0) buf += sep;
        const std::string_view line = docLine(static_cast<i64>(i));
        if (buf.size() + line.size() > kBuffer && !buf.empty()) {
            if (SysStatus st = writeAll(fd, buf); !st) return st;
            buf.clear();
        }
        if (line.size() >= kBuffer) {
            if (SysStatus st = writeAll(fd, line); !st) return st;
        } else {
            buf += line;
        }
    }
    return writeAll(fd, buf);
}

// Replacing an existing file is asked first unless this document was read from it or saved to
// it: a document whose file could not be opened, or one saved under a new name, would otherwise
// wipe out whatever file already has that name. The name must be the document's own too, since
// the number of a file that has gone can be given to another.
static bool saveNeedsQuestion(const std::string& path) {
    const FileId target = fileIdOf(path);
    return target != FileId{} && (target != gFileId || path != gFileName);
}

WriteOutcome saveFile(bool overwrite) {
    if (!overwrite && saveNeedsQuestion(gFileName)) return WriteOutcome::AskFirst;
    const std::string_view sep = gIsUnicode ? "\n" : "\r\n";
    const SysStatus saved = replaceFile(gFileName, [sep](int fd) { return writeLines(fd, sep); });
    if (!saved) {
        gMessage = "Save FAILED: " + saved.reason;
        return WriteOutcome::Failed;
    }
    gModified = false;
    gFileId = fileIdOf(gFileName);
    gMessage = "Saved " + gFileName;
    return WriteOutcome::Written;
}

WriteOutcome saveFileAs(const std::string& path, bool overwrite) {
    if (!overwrite && saveNeedsQuestion(path)) return WriteOutcome::AskFirst;
    gFileName = path;
    gIsUnicode = detectUnicode(path);
    return saveFile(true);
}

void doInsertFile(const std::string& path) {
    TextBytes bytes;
    if (const SysStatus read = readText(path, bytes); !read) {
        gMessage = "Cannot read " + path + ": " + read.reason;
        return;
    }
    if (bytes.size() == 0) {
        gMessage = "Empty file: " + path;
        return;
    }
    bytes.setSize(normaliseLineEnds(bytes.data(), bytes.size()));
    clampCursor();
    // The pieces of the file become lines borrowing its bytes; the first takes the cursor line's
    // head in front, the last its tail behind. All of it is built before the document changes.
    size_t pieceCount = 0;
    i64 col = 0;
    try {
        std::vector<Line> pieces;
        bytes.cutLines([&](Line&& piece) { pieces.push_back(std::move(piece)); });
        const std::string_view line = docLine(gRow);
        const size_t at = static_cast<size_t>(gCol);
        pieceCount = pieces.size();
        col = static_cast<i64>(pieces.back().size() + (pieceCount == 1 ? at : 0));
        pieces.front().replace(0, 0, line.substr(0, at));
        pieces.back().replace(pieces.back().size(), 0, line.substr(at));
        replaceDocLines(gRow, 1, std::move(pieces));
    } catch (const std::bad_alloc&) {
        gMessage = "Cannot insert " + path + ": " + kNoMemory;
        return;
    }
    gRow += static_cast<i64>(pieceCount) - 1;
    gCol = col;
    resetHard();
    gModified = true;
    gMessage = "Inserted " + path + " (" + std::to_string(pieceCount) + " line(s))";
}
