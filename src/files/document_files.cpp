// Document files: the bridge between the line buffer and the file system. Files are read and
// written whole; a save goes through a temporary file beside the target so that the user's file
// is either the old text or the new one, never a mixture or nothing.
#include "files/document_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

#include "document/buffer.h"
#include "document/undo.h"
#include "platform/files.h"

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
    return printable * 100 >= n * 90 && (high * 100 >= n * 6 || (hadEofFiller && high >= 1));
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

void loadFile(const std::string& path) {
    std::string data;
    const SysStatus read = readWholeFile(path, data);
    if (read.err == ENOENT || read.err == ENOTDIR || read.err == EISDIR) {
        gFileName = path;
        gIsUnicode = detectUnicode(path);
        setDoc("");
        gMessage = "New file: " + path;
        syncUndoBaseline();
        return;
    }
    // Showing an empty document under the name of a file that exists would let the next save
    // wipe it out.
    if (!read) {
        gMessage = "Cannot open " + path + ": " + read.reason;
        return;
    }
    gFileName = path;
    gIsUnicode = detectUnicode(path);
    bool wordStar = !gIsUnicode && looksLikeWordStar(data);
    if (wordStar)
        data = decodeWordStar(data);  // which turns every CR into LF already
    else
        normaliseLineEnds(data);
    setDoc(data);
    std::string().swap(data);  // the raw bytes need not outlive the lines built from them
    gMessage = "Opened " + path + (wordStar ? "  (WordStar format, " : "  (") +
               std::to_string(gLines.size()) + " lines)";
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

void saveFile() {
    const std::string_view sep = gIsUnicode ? "\n" : "\r\n";
    const SysStatus saved = replaceFile(gFileName, [sep](int fd) { return writeLines(fd, sep); });
    if (!saved) {
        gMessage = "Save FAILED: " + saved.reason;
        return;
    }
    gModified = false;
    gMessage = "Saved " + gFileName;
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
    std::string_view text = data;
    size_t pieceCount = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;

    clampCursor();
    size_t row = static_cast<size_t>(gRow);
    std::string& line = gLines[row];
    size_t col = static_cast<size_t>(gCol);
    std::string tail = line.substr(col);
    size_t nl = text.find('\n');
    line.replace(col, std::string::npos, text.substr(0, nl));
    if (pieceCount == 1) {
        gCol = static_cast<i64>(line.size());
        line += tail;
        touchLine(static_cast<i64>(row));
    } else {
        // The new lines go in with one insertion, so a large file costs one shift of the lines
        // below the cursor, not one per line.
        std::vector<std::string> added;
        added.reserve(pieceCount - 1);
        while (nl != std::string_view::npos) {
            size_t start = nl + 1;
            nl = text.find('\n', start);
            added.emplace_back(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
        }
        gCol = static_cast<i64>(added.back().size());
        added.back() += tail;
        gLines.insert(gLines.begin() + static_cast<std::ptrdiff_t>(row + 1),
                      std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        touchLine(static_cast<i64>(row));
        noteLinesChanged(static_cast<i64>(row + 1), static_cast<i64>(row + pieceCount));
        gRow = static_cast<i64>(row + pieceCount - 1);
    }
    resetHard();
    gModified = true;
    gMessage = "Inserted " + path + " (" + std::to_string(pieceCount) + " line(s))";
}
