// The writer's output is replayed through a strict little terminal that knows only the sequences
// the writer may send, refuses raw control bytes and invalid UTF-8, and treats wide characters
// the way real terminals do. The tests compare what that terminal shows, not the escape strings.
#include "platform/term_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ShownCell {
    std::string text = " ";
    Style style;
    bool continuation = false;  // right half of a wide character
    bool operator==(const ShownCell&) const = default;
};

// How the terminal measures what it is sent: by grapheme cluster as the writer does, or one code
// point at a time with marks and joiners put into the cell before (xterm, libvterm).
enum class Widths { Clusters, CodePoints };

struct FakeTerminal {
    int width = 0;
    int height = 0;
    std::vector<ShownCell> cells;
    int x = 0, y = 0;
    int top = 0, bottom = 0;  // the scroll region
    Style pen;
    std::vector<std::string> errors;
    Widths widths = Widths::Clusters;
    // Cells this terminal moves on after a cluster of disputed width beyond the width it draws
    // it with: a terminal that disagrees with us about widths.
    int advanceSurprise = 0;
    int lastX = -1, lastY = -1;  // the cell printed last, which a zero-width character joins

    FakeTerminal(int w, int h, Widths how = Widths::Clusters, int surprise = 0)
        : width(w),
          height(h),
          cells(static_cast<size_t>(w * h)),
          bottom(h - 1),
          widths(how),
          advanceSurprise(surprise) {
        // Whatever was on the screen before: a full frame must not leave any of it.
        for (ShownCell& c : cells) c.text = "#";
    }
    ShownCell& at(int cx, int cy) { return cells[static_cast<size_t>(cy * width + cx)]; }
};

Rgb paletteColour(int index) {
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    if (index >= 232) {
        const auto v = static_cast<uint8_t>(8 + 10 * (index - 232));
        return {v, v, v};
    }
    const int i = index - 16;
    return {static_cast<uint8_t>(kLevels[i / 36]), static_cast<uint8_t>(kLevels[i / 6 % 6]),
            static_cast<uint8_t>(kLevels[i % 6])};
}

// An SGR colour after 38 or 48; returns false on anything the writer should not send.
bool takeColour(const std::vector<int>& p, size_t& i, Rgb& out) {
    if (i + 1 < p.size() && p[i + 1] == 5 && i + 2 < p.size() && p[i + 2] >= 16 &&
        p[i + 2] <= 255) {
        out = paletteColour(p[i + 2]);
        i += 2;
        return true;
    }
    if (i + 4 < p.size() && p[i + 1] == 2) {
        for (int k = 2; k <= 4; ++k)
            if (p[i + k] < 0 || p[i + k] > 255) return false;
        out = {static_cast<uint8_t>(p[i + 2]), static_cast<uint8_t>(p[i + 3]),
               static_cast<uint8_t>(p[i + 4])};
        i += 4;
        return true;
    }
    return false;
}

void applySgr(FakeTerminal& t, std::vector<int> p) {
    if (p.empty()) p.push_back(0);
    for (size_t i = 0; i < p.size(); ++i) {
        Rgb c;
        switch (p[i]) {
            case 0:
                t.pen = Style{};
                break;
            case 1:
                t.pen.bold = true;
                break;
            case 3:
                t.pen.italic = true;
                break;
            case 4:
                t.pen.underline = true;
                break;
            case 9:
                t.pen.strike = true;
                break;
            case 22:
                t.pen.bold = false;
                break;
            case 23:
                t.pen.italic = false;
                break;
            case 24:
                t.pen.underline = false;
                break;
            case 29:
                t.pen.strike = false;
                break;
            case 39:
                t.pen.fg.reset();
                break;
            case 49:
                t.pen.bg.reset();
                break;
            case 38:
            case 48: {
                const bool foreground = p[i] == 38;
                if (!takeColour(p, i, c)) {
                    t.errors.push_back("bad SGR colour");
                    return;
                }
                (foreground ? t.pen.fg : t.pen.bg) = c;
                break;
            }
            default:
                t.errors.push_back("unknown SGR " + std::to_string(p[i]));
        }
    }
}

void moveTo(FakeTerminal& t, int cx, int cy) {
    t.x = std::clamp(cx, 0, t.width - 1);
    t.y = std::clamp(cy, 0, t.height - 1);
}

