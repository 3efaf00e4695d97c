/*
 * Starts the editor in an emulated 80 x 24 terminal and reads the screen at fixed positions.
 * openEditor writes the file, launches the program and waits out the first frame and the size
 * popup, so the readers below can be used as soon as it returns. The program's cursor is not the
 * terminal's: it is found by the background colour of a cell inside the text rows.
 */
#include "e2e/editor_e2e_support.h"

#include <vterm.h>

#include <fstream>
#include <sstream>

namespace e2e {

namespace {

// cursorCell matches this exact colour, so if the editor draws its cursor in another colour, no
// cursor is found.
const Rgb kCursorBg{0x8a, 0xd0, 0xff};
const Rgb kBlockBg{0x2f, 0x5b, 0xb0};

std::string rtrim(std::string s) {
    // When the string is all spaces, npos + 1 wraps to 0 and everything is erased; "ab  " keeps
    // "ab".
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

}  // namespace

std::string ctrl(char letter) {
    // 'k' (0x6b) and 'K' (0x4b) both give 0x0b.
    return std::string(1, static_cast<char>(letter & 0x1f));
}

std::string bracketedPaste(std::string_view text) {
    return "\x1b[200~" + std::string(text) + "\x1b[201~";
}

std::unique_ptr<TerminalSession> openEditor(
    const std::string& name, std::optional<std::string_view> bytes,
    const std::vector<std::pair<std::string, std::string>>& extraEnv) {
    auto s = std::make_unique<TerminalSession>(80, 24);
    if (bytes) s->writeFile(name, *bytes);
    s->start(quilloryArgv({name}), extraEnv);
    // The first frame is complete once its last cell, the frame's bottom-right corner, is in.
    // The window size reported at start-up brings up the size popup over the text rows, so
    // tests begin once it has timed out.
    s->waitFor([&] {
        return s->cell(79, 23).text == "╯" && statusText(*s).find(name) != std::string::npos;
    });
    s->waitFor([&] { return !s->screenContains("Columns:"); });
    return s;
}

std::string statusText(const TerminalSession& s) {
    return rtrim(s.text(kTextX, kStatusY, kContentWidth));
}

std::string messageText(const TerminalSession& s) {
    std::string row = rtrim(s.text(kTextX, kMessageY, kContentWidth));
    // Drops the row's leading space. The empty check is needed because substr(1) on an empty
    // string throws.
    return row.empty() ? row : row.substr(1);
}

std::string textRow(const TerminalSession& s, int row) {
    return rtrim(s.text(kTextX, kFirstTextY + row, kContentWidth));
}

std::vector<std::string> textRows(const TerminalSession& s) {
    std::vector<std::string> rows;
    for (int i = 0; i < kTextRows; ++i) rows.push_back(textRow(s, i));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

bool modifiedMark(const TerminalSession& s) {
    // The status row opens with " Quillory " and three spaces, 12 cells, so the asterisk falls at
    // offset 12.
    return s.cell(kTextX + 12, kStatusY).text == "*";
}

bool isCursorCell(const Cell& c) {
    // The bg value is only compared for cells that have a background colour set.
    return !c.defaultBg && c.bg == kCursorBg;
}

bool isBlockCell(const Cell& c) {
    return !c.defaultBg && c.bg == kBlockBg;
}

std::optional<CellPos> cursorCell(const TerminalSession& s) {
    // Searches rows top to bottom and left to right, and returns the first match.
    for (int y = kFirstTextY; y < kFirstTextY + kTextRows; ++y)
        for (int x = kTextX; x < kTextX + kContentWidth; ++x)
            if (isCursorCell(s.cell(x, y))) return CellPos{x, y};
    return std::nullopt;
}

bool waitForStatus(TerminalSession& s, std::string_view text) {
    return s.waitForTextInRow(kStatusY, text);
}

bool waitForMessage(TerminalSession& s, std::string_view text) {
    return s.waitForTextInRow(kMessageY, text);
}

std::string readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool terminalRestored(const TerminalSession& s) {
    return !s.altScreen() && s.cursorVisible() && s.mouseMode() == VTERM_PROP_MOUSE_NONE;
}

}  // namespace e2e
