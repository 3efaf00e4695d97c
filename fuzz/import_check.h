// What the office and web import promise for any input: a message or lines, never both; lines
// and flags parallel; no control byte but the print controls and tab; no line starting with "."
// but the dot commands the import writes itself.
#pragma once

#include <string>
#include <string_view>

#include "document/buffer.h"
#include "files/office_import.h"
#include "fuzz_check.h"
#include "platform/zip.h"

inline void checkImported(const OfficeImport& got) {
    if (!got.error.empty()) return;
    FUZZ_CHECK(!got.lines.lines.empty(), "an import without a single line");
    FUZZ_CHECK(got.lines.lines.size() == got.lines.hard.size(), "lines and flags disagree");
    for (const std::string& line : got.lines.lines) {
        for (const char c : line) {
            const auto b = static_cast<unsigned char>(c);
            FUZZ_CHECK(b >= 0x20 || b == '\t' || isPrintControlByte(b), "a control byte came in");
            FUZZ_CHECK(b != '\n', "a line feed inside a line");
        }
        if (line.starts_with('.'))
            FUZZ_CHECK(line == ".pa" || line.starts_with(".fn ") || line.starts_with(".he ") ||
                           line.starts_with(".fo "),
                       "a text line became a dot command");
    }
}

// The input as it stands when it is a zip archive, else as the one XML part named `part`.
inline std::string archiveOf(std::string_view bytes, const char* part) {
    if (bytes.starts_with("PK")) return std::string(bytes);
    std::string archive;
    (void)buildZip({{part, std::string(bytes), false}}, archive);
    return archive;
}