// Rows [top, bottom] move up by n (down when n < 0); the rows brought in are blank in the pen's
// background, as terminals erase them.
void scrollRegion(FakeTerminal& t, int n) {
    const int rows = t.bottom - t.top + 1;
    std::vector<ShownCell> region(t.cells.begin() + t.top * t.width,
                                  t.cells.begin() + (t.bottom + 1) * t.width);
    for (int r = 0; r < rows; ++r) {
        const int from = r + n;
        for (int cx = 0; cx < t.width; ++cx) {
            ShownCell blank;
            blank.style.bg = t.pen.bg;
            t.at(cx, t.top + r) =
                from >= 0 && from < rows ? region[static_cast<size_t>(from * t.width + cx)] : blank;
        }
    }
}

void applyCsi(FakeTerminal& t, char prefix, const std::vector<int>& p, char final) {
    auto arg = [&](size_t i) { return i < p.size() && p[i] > 0 ? p[i] : 1; };
    if (prefix == '?') {
        if (p.size() == 1 && (p[0] == 2026 || p[0] == 25) && (final == 'h' || final == 'l')) return;
        t.errors.push_back("unexpected private mode");
        return;
    }
    if (prefix != 0) {
        t.errors.push_back("unexpected CSI prefix");
        return;
    }
    switch (final) {
        case 'H':
            moveTo(t, arg(1) - 1, arg(0) - 1);
            break;
        case 'G':
            moveTo(t, arg(0) - 1, t.y);
            break;
        case 'd':
            moveTo(t, t.x, arg(0) - 1);
            break;
        case 'A':
            moveTo(t, t.x, t.y - arg(0));
            break;
        case 'B':
            moveTo(t, t.x, t.y + arg(0));
            break;
        case 'C':
            moveTo(t, t.x + arg(0), t.y);
            break;
        case 'D':
            moveTo(t, std::min(t.x, t.width - 1) - arg(0), t.y);
            break;
        case 'E':
            moveTo(t, 0, t.y + arg(0));
            break;
        case 'F':
            moveTo(t, 0, t.y - arg(0));
            break;
        case 'm':
            applySgr(t, p);
            break;
        case 'r':
            // Scroll margins; none means the whole screen. Setting them puts the cursor home.
            t.top = p.empty() ? 0 : arg(0) - 1;
            t.bottom = p.size() < 2 ? t.height - 1 : arg(1) - 1;
            if (t.top >= t.bottom || t.bottom >= t.height) t.errors.push_back("bad scroll region");
            moveTo(t, 0, 0);
            break;
        case 'X':
            // Erase characters from the cursor on, in the pen's background; the cursor stays.
            if (t.x > 0 && t.at(t.x, t.y).continuation) t.at(t.x - 1, t.y).text = " ";
            for (int cx = t.x; cx < std::min(t.width, t.x + arg(0)); ++cx) {
                t.at(cx, t.y) = ShownCell{};
                t.at(cx, t.y).style.bg = t.pen.bg;
            }
            if (t.x + arg(0) < t.width && t.at(t.x + arg(0), t.y).continuation) {
                t.at(t.x + arg(0), t.y) = ShownCell{};
                t.at(t.x + arg(0), t.y).style.bg = t.pen.bg;
            }
            break;
        case 'K':
            // Erase to the end of the line, in the background colour of the pen.
            if (!p.empty() && p[0] != 0) t.errors.push_back("unexpected line erase");
            if (t.x > 0 && t.at(t.x, t.y).continuation) t.at(t.x - 1, t.y).text = " ";
            for (int cx = t.x; cx < t.width; ++cx) {
                t.at(cx, t.y) = ShownCell{};
                t.at(cx, t.y).style.bg = t.pen.bg;
            }
            break;
        case '@':
        case 'P': {
            // Insert or delete characters: the rest of the row moves right or left, the cursor
            // stays, blanks in the pen's background come in. A wide character cut in two by it
            // loses both halves.
            const int n = std::min(arg(0), t.width - t.x);
            ShownCell blank;
            blank.style.bg = t.pen.bg;
            if (t.at(t.x, t.y).continuation) t.at(t.x - 1, t.y) = blank;
            if (final == 'P' && t.x + n < t.width && t.at(t.x + n, t.y).continuation)
                t.at(t.x + n, t.y) = blank;
            const auto first = t.cells.begin() + t.y * t.width + t.x;
            const auto end = t.cells.begin() + (t.y + 1) * t.width;
            if (final == '@') {
                if (t.at(t.width - n, t.y).continuation) t.at(t.width - n - 1, t.y) = blank;
                std::move_backward(first, end - n, end);
                std::fill(first, first + n, blank);
            } else {
                std::move(first + n, end, first);
                std::fill(end - n, end, blank);
            }
            break;
        }
        case 'J':
            if (p.size() != 1 || p[0] != 2) t.errors.push_back("unexpected erase");
            for (ShownCell& c : t.cells) {
                c = ShownCell{};
                c.style.bg = t.pen.bg;
            }
            break;
        default:
            t.errors.push_back(std::string("unexpected CSI final ") + final);
    }
}

