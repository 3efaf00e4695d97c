// Shared text conversions of every output: the printed text, the PDF and the merge file.
#include "print/print_text.h"

#include "document/buffer.h"
#include "state/globals.h"

// Walks the string one character at a time, from each rune start to the next, so a multi-byte
// character is tested whole and kept or dropped as a unit.
std::string stripMarkers(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (i64 pos = 0; pos < byteLen(s);) {
        const i64 next = nextRuneStart(s, pos);
        const std::string_view ch =
            s.substr(static_cast<size_t>(pos), static_cast<size_t>(next - pos));
        if (!isPrintControl(ch)) out += ch;
        pos = next;
    }
    return out;
}

std::string toLatin(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (i64 pos = 0; pos < byteLen(s);) {
        const i64 next = nextRuneStart(s, pos);
        // A character of one byte is copied and a longer one becomes a single '?': "é", two bytes
        // in UTF-8, gives "?".
        out += next - pos == 1 ? s[static_cast<size_t>(pos)] : '?';
        pos = next;
    }
    return out;
}

std::string sideFileName(const std::string& docName, const std::string& ext) {
    const size_t slash = docName.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = docName.rfind('.');
    // Examples: "a/report.txt" gives "a/report.pdf". "dir.v2/notes" has its last dot before the
    // name starts, so it gives "dir.v2/notes.pdf". ".profile" has its dot at the name's start, so
    // it gives ".profile.pdf".
    if (dot == std::string::npos || dot <= nameStart) return docName + ext;
    return docName.substr(0, dot) + ext;
}

FileId sideFileWritten(const std::string& path) {
    // The keys are absolute paths, so two spellings of one file find the same entry.
    const auto found = gSideFilesWritten.find(absolutePath(path));
    return found == gSideFilesWritten.end() ? FileId{} : found->second;
}

void noteSideFileWritten(const std::string& path) {
    gSideFilesWritten[absolutePath(path)] = fileIdOf(path);
}

std::string joinLines(const std::vector<std::string>& lines, std::string_view sep) {
    size_t total = 0;
    // One separator is counted per line, one more than is written, so the reserve is never too
    // small.
    for (const std::string& line : lines) total += line.size() + sep.size();
    std::string out;
    out.reserve(total);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += sep;
        out += lines[i];
    }
    return out;
}
