// The writer's output is replayed through a strict little terminal that knows only the sequences
// the writer may send, refuses raw control bytes and invalid UTF-8, and treats wide characters
// the way real terminals do. The tests compare what that terminal shows, not the escape strings.
#include "platform/term_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct ShownCell {
    std::string text = " ";
    Style style;
    bool continuation = false;  // right half of a wide character
    bool operator==(const ShownCell&) const = default;
};

struct FakeTerminal {
    int width = 0;
    int height = 0;
    std::vector<ShownCell> cells;
    int x = 0, y = 0;
    Style pen;
    std::vector<std::string> errors;
    // Cells this terminal moves on after a non-ASCII character beyond the width it draws it
    // with: a terminal that disagrees with us about widths.
    int advanceSurprise = 0;

    FakeTerminal(int w, int h, int surprise = 0)
        : width(w), height(h), cells(static_cast<size_t>(w * h)), advanceSurprise(surprise) {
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
    if (t.at(cx, t.y).continuation && cx > 0) t.at(cx - 1, t.y).text = "";
    if (cx + 1 < t.width && t.at(cx + 1, t.y).continuation) {
        t.at(cx + 1, t.y).text = "";
        t.at(cx + 1, t.y).continuation = false;
    }
}

void print(FakeTerminal& t, const std::string& ch, int width, int advance) {
    if (t.x + width > t.width || t.x >= t.width) {
        t.errors.push_back("printed past the right edge");
        return;
    }
    for (int i = 0; i < width; ++i) breakWideAt(t, t.x + i);
    t.at(t.x, t.y) = ShownCell{ch, t.pen, false};
    if (width == 2) t.at(t.x + 1, t.y) = ShownCell{"", t.pen, true};
    t.x = std::min(t.x + advance, t.width);
}

void feed(FakeTerminal& t, std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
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
        if (b < 0x20 || b == 0x7f) {
            t.errors.push_back("raw control byte " + std::to_string(b));
            return;
        }
        const size_t n = std::min<size_t>(static_cast<size_t>(utf8SeqLen(b)), bytes.size() - i);
        const std::string ch(bytes.substr(i, n));
        i += n;
        const int32_t cp = decodeUtf8Char(ch);
        const int width = cp < 0 ? -1 : charDisplayWidth(cp);
        if (width < 1) {
            t.errors.push_back("sent a character that is invalid, a control or zero-width");
            return;
        }
        print(t, ch, width, n == 1 ? width : std::max(0, width + t.advanceSurprise));
    }
}

// A writer and the terminal that shows its frames; a resize gives a terminal full of old junk.
struct Session {
    TermWriter writer;
    FakeTerminal term{0, 0};
    std::string bytes;
    int surprise;

    explicit Session(bool trueColour = true, int advanceSurprise = 0) : surprise(advanceSurprise) {
        writer.trueColour = trueColour;
    }
    void frame(const Canvas& c) {
        if (c.width != term.width || c.height != term.height)
            term = FakeTerminal(c.width, c.height, surprise);
        bytes = writerFrame(writer, c);
        feed(term, bytes);
    }
};

// What a terminal shows for a canvas drawn in one full frame.
FakeTerminal shownAlone(const Canvas& c, bool trueColour) {
    Session s(trueColour);
    s.frame(c);
    return s.term;
}

void expectShows(const FakeTerminal& t, const Canvas& c) {
    ASSERT_EQ(t.errors, std::vector<std::string>{});
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const ShownCell& s = t.cells[static_cast<size_t>(y * c.width + x)];
            EXPECT_EQ(s.text, std::string(c.at(x, y).text())) << "at " << x << "," << y;
            EXPECT_TRUE(s.style == c.at(x, y).style) << "style at " << x << "," << y;
        }
}

const Style kText = makeStyle("#dbe6ff", "#0f2350");
const Style kCursor = makeStyle("#0f2350", "#8ad0ff", true);
const Style kStatus = makeStyle("#ffffff", "#3b6fe0", true);