// Overwriting either half of a wide character blanks the other half, as terminals do.
void breakWideAt(FakeTerminal& t, int cx) {
    if (cx < 0 || cx >= t.width) return;
    if (t.at(cx, t.y).continuation && cx > 0) t.at(cx - 1, t.y).text = " ";
    if (cx + 1 < t.width && t.at(cx + 1, t.y).continuation) {
        t.at(cx + 1, t.y).text = " ";
        t.at(cx + 1, t.y).continuation = false;
    }
}

void print(FakeTerminal& t, const std::string& ch, int width, int advance, bool exact) {
    if (t.x + width > t.width || t.x >= t.width) {
        // Auto-wrap is off: a glyph that does not fit is lost. Only a glyph the writer took for
        // one of exact width should never get there.
        if (exact) t.errors.push_back("printed past the right edge");
        return;
    }
    for (int i = 0; i < width; ++i) breakWideAt(t, t.x + i);
    t.at(t.x, t.y) = ShownCell{ch, t.pen, false};
    if (width == 2) t.at(t.x + 1, t.y) = ShownCell{"", t.pen, true};
    t.lastX = t.x;
    t.lastY = t.y;
    t.x = std::min(t.x + advance, t.width);
}

// Printable text: clusters or code points, as the terminal measures them.
void printText(FakeTerminal& t, std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = clusterEnd(text, pos);
        if (t.widths == Widths::CodePoints)
            end = std::min(
                end, pos + static_cast<size_t>(utf8SeqLen(static_cast<unsigned char>(text[pos]))));
        const std::string piece(text.substr(pos, end - pos));
        pos = end;
        const ClusterShape shape = clusterShape(piece);
        int width = shape.width;
        if (t.widths == Widths::CodePoints) {
            const int32_t cp = decodeUtf8Char(piece);
            width = cp < 0 ? -1 : charDisplayWidth(cp);
            if (width == 0 && t.lastX >= 0 && t.lastY == t.y) {
                t.at(t.lastX, t.lastY).text += piece;  // a mark or joiner joins the cell before
                continue;
            }
        }
        if (width < 1) {
            t.errors.push_back("sent a character that is invalid, a control or zero-width");
            return;
        }
        // Terminals agree on ASCII and the ideographs the writer takes as exact; the surprise
        // falls on the rest.
        print(t, piece, width, shape.exact ? width : std::max(0, width + t.advanceSurprise),
              shape.exact);
    }
}

void feed(FakeTerminal& t, std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == 'M') {
            // Reverse index: at the region's top the region scrolls down.
            if (t.y == t.top)
                scrollRegion(t, -1);
            else
                moveTo(t, t.x, t.y - 1);
            i += 2;
            continue;
        }
        if (b == 0x1b) {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
                t.errors.push_back("ESC that starts no CSI");
                return;
            }
            i += 2;
            char prefix = 0;
            if (i < bytes.size() && (bytes[i] == '?' || bytes[i] == '>' || bytes[i] == '<'))
                prefix = bytes[i++];
            std::vector<int> params;
            std::string num;
            while (i < bytes.size() &&
                   (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';')) {
                if (bytes[i] == ';') {
                    params.push_back(num.empty() ? 0 : std::stoi(num));
                    num.clear();
                } else {
                    num += bytes[i];
                }
                ++i;
            }
            if (!num.empty() || !params.empty()) params.push_back(num.empty() ? 0 : std::stoi(num));
            if (i >= bytes.size()) {
                t.errors.push_back("unfinished CSI");
                return;
            }
            applyCsi(t, prefix, params, bytes[i++]);
            continue;
        }
        if (b == '\n') {
            // Index: at the region's bottom the region scrolls up.
            if (t.y == t.bottom)
                scrollRegion(t, 1);
            else
                moveTo(t, t.x, t.y + 1);
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7f) {
            t.errors.push_back("raw control byte " + std::to_string(b));
            return;
        }
        size_t end = i;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x20 &&
               bytes[end] != 0x7f)
            ++end;
        const std::string_view text = bytes.substr(i, end - i);
        for (size_t k = 0; k < text.size();) {
            const size_t n =
                std::min<size_t>(utf8SeqLen(static_cast<unsigned char>(text[k])), text.size() - k);
            if (decodeUtf8Char(text.substr(k, n)) < 0) {
                t.errors.push_back("sent bytes that are not UTF-8");
                return;
            }
            k += n;
        }
        printText(t, text);
        i = end;
    }
}

