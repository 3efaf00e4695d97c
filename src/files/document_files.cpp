// Document files: the bridge between the line buffer and the file system. Files are read and
// written whole; a save goes through a temporary file beside the target so that the user's file
// is either the old text or the new one, never a mixture or nothing.
#include "files/document_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "document/buffer.h"
#include "document/undo.h"
#include "document/vis_rows.h"
#include "files/rescue.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/mapped_file.h"
#include "platform/text.h"
#include "wrap/hard_wrap.h"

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

// The shape every 8-bit file shares with WordStar: nearly all bytes printable once their top
// bits are dropped, and enough of them carrying it (or one, before an end-of-file filler). The
// counts go a block at a time and stop as soon as the answer is known: a plain text without a
// single top bit is settled by a fast count of top bits alone.
static bool hasEightBitShape(std::string_view data, bool hadEofFiller) {
    const size_t n = data.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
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
    return true;
}

static bool isAsciiAlnum(unsigned char b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// Between words once the top bit is dropped: WordStar's soft space 0xA0 and soft return 0x8D are
// a space and a return with the bit set.
static bool isWordGap(unsigned char b) {
    const unsigned char c = b & 0x7F;
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// What the top-bit bytes say. WordStar sets the top bit on the last letter of a word, writes
// soft returns as 0x8D 0x0A and keeps its print controls as bytes below 32. Latin-1 and
// Windows-1252 set it on accented letters inside words, on letters whose low seven bits are no
// letter at all (à, ü, ß read as `, |, _), and on the punctuation at 0x80-0x9F (smart quotes,
// dashes, the euro); Cyrillic and Greek code pages set it on every letter of a word.
struct WordStarSigns {
    size_t softReturns = 0, printControls = 0;
    size_t wordEnds = 0, inner = 0, words = 0;
};

static WordStarSigns wordStarSigns(std::string_view data) {
    WordStarSigns s;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const size_t n = data.size();
    bool inWord = false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        const bool gap = isWordGap(b);
        if (!gap && !inWord) ++s.words;
        inWord = !gap;
        if (b < 0x80) {
            s.printControls += isPrintControlByte(b);
            continue;
        }
        const unsigned char c = b & 0x7F;
        if (b == 0x8D && i + 1 < n && p[i + 1] == '\n') {
            ++s.softReturns;
        } else if (gap) {
            // a soft space or return
        } else if (c < 0x20 || c == 0x7F) {
            ++s.inner;
        } else if (i + 1 < n &&
                   (isAsciiAlnum(p[i + 1]) || (p[i + 1] >= 0x80 && !isWordGap(p[i + 1])))) {
            // inside a word, or one of a run of top-bit letters: a word of another script
            ++s.inner;
        } else {
            const bool letterLike = isAsciiAlnum(c) || std::strchr("@[\\]^_`{|}~", c) == nullptr;
            ++(letterLike ? s.wordEnds : s.inner);
        }
    }
    return s;
}

bool looksLikeWordStar(std::string_view data) {
    // The text ends at the first ^Z; what follows fills the last disk sector, often with bytes
    // left over from other files.
    const size_t firstEof = data.find('\x1A');
    const size_t n = firstEof == std::string_view::npos ? data.size() : firstEof;
    if (n == 0) return false;
    const std::string_view text = data.substr(0, n);
    if (!hasEightBitShape(text, n < data.size())) return false;
    // UTF-8 text with a stray byte or two is not WordStar, though its bytes have the shape.
    const Utf8Census census = utf8Census(text);
    if (census.multiByte > 0 && census.multiByte >= census.stray) return false;
    const WordStarSigns signs = wordStarSigns(text);
    if (signs.softReturns > 0 || signs.printControls > 0) return true;
    return signs.wordEnds > signs.inner && signs.wordEnds * 2 > signs.words;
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

// --- Paragraphs of a file read ---------------------------------------------------------------
// A file stores no hard returns, yet reformatting, printing and export need to know where the
// paragraphs end. A line ends one when what follows starts something else (an empty, indented or
// dot line, or nothing), when it is centred, or when the margin did not cut it: it is wider than
// the margin (one line per paragraph), or short enough that the next line's first word would
// have fitted on it. Only the lines that wrapping at the margin could have made stay soft.

static i64 leadingSpaces(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    return static_cast<i64>(first == std::string_view::npos ? s.size() : first);
}

static std::string_view withoutTrailingSpaces(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Where ^O C puts the line's text, give or take the space an odd width leaves.
static bool isCentred(std::string_view line) {
    const i64 lead = leadingSpaces(line);
    if (lead == 0 || line.empty() || line[0] != ' ') return false;
    const std::string_view text = withoutTrailingSpaces(line.substr(static_cast<size_t>(lead)));
    const i64 chars = runeIndexOf(text, byteLen(text));
    const i64 pad = std::max<i64>((gRightMargin - gLeftMargin - chars) / 2 + gLeftMargin, 0);
    return lead > gLeftMargin && std::abs(lead - pad) <= 1;
}

static bool endsParagraph(std::string_view line, std::string_view next) {
    if (!isTextLine(line) || !isTextLine(next) || next[0] == '\t') return true;
    if (leadingSpaces(next) > gLeftMargin || isCentred(line)) return true;
    const TextWidth width = dispWidth(withoutTrailingSpaces(line));
    if (width > gRightMargin) return true;
    const std::string_view rest = next.substr(static_cast<size_t>(leadingSpaces(next)));
    const std::string_view word = rest.substr(0, std::min(rest.find(' '), rest.size()));
    return width + 1 + dispWidth(word) <= gRightMargin;
}

// Also says whether some text line is wider than the margin.
static bool inferHardReturns() {
    const i64 count = lineCount();
    HardFlags hard(static_cast<size_t>(count), 0);
    bool wide = false;
    const char* released = nullptr;  // where the pages of a mapped file were last handed back
    for (i64 i = 0; i < count; ++i) {
        const std::string_view line = docLine(i);
        wide = wide || (isTextLine(line) && dispWidth(line) > gRightMargin);
        hard[static_cast<size_t>(i)] = i + 1 == count || endsParagraph(line, docLine(i + 1));
        // Every few megabytes of a mapped file, the pages read are handed back.
        if (!line.empty() && (released == nullptr || line.data() < released ||
                              line.data() - released >= (std::ptrdiff_t{4} << 20))) {
            if (released != nullptr && line.data() > released)
                releaseMappedPages(released, line.data());
            released = line.data();
        }
    }
    gHard.assign(std::move(hard));
    return wide;
}

// Hard wrap would cut a long line at the cursor's key, moving text and line numbers about far
// from it and scrolling sideways; soft wrap shows it in rows and edits it where it stands, and
// saves it as it was.
static bool openInSoftWrap() {
    if (gWrapMode != "hard") return false;
    dropVisRows();
    gWrapMode = "soft";
    gWordWrap = false;
    return true;
}

void setNewFileFormat(bool lf) {
    gIsUnicode = lf;
    gFileEncoding = "UTF-8";
    gLineEndsKept = false;
}

struct LineEndCount {
    size_t lf = 0, crlf = 0, cr = 0;
};

// An LF-only file has no CR to look for, so it costs one fast count.
static LineEndCount countLineEnds(std::string_view text) {
    LineEndCount count;
    count.lf = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    for (size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1)) {
        if (at + 1 < text.size() && text[at + 1] == '\n') {
            ++count.crlf;
            --count.lf;
        } else {
            ++count.cr;
        }
    }
    return count;
}

// How a file read is shown and written back.
struct FileFormat {
    bool wordStar = false;
    std::string encoding = "UTF-8";
    bool lf = true;         // LF line ends, else CR LF
    bool kept = false;      // the line ends came from the file, not from its name
    bool mixed = false;     // more than one kind of line end was made one
    size_t strayBytes = 0;  // bytes of a UTF-8 file that are no UTF-8, kept as they are
};

// Reads the file's format from its bytes, and turns them into the editor's text (UTF-8, LF line
// ends) in place or, for a legacy encoding, in `converted`.
static FileFormat readFormat(const std::string& path, TextBytes& bytes, std::string& converted) {
    FileFormat format;
    const bool unicodeName = detectUnicode(path);
    format.lf = unicodeName;
    format.wordStar = !unicodeName && looksLikeWordStar(bytes.view());
    if (format.wordStar) {
        // WordStar's hard returns are CR LF; its text is decoded to 7 bits and stays that way.
        format.lf = false;
        format.kept = true;
        bytes.setSize(decodeWordStar(bytes.data(), bytes.size()));
        return format;
    }
    std::string_view text = bytes.view();
    const Utf8Census census = utf8Census(text);
    if (census.stray > census.multiByte) {
        format.encoding = guessLegacyEncoding(text);
        if (legacyToUtf8(text, format.encoding, converted)) {
            text = converted;
        } else {
            // Not reached: the guess is one that converted; keep the bytes rather than lose them.
            format.encoding = "UTF-8";
            format.strayBytes = census.stray;
        }
    } else {
        format.strayBytes = census.stray;
    }
    const LineEndCount ends = countLineEnds(text);
    if (ends.lf + ends.crlf + ends.cr > 0) {
        format.kept = true;
        if (ends.lf != ends.crlf) format.lf = ends.lf > ends.crlf;
        format.mixed = (ends.lf > 0) + (ends.crlf > 0) + (ends.cr > 0) > 1;
    }
    return format;
}

// From this size on a file is mapped rather than read where that is safe: the lines borrow the
// page cache's copy of its bytes instead of a second one in the editor.
static constexpr size_t kMapMinBytes = size_t{4} << 20;

// Whether the mapped bytes can be the editor's text as they stand (UTF-8 throughout, LF line
// ends: nothing to decode or convert, so never a WordStar file or a legacy code page either),
// and their format if so. One pass a few megabytes at a time, handing back each part's memory
// once read, so the file is never held whole.
static bool mappedTextFits(const std::string& path, const TextBytes& bytes, FileFormat& format) {
    constexpr size_t kStep = size_t{8} << 20;
    const std::string_view all = bytes.view();
    size_t lineEnds = 0;
    for (size_t at = 0; at < all.size();) {
        // Parts end at a line end, which no UTF-8 sequence spans.
        size_t end = std::min(all.size(), at + kStep);
        const size_t nl = end < all.size() ? all.find('\n', end) : std::string_view::npos;
        end = nl == std::string_view::npos ? all.size() : nl + 1;
        const std::string_view part = all.substr(at, end - at);
        const bool fits = utf8Census(part).stray == 0 && part.find('\r') == std::string_view::npos;
        lineEnds += static_cast<size_t>(std::count(part.begin(), part.end(), '\n'));
        releaseMappedPages(part.data(), part.data() + part.size());
        if (!fits) return false;
        at = end;
    }
    format = FileFormat{};
    format.kept = lineEnds > 0;
    format.lf = format.kept || detectUnicode(path);
    return true;
}

static std::string openedMessage(const std::string& path, const FileFormat& format) {
    std::string details = std::to_string(gLines.size()) + " lines";
    if (format.wordStar) details = "WordStar format, " + details;
    if (format.encoding != "UTF-8") details = encodingDisplayName(format.encoding) + ", " + details;
    if (format.strayBytes > 0)
        details += ", " + std::to_string(format.strayBytes) + " byte(s) not UTF-8 kept as they are";
    if (format.mixed)
        details += std::string(", mixed line ends made ") + (format.lf ? "LF" : "CRLF");
    return "Opened " + path + "  (" + details + ")";
}

void loadFile(const std::string& path) {
    FileFormat format;
    TextBytes bytes = TextBytes::mapFile(path, kMapMinBytes);
    bool mapped = bytes.size() > 0;
    if (mapped) {
        try {
            mapped = mappedTextFits(path, bytes, format);
        } catch (const std::bad_alloc&) {
            mapped = false;
        }
        if (!mapped) bytes = TextBytes();
    }
    const SysStatus read = mapped ? SysStatus::ok() : readText(path, bytes);
    if (read.err == ENOENT || read.err == ENOTDIR || read.err == EISDIR) {
        gFileName = path;
        setNewFileFormat(detectUnicode(path));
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
    // and no allocation per line (a legacy encoding is converted into a new block first).
    try {
        if (!mapped) {
            std::string converted;
            format = readFormat(path, bytes, converted);
            if (format.encoding != "UTF-8") bytes = TextBytes(converted);
            if (!format.wordStar) bytes.setSize(normaliseLineEnds(bytes.data(), bytes.size()));
        }
        setDocText(std::move(bytes));
    } catch (const std::bad_alloc&) {
        gMessage = "Cannot open " + path + ": " + kNoMemory;
        return;
    }
    bool wide = false;
    try {
        wide = inferHardReturns();
    } catch (const std::bad_alloc&) {
        // The lines keep the soft flags they were read with.
    }
    const bool softened = wide && openInSoftWrap();
    gFileName = path;
    gIsUnicode = format.lf;
    gFileEncoding = format.encoding;
    gLineEndsKept = format.kept;
    gFileId = fileIdOf(path);
    gMessage = openedMessage(path, format);
    if (softened) gMessage += " \u2014 long lines: soft wrap (^O W)";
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
    const char* released = nullptr;  // as in inferHardReturns
    for (size_t i = 0; i < gLines.size(); ++i) {
        if (i > 0) buf += sep;
        const std::string_view line = docLine(static_cast<i64>(i));
        if (!line.empty() && (released == nullptr || line.data() < released ||
                              line.data() - released >= (std::ptrdiff_t{4} << 20))) {
            if (released != nullptr && line.data() > released)
                releaseMappedPages(released, line.data());
            released = line.data();
        }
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

FileId ownFileAt(const std::string& path) {
    // The name must be the document's own too, since the number of a file that has gone can be
    // given to another.
    return path == gFileName ? gFileId : FileId{};
}

// Replacing a file is asked first unless it is the document's own file as it was read or last
// saved: a document whose file could not be opened, or one saved under a new name, would
// otherwise wipe out whatever file already has that name, a link would be written through to a
// file the user never named, and a change another program made since would be lost.
static bool saveNeedsQuestion(const std::string& path) {
    return writeRisk(path, ownFileAt(path)) != WriteRisk::None;
}

// The document written in its file's legacy encoding. A character the encoding cannot hold
// stops the save before anything is written, and the message names it and its line.
static bool encodeDocument(std::string_view sep, std::string& out) {
    std::string text;
    for (size_t i = 0; i < gLines.size(); ++i) {
        if (i > 0) text += sep;
        text += docLine(static_cast<i64>(i));
    }
    size_t badAt = 0;
    if (utf8ToLegacy(text, gFileEncoding, out, badAt)) return true;
    const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(badAt),
                                 '\n');
    const std::string_view ch =
        std::string_view(text).substr(badAt, static_cast<size_t>(utf8CharLen(text, badAt)));
    gMessage = encodingDisplayName(gFileEncoding) + " cannot hold \u201C" + std::string(ch) +
               "\u201D on line " + std::to_string(line + 1);
    return false;
}

WriteOutcome saveFile(bool overwrite) {
    if (!overwrite && saveNeedsQuestion(gFileName)) return WriteOutcome::AskFirst;
    const std::string_view sep = gIsUnicode ? "\n" : "\r\n";
    SysStatus saved;
    if (gFileEncoding != "UTF-8") {
        std::string encoded;
        if (!encodeDocument(sep, encoded)) return WriteOutcome::CannotEncode;
        saved = replaceFile(gFileName, encoded);
    } else {
        saved = replaceFile(gFileName, [sep](int fd) { return writeLines(fd, sep); });
    }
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
    std::string encoded;
    if (gFileEncoding != "UTF-8" && !encodeDocument("\n", encoded))
        return WriteOutcome::CannotEncode;
    gFileName = path;
    // A document read from a file keeps its line ends under any name.
    if (!gLineEndsKept) gIsUnicode = detectUnicode(path);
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
    // Legacy 8-bit text joins the document as the characters it shows, not as stray bytes.
    if (const Utf8Census census = utf8Census(bytes.view()); census.stray > census.multiByte) {
        std::string converted;
        try {
            if (legacyToUtf8(bytes.view(), guessLegacyEncoding(bytes.view()), converted))
                bytes = TextBytes(converted);
        } catch (const std::bad_alloc&) {
            gMessage = "Cannot insert " + path + ": " + kNoMemory;
            return;
        }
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
