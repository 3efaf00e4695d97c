// Document files: the bridge between the line buffer and the file system. Files are read and
// written whole; a save goes through a temporary file beside the target so that the user's file
// is either the old text or the new one, never a mixture or nothing.
#include "files/document_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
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

// CR LF and lone CR become LF, in place: the text can only shrink, and a text without CR (every
// LF-ended file) is left untouched after one fast scan.
static void normaliseLineEnds(std::string& text) {
    size_t in = text.find('\r');
    if (in == std::string::npos) return;
    size_t out = in;
    size_t n = text.size();
    while (in < n) {
        text[out++] = '\n';
        in += (in + 1 < n && text[in + 1] == '\n') ? 2 : 1;
        size_t next = text.find('\r', in);
        if (next == std::string::npos) next = n;
        std::memmove(text.data() + out, text.data() + in, next - in);
        out += next - in;
        in = next;
    }
    text.resize(out);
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

bool looksLikeWordStar(std::string_view data) {
    size_t n = data.size();
    while (n > 0 && static_cast<unsigned char>(data[n - 1]) == 0x1A) --n;
    bool hadEofFiller = n < data.size();
    if (n == 0) return false;
    size_t printable = 0;
    size_t high = 0;
    for (size_t i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(data[i]);
        unsigned char c = b & 0x7F;
        bool ascii = c >= 32 && c <= 126;
        if (ascii || c == 9 || c == 10 || c == 13 || c == 26) ++printable;
        if (b >= 0x80 && ascii) ++high;
    }
    return printable * 100 >= n * 90 && (high * 100 >= n * 6 || (hadEofFiller && high >= 1)) &&
           !isMultiByteUtf8(data.substr(0, n));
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

std::string decodeWordStar(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]) & 0x7F;
        if (c == 0x1A) break;
        if (c == '\r') {
            // Hard returns are CR LF and soft returns 0x8D 0x0A: either is one line end.
            if (i + 1 < data.size() && (static_cast<unsigned char>(data[i + 1]) & 0x7F) == '\n')
                ++i;
            out += '\n';
        } else if (c >= 32 || kKeptControls[c]) {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// --- Commands -------------------------------------------------------------------------------

static const char* const kNoMemory = "not enough memory";

// The text split at LF into lines, built aside so that running out of memory changes nothing.
static std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    for (size_t start = 0;;) {
        const size_t nl = text.find('\n', start);
        lines.emplace_back(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
        if (nl == std::string_view::npos) return lines;
        start = nl + 1;
    }
}

// The file's bytes as the document's lines, and whether they were WordStar. Throws bad_alloc.
static std::vector<std::string> documentLines(std::string& data, bool unicode, bool& wordStar) {
    wordStar = !unicode && looksLikeWordStar(data);
    if (wordStar)
        data = decodeWordStar(data);  // which turns every CR into LF already
    else
        normaliseLineEnds(data);
    std::vector<std::string> lines = splitLines(data);
    std::string().swap(data);  // the raw bytes need not outlive the lines built from them
    return lines;
}

void loadFile(const std::string& path) {
    std::string data;
    const SysStatus read = readWholeFile(path, data);
    if (read.err == ENOENT || read.err == ENOTDIR || read.err == EISDIR) {
        gFileName = path;
        gIsUnicode = detectUnicode(path);
        gFileId = {};
        setDoc("");
        gMessage = "New file: " + path;
        if (std::string notice = rescueNotice(path); !notice.empty()) gMessage = notice;
        syncUndoBaseline();
        return;
    }
    // Showing an empty document under the name of a file that exists would let the next save
    // wipe it out.
    if (!read) {
        gMessage = "Cannot open " + path + ": " + read.reason;
        return;
    }
    const bool unicode = detectUnicode(path);
    bool wordStar = false;
    std::vector<std::string> lines;
    try {
        lines = documentLines(data, unicode, wordStar);
    } catch (const std::bad_alloc&) {
        gMessage = "Cannot open " + path + ": " + kNoMemory;
        return;
    }
    setDocLines(std::move(lines));
    gFileName = path;
    gIsUnicode = unicode;
    gFileId = fileIdOf(path);
    gMessage = "Opened " + path + (wordStar ? "  (WordStar format, " : "  (") +
               std::to_string(gLines.size()) + " lines)";
    if (std::string notice = rescueNotice(path); !notice.empty()) gMessage = notice;
    syncUndoBaseline();
}

// Writes the lines joined by `sep` through a buffer of moderate size: joining a big document
// into one string first would cost as much memory again, and fresh memory is slow to touch.
static SysStatus writeLines(int fd, std::string_view sep) {
    constexpr size_t kBuffer = size_t{1} << 20;
    std::string buf;
    buf.reserve(kBuffer + 4096);
    for (size_t i = 0; i < gLines.size(); ++i) {
        if (i > 0) buf += sep;
        const std::string& line = gLines[i];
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

// The cursor line split at the cursor with the pieces of `text` between: the new cursor line
// and the lines after it, built aside so that running out of memory changes nothing.
struct Insertion {
    std::string cursorLine;
    std::vector<std::string> added;
    i64 col = 0;  // the cursor's byte offset after the text, in the last line built
};

static Insertion buildInsertion(const std::string& line, size_t col, std::string_view text) {
    Insertion ins;
    size_t nl = text.find('\n');
    ins.cursorLine.reserve(col + std::min(nl, text.size()));
    ins.cursorLine.append(line, 0, col).append(text.substr(0, nl));
    while (nl != std::string_view::npos) {
        const size_t start = nl + 1;
        nl = text.find('\n', start);
        ins.added.emplace_back(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
    }
    std::string& last = ins.added.empty() ? ins.cursorLine : ins.added.back();
    ins.col = static_cast<i64>(last.size());
    last.append(line, col);
    return ins;
}

void doInsertFile(const std::string& path) {
    std::string data;
    if (const SysStatus read = readWholeFile(path, data); !read) {
        gMessage = "Cannot read " + path + ": " + read.reason;
        return;
    }
    if (data.empty()) {
        gMessage = "Empty file: " + path;
        return;
    }
    normaliseLineEnds(data);
    clampCursor();
    const size_t row = static_cast<size_t>(gRow);
    Insertion ins;
    try {
        ins = buildInsertion(gLines[row], static_cast<size_t>(gCol), data);
        std::string().swap(data);
        // The new lines go in with one insertion, so a large file costs one shift of the lines
        // below the cursor, not one per line; the room is made before anything changes.
        gLines.reserve(gLines.size() + ins.added.size());
        gHard.reserve(gLines.size() + ins.added.size());
    } catch (const std::bad_alloc&) {
        gMessage = "Cannot insert " + path + ": " + kNoMemory;
        return;
    }
    const size_t pieceCount = ins.added.size() + 1;
    gLines[row].swap(ins.cursorLine);
    gLines.insert(gLines.begin() + static_cast<std::ptrdiff_t>(row + 1),
                  std::make_move_iterator(ins.added.begin()),
                  std::make_move_iterator(ins.added.end()));
    touchLine(static_cast<i64>(row));
    if (pieceCount > 1)
        noteLinesChanged(static_cast<i64>(row + 1), static_cast<i64>(row + pieceCount));
    gRow = static_cast<i64>(row + pieceCount - 1);
    gCol = ins.col;
    resetHard();
    gModified = true;
    gMessage = "Inserted " + path + " (" + std::to_string(pieceCount) + " line(s))";
}