// An editor-like screen: a status row, text rows, and the cursor cell.
Canvas editorCanvas(int w, int h, int cursorX, int cursorY) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char ch = y == 0 ? "Status line "[x % 12] : "Lorem ipsum dolor "[(x + y) % 18];
            c.at(x, y).set(std::string(1, ch), y == 0 ? kStatus : kText);
        }
    c.at(cursorX, cursorY).style = kCursor;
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
            c.at(x, y).set("Q", kText);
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
                    if (c.at(x, y).style == kCursor || moved.at(x, y).style == kCursor)
                        c.at(x, y).style = moved.at(x, y).style;
            cx += dx;
            cy += dy;
            s.frame(c);
            expectShows(s.term, c);
            EXPECT_LT(s.bytes.size(), 64u) << w << "x" << h << " cursor " << cx << "," << cy;
        }
    }
}

// Every cell keeps its style, and printable ASCII shows as it is (a blank may be covered by the
// wide character before it). Holds whatever the terminal thinks of other characters' widths.
void expectPlacesEveryCell(const FakeTerminal& t, const Canvas& c, bool checkStyles) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const ShownCell& s = t.cells[static_cast<size_t>(y * c.width + x)];
            const Cell& cell = c.at(x, y);
            if (checkStyles) {
                ASSERT_TRUE(s.style == cell.style) << "style at " << x << "," << y;
            }
            const bool ascii = cell.len == 1 && cell.bytes[0] >= 0x20 && cell.bytes[0] < 0x7f;
            if (ascii && !(s.continuation && cell.bytes[0] == ' ')) {
                ASSERT_EQ(s.text, std::string(cell.text())) << "at " << x << "," << y;
            }
        }
}

// Any sequence of canvases, replayed through the terminal, shows what the last canvas alone shows,
// and that is the canvas.
TEST(TermWriter, RandomFramesReplayToLatestCanvas) {
    const std::vector<std::string> chars = {" ",  " ",  " ",    "a",    "b",        "\xC3\xA9",
                                            "中", "\t", "\x1b", "\xFF", "\xCC\x81", "\xC2\x9B"};
    Style decorated;
    decorated.fg = Rgb{1, 2, 3};
    decorated.italic = decorated.underline = decorated.strike = true;
    const std::vector<Style> styles = {Style{}, kText, kCursor, kStatus, decorated};
    const struct {
        bool trueColour;
        int surprise;
    } terminals[] = {{true, 0}, {false, 0}, {true, 1}, {true, -1}};
    for (const auto& term : terminals) {
        std::mt19937 rng(20240611u + static_cast<unsigned>(term.surprise + 2 * term.trueColour));
        auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
        Session s(term.trueColour, term.surprise);
        Canvas c(12, 5);
        for (int frame = 0; frame < 250; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame) + " colour " +
                         std::to_string(term.trueColour) + " surprise " +
                         std::to_string(term.surprise));
            const size_t what = pick(20);
            if (what == 0)
                c = Canvas(6 + static_cast<int>(pick(10)), 2 + static_cast<int>(pick(5)));
            if (what == 1) writerInvalidate(s.writer);
            const size_t edits = what < 4 ? c.cells.size() : 1 + pick(6);
            for (size_t e = 0; e < edits; ++e) {
                Cell& cell = c.cells[pick(c.cells.size())];
                cell.set(chars[pick(chars.size())], styles[pick(styles.size())]);
            }
            s.frame(c);
            ASSERT_EQ(s.term.errors, std::vector<std::string>{});
            expectPlacesEveryCell(s.term, c, term.trueColour);
            ASSERT_TRUE(s.term.cells == shownAlone(c, term.trueColour).cells);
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
        {"ab", "\xEF\xBF\xBD"},            // two characters in one cell
        {"\xCC\x81", "\xE2\x97\x8C"},      // a combining mark alone
        {"\xE2\x80\x8B", "\xE2\x97\x8C"},  // zero-width space
        {"\xC3\xA9", "\xC3\xA9"},          // é as it is
    };
    for (const auto& tc : cases) {
        Canvas c(3, 1);
        c.at(1, 0).set(tc.bytes, kText);
        c.at(2, 0).set("z", kText);
        const FakeTerminal t = shownAlone(c, true);
        ASSERT_EQ(t.errors, std::vector<std::string>{});
        EXPECT_EQ(t.cells[1].text, tc.shown);
        EXPECT_TRUE(t.cells[1].style == kText);
        EXPECT_EQ(t.cells[2].text, "z") << "the cell after a mark keeps its place";
    }
}