// A writer and the terminal that shows its frames; a resize gives a terminal full of old junk.
struct Session {
    TermWriter writer;
    FakeTerminal term{0, 0};
    std::string bytes;
    Widths widths;
    int surprise;

    explicit Session(bool trueColour = true, Widths how = Widths::Clusters, int advanceSurprise = 0,
                     bool erase = true)
        : widths(how), surprise(advanceSurprise) {
        writer.trueColour = trueColour;
        writer.eraseWithBackground = erase;
    }
    void frame(const Canvas& c) {
        if (c.width != term.width || c.height != term.height)
            term = FakeTerminal(c.width, c.height, widths, surprise);
        bytes = writerFrame(writer, c);
        feed(term, bytes);
    }
};

// What a terminal shows for a canvas drawn in one full frame.
FakeTerminal shownAlone(const Canvas& c, bool trueColour, Widths how = Widths::Clusters,
                        int surprise = 0) {
    Session s(trueColour, how, surprise);
    s.frame(c);
    return s.term;
}

// What a cell looks like: a blank shows only its background, underline and strike-out.
Style visibleStyle(const std::string& text, Style st) {
    if (text == " " || text.empty()) {
        st.fg.reset();
        st.bold = st.italic = false;
    }
    return st;
}

std::vector<ShownCell> visibleCells(const FakeTerminal& t) {
    std::vector<ShownCell> cells = t.cells;
    for (ShownCell& c : cells) c.style = visibleStyle(c.text, c.style);
    return cells;
}

void expectShows(const FakeTerminal& t, const Canvas& c) {
    ASSERT_EQ(t.errors, std::vector<std::string>{});
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const ShownCell& s = t.cells[static_cast<size_t>(y * c.width + x)];
            const std::string text(c.at(x, y).text());
            EXPECT_EQ(s.text, text) << "at " << x << "," << y;
            EXPECT_TRUE(visibleStyle(s.text, s.style) == visibleStyle(text, c.at(x, y).style()))
                << "style at " << x << "," << y;
        }
}

const Style kText = makeStyle("#dbe6ff", "#0f2350");
const Style kCursor = makeStyle("#0f2350", "#8ad0ff", true);
const Style kStatus = makeStyle("#ffffff", "#3b6fe0", true);

void put(Canvas& c, int x, int y, std::string_view text, const Style& st) {
    placeText(c, x, y, c.width, text, st);
}

// An editor-like screen: a status row, text rows, and the cursor cell.
Canvas editorCanvas(int w, int h, int cursorX, int cursorY) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char ch = y == 0 ? "Status line "[x % 12] : "Lorem ipsum dolor "[(x + y) % 18];
            put(c, x, y, std::string(1, ch), y == 0 ? kStatus : kText);
        }
    put(c, cursorX, cursorY, c.at(cursorX, cursorY).text(), kCursor);
    return c;
}

TEST(TermWriter, FullFrameShowsCanvasAndRepeatWritesNothing) {
    Session s;
    const Canvas c = editorCanvas(30, 8, 4, 3);
    s.frame(c);
    expectShows(s.term, c);
    EXPECT_EQ(writerFrame(s.writer, c), "");

    // After an invalidate everything is drawn again over whatever the screen shows.
    writerInvalidate(s.writer);
    s.term = FakeTerminal(30, 8);
    s.frame(c);
    expectShows(s.term, c);
}

