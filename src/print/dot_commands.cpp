// Applying dot commands runs on every frame, so it works from the dot-line index and keeps what
// the lines gave until one of them changes: a key that edits ordinary text costs nothing here.
#include "print/dot_commands.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "document/buffer.h"
#include "document/dot_lines.h"
#include "document/undo.h"
#include "platform/numbers.h"

// Page lengths and top and bottom margins may be any number; holding them this far inside the
// 64-bit range keeps the page arithmetic from overflowing.
static constexpr i64 kMaxPageLines = i64{1} << 40;

struct DotSettings {
    std::optional<i64> leftMargin, rightMargin, pageLength, lineSpacing, pageOffset;
    i64 marginTop = 3;
    i64 marginBottom = 8;
    std::string header, footer;
    bool pageNumbering = true;
};

static DotSettings cachedSettings;
static std::optional<i64> cachedVersion;

static i64 dotNumber(std::string_view line) {
    return Int(Val(line.substr(4)));
}

static bool startsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// One line, tested in a fixed order of prefixes; a later line overrides an earlier one.
static void readDotLine(std::string_view line, DotSettings& s) {
    const auto columns = [](i64 n) { return std::min(n, kMaxMargin); };
    const auto pageLines = [](i64 n) { return std::clamp(n, -kMaxPageLines, kMaxPageLines); };
    if (startsWith(line, ".lm ")) {
        if (const i64 n = dotNumber(line); n >= 0) s.leftMargin = columns(n);
    } else if (startsWith(line, ".rm ")) {
        if (const i64 n = dotNumber(line); n >= 1) s.rightMargin = columns(n);
    } else if (startsWith(line, ".pl ")) {
        if (const i64 n = dotNumber(line); n >= 1) s.pageLength = pageLines(n);
    } else if (startsWith(line, ".mt ")) {
        s.marginTop = pageLines(dotNumber(line));
    } else if (startsWith(line, ".mb ")) {
        s.marginBottom = pageLines(dotNumber(line));
    } else if (startsWith(line, ".he ")) {
        s.header = line.substr(4);
    } else if (startsWith(line, ".fo ")) {
        s.footer = line.substr(4);
    } else if (startsWith(line, ".ls ")) {
        if (const i64 n = dotNumber(line); n >= 1) s.lineSpacing = columns(n);
    } else if (startsWith(line, ".po ")) {
        s.pageOffset = std::clamp(dotNumber(line), -kMaxMargin, kMaxMargin);
    } else if (startsWith(line, ".pn")) {
        s.pageNumbering = true;
    } else if (startsWith(line, ".op")) {
        s.pageNumbering = false;
    }
}

void applyDotCommands() {
    const std::vector<i64>& rows = dotLineRows();
    if (cachedVersion != gDotVersion) {
        cachedSettings = DotSettings{};
        for (i64 r : rows) readDotLine(gLines[static_cast<size_t>(r)], cachedSettings);
        cachedVersion = gDotVersion;
    }
    const DotSettings& s = cachedSettings;
    gHeader = s.header;
    gFooter = s.footer;
    gMarginTop = s.marginTop;
    gMarginBottom = s.marginBottom;
    gPageNumbering = s.pageNumbering;
    if (s.leftMargin) gLeftMargin = *s.leftMargin;
    if (s.rightMargin) gRightMargin = *s.rightMargin;
    if (s.pageLength) gPageLength = *s.pageLength;
    if (s.lineSpacing) gLineSpacing = *s.lineSpacing;
    if (s.pageOffset) gPageOffset = *s.pageOffset;
}

// --- Inserting dot lines --------------------------------------------------------------------

static bool cursorLineBlank() {
    return trimSpace(curLine()).empty();
}

// A new line after the cursor line with a hard return of its own; the cursor goes onto it.
static void insertLineBelow(const std::string& text) {
    lineInsertAt(gRow + 1, text);
    hardInsertAt(gRow + 1, true);
    ++gRow;
}

static void replaceCursorLine(const std::string& text) {
    gLines[static_cast<size_t>(gRow)] = text;
    touchLine(gRow);
}

void insertPageBreak() {
    clampCursor();
    if (gCol == 0 && cursorLineBlank())
        replaceCursorLine(".pa");
    else
        insertLineBelow(".pa");
    insertLineBelow("");
    gCol = 0;
    gModified = true;
    gMessage = "Page break (.pa) inserted";
}

void insertDotLine(const std::string& content, const std::string& message) {
    clampCursor();
    if (cursorLineBlank())
        replaceCursorLine(content);
    else
        insertLineBelow(content);
    gCol = 0;
    gModified = true;
    gMessage = message;
}