TEST(TermWriter, WideCharacterNeedsBlankOfItsStyleAfterIt) {
    const std::string wide = "中", cramped = "\xE2\x96\xAF";
    auto row = [](std::vector<std::pair<std::string, Style>> cells) {
        Canvas c(static_cast<int>(cells.size()), 1);
        for (size_t i = 0; i < cells.size(); ++i) c.cells[i].set(cells[i].first, cells[i].second);
        return c;
    };
    const struct {
        Canvas canvas;
        std::vector<std::string> shown;
    } cases[] = {
        {row({{wide, kText}, {" ", kText}, {"z", kText}}), {wide, "", "z"}},
        {row({{wide, kText}, {"x", kText}, {"z", kText}}), {cramped, "x", "z"}},
        {row({{wide, kText}, {" ", kCursor}, {"z", kText}}), {cramped, " ", "z"}},
        {row({{"z", kText}, {"z", kText}, {wide, kText}}), {"z", "z", cramped}},
        {row({{wide, kText}, {wide, kText}, {" ", kText}}), {cramped, wide, ""}},
    };
    for (const auto& tc : cases) {
        const FakeTerminal t = shownAlone(tc.canvas, true);
        ASSERT_EQ(t.errors, std::vector<std::string>{});
        for (size_t i = 0; i < tc.shown.size(); ++i) EXPECT_EQ(t.cells[i].text, tc.shown[i]);
    }

    // Changing only the covered blank, or only the character, redraws the pair consistently.
    Session s;
    Canvas c = cases[0].canvas;
    s.frame(c);
    c.at(1, 0).set("x", kText);
    s.frame(c);
    EXPECT_EQ(s.term.cells[0].text, cramped);
    EXPECT_EQ(s.term.cells[1].text, "x");
    c.at(1, 0).set(" ", kText);
    s.frame(c);
    EXPECT_EQ(s.term.cells[0].text, wide);
    c.at(0, 0).set("a", kText);
    s.frame(c);
    EXPECT_EQ(s.term.cells[0].text, "a");
    EXPECT_EQ(s.term.cells[1].text, " ");
    EXPECT_EQ(s.term.errors, std::vector<std::string>{});
}

TEST(TermWriter, PaletteFallbackPicksNearestEntry) {
    const struct {
        const char* hex;
        int index;
    } cases[] = {
        {"#000000", 16}, {"#ffffff", 231}, {"#ff0000", 196}, {"#808080", 244},
        {"#0f2350", 17}, {"#8ad0ff", 117}, {"#767676", 243}, {"#5f87af", 67},
    };
    for (const auto& tc : cases) {
        Canvas c(1, 1);
        c.at(0, 0).set("x", makeStyle(tc.hex, tc.hex));
        const FakeTerminal t = shownAlone(c, false);
        ASSERT_EQ(t.errors, std::vector<std::string>{});
        EXPECT_TRUE(t.cells[0].style.fg == paletteColour(tc.index)) << tc.hex;
        EXPECT_TRUE(t.cells[0].style.bg == paletteColour(tc.index)) << tc.hex;
    }
}

TEST(TermWriter, TrueColourFollowsColorterm) {
    const char* saved = std::getenv("COLORTERM");
    const std::string savedValue = saved ? saved : "";
    for (auto [value, expected] : {std::pair{"truecolor", true}, std::pair{"24bit", true},
                                   std::pair{"256color", false}, std::pair{"", false}}) {
        setenv("COLORTERM", value, 1);
        EXPECT_EQ(terminalHasTrueColour(), expected) << value;
    }
    unsetenv("COLORTERM");
    EXPECT_FALSE(terminalHasTrueColour());
    if (saved) setenv("COLORTERM", savedValue.c_str(), 1);
}

}  // namespace