TEST(TermWriter, SmallChangesWriteFewBytes) {
    for (auto [w, h] : {std::pair{80, 24}, std::pair{200, 60}}) {
        Session s;
        Canvas c = editorCanvas(w, h, 10, 5);
        s.frame(c);
        // One cell anywhere, the corners included.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{w / 2, h / 2},
                            std::pair{0, h - 1}, std::pair{w - 1, h - 1}}) {
            put(c, x, y, "Q", kText);
            s.frame(c);
            expectShows(s.term, c);
            EXPECT_LT(s.bytes.size(), 64u) << w << "x" << h << " cell " << x << "," << y;
        }
        // The cursor walking right, down, left and up one cell at a time.
        int cx = 10, cy = 5;
        for (auto [dx, dy] : {std::pair{1, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{-1, 0},
                              std::pair{-1, 0}, std::pair{0, -1}}) {
            Canvas moved = editorCanvas(w, h, cx + dx, cy + dy);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (c.at(x, y).style() == kCursor || moved.at(x, y).style() == kCursor)
                        put(c, x, y, c.at(x, y).text(), moved.at(x, y).style());
            cx += dx;
            cy += dy;
            s.frame(c);
            expectShows(s.term, c);
            EXPECT_LT(s.bytes.size(), 64u) << w << "x" << h << " cursor " << cx << "," << cy;
        }
    }
}

// Rows of distinct text in a frame of borders, between a status row and a message row.
Canvas textRowsCanvas(int w, int h, int firstLine) {
    Canvas c(w, h);
    put(c, 0, 0, std::string(static_cast<size_t>(w), '='), kStatus);
    for (int y = 1; y < h - 1; ++y) {
        std::string text = "|line " + std::to_string(firstLine + y) + " of the text";
        text.resize(static_cast<size_t>(w - 1), ' ');
        put(c, 0, y, text + "|", kText);
    }
    put(c, 0, h - 1, "message", kStatus);
    return c;
}

TEST(TermWriter, TextMovedByAFewRowsIsScrolledNotRedrawn) {
    const int w = 120, h = 40;
    for (int shift : {1, 3, -1, -3}) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        Session s;
        s.frame(textRowsCanvas(w, h, 100));
        const Canvas moved = textRowsCanvas(w, h, 100 + shift);
        s.frame(moved);
        expectShows(s.term, moved);
        // The rows brought in are written; the others move with the region.
        EXPECT_LT(s.bytes.size(), static_cast<size_t>((std::abs(shift) + 1) * (w + 20)));
    }
    // A page of new text is redrawn: nothing of it was on the screen.
    Session s;
    s.frame(textRowsCanvas(w, h, 100));
    const Canvas page = textRowsCanvas(w, h, 1000);
    s.frame(page);
    expectShows(s.term, page);
}

// Every cell keeps its style, and cells the writer takes for exact-width glyphs show as they
// are; so do the cells of a frame's borders, whatever the terminal thinks of the widths between.
void expectPlacesEveryCell(const FakeTerminal& t, const Canvas& c, bool checkStyles) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const ShownCell& s = t.cells[static_cast<size_t>(y * c.width + x)];
            const Cell& cell = c.at(x, y);
            if (checkStyles && cell.width > 0 && !s.continuation) {
                ASSERT_TRUE(visibleStyle(s.text, s.style) == visibleStyle(s.text, cell.style()))
                    << "style at " << x << "," << y;
            }
            if (cell.exactWidth() && cell.width == 1 &&
                (x + 1 == c.width || c.at(x + 1, y).exactWidth())) {
                ASSERT_EQ(s.text, std::string(cell.text())) << "at " << x << "," << y;
            }
        }
}

// Text typed or deleted inside a row: the rest of the row moves on the terminal instead of being
// written again, and a word carried over to the next row moves that one. Where the moved part
// holds a wide character the row is written as before. Then random rows of text, glyphs of
// disputed width among them, typed into and deleted from on every kind of terminal.
TEST(TermWriter, TextTypedInsideARowMovesTheRestOfIt) {
    const int w = 120, h = 6;
    const std::string prose =
        "the village market by the harbour was quiet in the early light and a careful "
        "traveller could hear the water move against the old stones of the wall";
    auto screen = [&](const std::vector<std::string>& rows) {
        Canvas c(w, h);
        put(c, 0, 0, std::string(static_cast<size_t>(w), '='), kStatus);
        for (size_t y = 0; y < rows.size(); ++y) {
            std::string text = "|" + rows[y];
            text.resize(static_cast<size_t>(w - 1), ' ');
            put(c, 0, static_cast<int>(y) + 1, text + "|", kText);
        }
        return c;
    };
    const std::string row1 = prose.substr(0, 110), row2 = prose.substr(60, 100);
    const struct {
        const char* what;
        std::vector<std::string> before, after;
        size_t maxBytes;
    } cases[] = {
        {"a letter typed", {row1, row2}, {row1.substr(0, 9) + "x" + row1.substr(9), row2}, 48},
        {"a letter deleted", {row1, row2}, {row1.substr(0, 9) + row1.substr(10), row2}, 48},
        {"typed at the row's start", {row1, row2}, {"a" + row1, row2}, 48},
        {"a word carried to the next row",
         {row1.substr(0, 100), row2},
         {"x" + row1.substr(0, 94), row1.substr(95, 5) + " " + row2},
         120},
        {"a wide character in the moved part",
         {row1 + "日", row2},
         {"x" + row1 + "日", row2},
         static_cast<size_t>(w + 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.frame(screen(c.before));
        const Canvas next = screen(c.after);
        s.frame(next);
        expectShows(s.term, next);
        EXPECT_LT(s.bytes.size(), c.maxBytes);
    }

    const std::vector<std::string> glyphs = {"a", "b", " ", "e", "\xC3\xA9", "\xE4\xB8\xAD",
                                             "\xE2\x9D\xA4\xEF\xB8\x8F", "e\xCC\x81"};
    const std::vector<Style> styles = {kText, kText, kText, kCursor};
    for (const auto& [widths, surprise] :
         {std::pair{Widths::Clusters, 0}, std::pair{Widths::CodePoints, 0},
          std::pair{Widths::Clusters, 1}, std::pair{Widths::Clusters, -1}}) {
        std::mt19937 rng(77u + static_cast<unsigned>(surprise + 3));
        auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
        auto text = [&](size_t cells, bool plain) {
            std::string t;
            for (size_t k = 0; k < cells; ++k)
                t += plain || pick(12) != 0 ? glyphs[pick(4)] : glyphs[pick(glyphs.size())];
            return t;
        };
        Session s(true, widths, surprise);
        Canvas c(60, 4);
        for (int y = 0; y < 4; ++y) put(c, 0, y, text(60, y % 2 == 0), kText);
        s.frame(c);
        for (int frame = 0; frame < 150; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame) + " surprise " + std::to_string(surprise));
            const int y = static_cast<int>(pick(4)), x = static_cast<int>(pick(50));
            const int d = 1 + static_cast<int>(pick(8));
            Canvas moved = c;
            if (pick(2) == 0) {
                std::copy_n(c.row(y) + x, 60 - x - d, &moved.at(x + d, y));
                put(moved, x, y, text(static_cast<size_t>(d), true), styles[pick(styles.size())]);
            } else {
                std::copy_n(c.row(y) + x + d, 60 - x - d, &moved.at(x, y));
                put(moved, 60 - d, y, text(static_cast<size_t>(d), true), kText);
            }
            // A wide glyph cut at either end of the copied part is not left half drawn.
            for (int cx = 0; cx < 60; ++cx) {
                const Cell& cell = moved.at(cx, y);
                const bool halfLeft = cell.width == 2 && (cx + 1 == 60 || moved.at(cx + 1, y).width != 0);
                const bool halfRight = cell.width == 0 && (cx == 0 || moved.at(cx - 1, y).width != 2);
                if (halfLeft || halfRight) put(moved, cx, y, " ", kText);
            }
            c = moved;
            s.frame(c);
            ASSERT_EQ(s.term.errors, std::vector<std::string>{});
            expectPlacesEveryCell(s.term, c, true);
            ASSERT_TRUE(visibleCells(s.term) ==
                        visibleCells(shownAlone(c, true, widths, surprise)));
        }
    }
}

// Any sequence of canvases, replayed through the terminal, shows what the last canvas alone shows,
// and that is the canvas.
TEST(TermWriter, RandomFramesReplayToLatestCanvas) {
    const std::vector<std::string> chars = {
        " ",        " ",        " ",         "a",      "b",
        "\xC3\xA9", "中",       "\t",        "\x1b",   "\xFF",
        "\xCC\x81", "\xC2\x9B", "e\xCC\x81", "❤️", "👨‍👩‍👧",
        "한"};
    Style decorated;
    decorated.fg = Rgb{1, 2, 3};
    decorated.italic = decorated.underline = decorated.strike = true;
    const std::vector<Style> styles = {Style{}, kText, kCursor, kStatus, decorated};
    const struct {
        bool trueColour;
        Widths widths;
        int surprise;
        bool erase = true;  // the terminal erases in the background colour
    } terminals[] = {{true, Widths::Clusters, 0},   {false, Widths::Clusters, 0},
                     {true, Widths::CodePoints, 0}, {true, Widths::Clusters, 1},
                     {true, Widths::Clusters, -1},  {true, Widths::Clusters, 0, false}};
    for (const auto& term : terminals) {
        std::mt19937 rng(20240611u +
                         static_cast<unsigned>(term.surprise + 2 * term.trueColour +
                                               4 * (term.widths == Widths::CodePoints)));
        auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
        Session s(term.trueColour, term.widths, term.surprise, term.erase);
        Canvas c(12, 5);
        const bool agrees =
            term.trueColour && term.widths == Widths::Clusters && term.surprise == 0;
        for (int frame = 0; frame < 250; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame) + " colour " +
                         std::to_string(term.trueColour) + " surprise " +
                         std::to_string(term.surprise));
            const size_t what = pick(20);
            if (what == 0)
                c = Canvas(6 + static_cast<int>(pick(10)), 2 + static_cast<int>(pick(5)));
            if (what == 1) writerInvalidate(s.writer);
            if (what == 2 && c.height > 2) {
                // Rows moving up or down together, as text scrolls.
                const int shift = pick(2) ? 1 : -1;
                Canvas moved(c.width, c.height);
                for (int y = 0; y < c.height; ++y)
                    if (y + shift >= 0 && y + shift < c.height)
                        std::copy_n(c.row(y + shift), c.width, &moved.at(0, y));
                c = moved;
            }
            const size_t edits = what < 4 ? c.cells.size() : 1 + pick(6);
            for (size_t e = 0; e < edits; ++e) {
                const size_t at = pick(c.cells.size());
                put(c, static_cast<int>(at % c.width), static_cast<int>(at / c.width),
                    chars[pick(chars.size())], styles[pick(styles.size())]);
            }
            s.frame(c);
            ASSERT_EQ(s.term.errors, std::vector<std::string>{});
            if (agrees) expectShows(s.term, c);
            expectPlacesEveryCell(s.term, c, term.trueColour);
            ASSERT_TRUE(visibleCells(s.term) ==
                        visibleCells(shownAlone(c, term.trueColour, term.widths, term.surprise)));
        }
    }
}

TEST(TermWriter, UnprintableBytesShowAsOneCellMarks) {
    const struct {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"\x1b", "\xE2\x90\x9B"},  // ESC: control picture
        {"\t", "\xE2\x90\x89"},    // TAB
        {std::string(1, '\0'), "\xE2\x90\x80"},
        {"\x07", "\xE2\x90\x87"},          // BEL
        {"\x7f", "\xE2\x90\xA1"},          // DEL
        {"\x9b", "\xEF\xBF\xBD"},          // a lone C1 byte (CSI on 8-bit terminals)
        {"\xC2\x9B", "\xEF\xBF\xBD"},      // C1 CSI as UTF-8
        {"\xC0\xAF", "\xEF\xBF\xBD"},      // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD"},  // surrogate
        {"\xE4\xB8", "\xEF\xBF\xBD"},      // cut short
        {"\xCC\x81", "\xE2\x97\x8C"},      // a combining mark alone
        {"\xE2\x80\x8B", "\xE2\x97\x8C"},  // zero-width space
        {"\xC3\xA9", "\xC3\xA9"},          // é as it is
    };
    for (const auto& tc : cases) {
        Canvas c(3, 1);
        put(c, 1, 0, tc.bytes, kText);
        put(c, 2, 0, "z", kText);
        for (Widths how : {Widths::Clusters, Widths::CodePoints}) {
            const FakeTerminal t = shownAlone(c, true, how);
            ASSERT_EQ(t.errors, std::vector<std::string>{});
            EXPECT_EQ(t.cells[1].text, tc.shown);
            EXPECT_TRUE(t.cells[1].style == kText);
            EXPECT_EQ(t.cells[2].text, "z") << "the cell after a mark keeps its place";
        }
    }
}

// Rows of clusters whose widths terminals disagree about, between borders: whatever the
// terminal's rules, the borders and the ASCII text keep their cells, frame after frame.
TEST(TermWriter, DisputedWidthsNeverMoveTheBorders) {
    const std::vector<std::string> rows = {
        "|中文字 CJK wide|", "|e\xCC\x81t\xC3\xA9 ok|", "|❤️ and 👨‍👩‍👧 ok|",
        "|สวัสดี नमस्ते|",       "|한국어 text here|",      "|x👍🏽y\xC2\xB1z|"};
    const struct {
        Widths widths;
        int surprise;
    } terminals[] = {{Widths::Clusters, 0}, {Widths::CodePoints, 0}, {Widths::Clusters, 1}};
    for (const auto& term : terminals) {
        Session s(true, term.widths, term.surprise);
        const int w = 20;
        Canvas c(w, static_cast<int>(rows.size()));
        for (size_t y = 0; y < rows.size(); ++y) {
            const int end = placeText(c, 0, static_cast<int>(y), w - 1, rows[y], kText);
            placeText(c, end, static_cast<int>(y), w - 1, std::string(static_cast<size_t>(w), ' '),
                      kText);
            put(c, w - 1, static_cast<int>(y), "|", kStatus);
        }
        s.frame(c);
        // The text moves one cell right, as when a letter is typed at the start of each row.
        for (size_t y = 0; y < rows.size(); ++y) {
            const int end = placeText(c, 1, static_cast<int>(y), w - 1, rows[y], kText);
            placeText(c, end, static_cast<int>(y), w - 1, std::string(static_cast<size_t>(w), ' '),
                      kText);
            put(c, 0, static_cast<int>(y), "x", kText);
        }
        s.frame(c);
        ASSERT_EQ(s.term.errors, std::vector<std::string>{});
        expectPlacesEveryCell(s.term, c, true);
        for (int y = 0; y < c.height; ++y) {
            EXPECT_EQ(s.term.at(0, y).text, "x") << y;
            EXPECT_EQ(s.term.at(w - 1, y).text, "|") << y;
        }
    }
}

// The scheme's colours on a 256-colour terminal: blues stay blue (the cube's dark blues rather
// than greys or teal), greys and white stay neutral.
TEST(TermWriter, PaletteFallbackKeepsHue) {
    const struct {
        const char* hex;
        int index;
    } cases[] = {
        {"#000000", 16},  {"#ffffff", 231}, {"#ff0000", 196}, {"#808080", 244}, {"#0a1838", 17},
        {"#0f2350", 17},  {"#16306a", 18},  {"#21305c", 17},  {"#3b6fe0", 27},  {"#8ad0ff", 117},
        {"#ffd166", 221}, {"#101010", 233}, {"#767676", 243}, {"#5f87af", 67},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(nearestPaletteIndex(*parseHexColour(tc.hex)), tc.index) << tc.hex;
        Canvas c(1, 1);
        put(c, 0, 0, "x", makeStyle(tc.hex, tc.hex));
        const FakeTerminal t = shownAlone(c, false);
        ASSERT_EQ(t.errors, std::vector<std::string>{});
        EXPECT_TRUE(t.cells[0].style.fg == paletteColour(tc.index)) << tc.hex;
        EXPECT_TRUE(t.cells[0].style.bg == paletteColour(tc.index)) << tc.hex;
    }
}

// Restores the environment variables a test changes.
struct SavedEnv {
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    explicit SavedEnv(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const char* v = std::getenv(n);
            saved.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    ~SavedEnv() {
        for (const auto& [n, v] : saved) {
            if (v)
                setenv(n.c_str(), v->c_str(), 1);
            else
                unsetenv(n.c_str());
        }
    }
};

void setOrUnset(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

TEST(TermWriter, TerminalTraitsFollowTheEnvironment) {
    SavedEnv saved({"COLORTERM", "TERM", "TMUX"});
    const struct {
        const char* colorterm;  // nullptr: unset
        const char* term;
        const char* tmux;
        bool trueColour, erase;
    } cases[] = {
        {"truecolor", "xterm-256color", nullptr, true, true},
        {"24bit", "xterm", nullptr, true, true},
        {"256color", "xterm-256color", nullptr, false, true},
        {"", "xterm-256color", nullptr, false, true},
        {nullptr, "xterm-256color", nullptr, false, true},
        {nullptr, "xterm-direct", nullptr, true, true},
        {nullptr, "kitty-direct", nullptr, true, true},
        {nullptr, "direct", nullptr, false, true},
        {nullptr, "screen-256color", nullptr, false, false},  // GNU screen
        {nullptr, "screen-256color", "/tmp/tmux-0/default,1,0", false, true},
        {nullptr, "tmux-256color", nullptr, false, true},
    };
    for (const auto& c : cases) {
        setOrUnset("COLORTERM", c.colorterm);
        setOrUnset("TERM", c.term);
        setOrUnset("TMUX", c.tmux);
        const std::string what = std::string(c.colorterm ? c.colorterm : "(unset)") + " " + c.term;
        EXPECT_EQ(terminalHasTrueColour(), c.trueColour) << what;
        EXPECT_EQ(terminalErasesWithBackground(), c.erase) << what;
    }
}

}  // namespace
