// The terminal writer. It compares the canvas to draw with the one the terminal shows and sends
// only the glyphs that differ, choosing the shortest cursor move and attribute change for each,
// into one buffer per frame. Cell bytes reach the terminal only as printable characters of a
// known width; anything else is drawn as a visible one-cell mark, and wherever a terminal might
// disagree about a glyph's width the next write is positioned explicitly, so no cell can shift
// the rest of the frame.
#include "platform/term_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Below this size a frame is one small write that a terminal takes in as one read, so it cannot
// tear; the synchronized-output brackets would only add their sixteen bytes.
static constexpr size_t kSyncMinBytes = 128;

// Frames with at most this many glyphs to write are ordered to save attribute changes (a cursor
// move touches two cells of different styles); bigger ones go in reading order.
static constexpr size_t kReorderMaxGlyphs = 32;

// A run of unchanged cells this short is cheaper to write again than to move over.
static constexpr int kRewriteMaxGap = 4;

bool terminalHasTrueColour() {
    const char* v = std::getenv("COLORTERM");
    return v && (std::strcmp(v, "truecolor") == 0 || std::strcmp(v, "24bit") == 0);
}

void writerInvalidate(TermWriter& writer) {
    writer.haveLast = false;
    writer.cursorX = -1;
    writer.cursorY = -1;
}

// ---- What a cell shows ----

namespace {

// What a cell puts on the screen. A wide character takes its own cell and the blank after it;
// that blank is covered (span 0) and is never sent on its own.
struct Glyph {
    char bytes[4] = {' ', 0, 0, 0};
    uint8_t len = 1;
    uint8_t span = 1;        // cells the glyph takes: 0 covered, 1, or 2
    bool exactWidth = true;  // printable ASCII: every terminal advances exactly one cell
    bool operator==(const Glyph& o) const {
        return span == o.span && len == o.len && std::memcmp(bytes, o.bytes, len) == 0;
    }
};

}  // namespace

static Glyph makeGlyph(const char* bytes, size_t len, int span, bool exactWidth) {
    Glyph g;
    std::memcpy(g.bytes, bytes, len);
    g.len = static_cast<uint8_t>(len);
    g.span = static_cast<uint8_t>(span);
    g.exactWidth = exactWidth;
    return g;
}

// The marks drawn in place of what must not or cannot be shown as it is.
static Glyph replacementGlyph() {
    return makeGlyph("\xEF\xBF\xBD", 3, 1, false);
}  // U+FFFD
static Glyph zeroWidthGlyph() {
    return makeGlyph("\xE2\x97\x8C", 3, 1, false);
}  // U+25CC
static Glyph crampedWideGlyph() {
    return makeGlyph("\xE2\x96\xAF", 3, 1, false);
}  // U+25AF
static Glyph coveredGlyph() {
    return makeGlyph("", 0, 0, true);
}

// A C0 control or DEL as its Unicode control picture (U+2400 + byte, U+2421).
static Glyph controlPictureGlyph(unsigned char byte) {
    const char pic[3] = {'\xE2', '\x90', static_cast<char>(byte == 0x7F ? 0xA1 : 0x80 + byte)};
    return makeGlyph(pic, 3, 1, false);
}

// The glyph of a cell's character by itself; span 2 marks a wide character, which still needs
// the blank after it.
static Glyph ownGlyph(const Cell& cell) {
    if (cell.len == 0) return Glyph{};
    const auto lead = static_cast<unsigned char>(cell.bytes[0]);
    if (cell.len == 1 && lead >= 0x20 && lead < 0x7F) return makeGlyph(cell.bytes, 1, 1, true);
    if (cell.len == 1 && (lead < 0x20 || lead == 0x7F)) return controlPictureGlyph(lead);
    const int32_t cp = decodeUtf8Char(cell.text());
    const int width = cp < 0 ? -1 : charDisplayWidth(cp);
    if (width < 0) return replacementGlyph();
    if (width == 0) return zeroWidthGlyph();
    return makeGlyph(cell.bytes, cell.len, width > 1 ? 2 : 1, false);
}

// A wide character is drawn only over a plain blank of its own style, so that the glyph hides
// nothing and every later cell stays where the canvas puts it.
static bool isCoverableBlank(const Cell& cell, const Style& wideStyle) {
    return cell.len == 1 && cell.bytes[0] == ' ' && cell.style == wideStyle;
}

static void rowGlyphs(const Canvas& canvas, int y, std::vector<Glyph>& glyphs) {
    glyphs.resize(static_cast<size_t>(canvas.width));
    for (int x = 0; x < canvas.width; ++x) {
        Glyph g = ownGlyph(canvas.at(x, y));
        if (g.span == 2) {
            if (x + 1 < canvas.width &&
                isCoverableBlank(canvas.at(x + 1, y), canvas.at(x, y).style)) {
                glyphs[x] = g;
                glyphs[x + 1] = coveredGlyph();
                ++x;
                continue;
            }
            g = crampedWideGlyph();
        }
        glyphs[x] = g;
    }
}

// ---- Building a frame ----

namespace {

// The glyphs of one row that the frame touches, and which of them the terminal shows already.
struct RowWork {
    std::vector<Glyph> glyphs;
    std::vector<uint8_t> shown;
};

struct FramePos {
    int x, y;
};

// The frame being built and the terminal state its bytes leave behind.
struct Frame {
    const Canvas* next;
    bool trueColour;
    std::string out;
    Style pen;
    int curX, curY;             // -1 when not known
    std::vector<RowWork> rows;  // empty for rows that did not change
};

}  // namespace

static void appendInt(std::string& s, int n) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) s += buf[--len];
}

// CSI with one parameter, left out where it is the default of 1.
static void appendCsi(std::string& s, int n, char final) {
    s += "\x1b[";
    if (n != 1) appendInt(s, n);
    s += final;
}

static void appendCup(std::string& s, int x, int y) {
    s += "\x1b[";
    if (y != 0 || x != 0) appendInt(s, y + 1);
    if (x != 0) {
        s += ';';
        appendInt(s, x + 1);
    }
    s += 'H';
}

// Writing the unchanged cells between the cursor and the target again, when they are plain
// ASCII in the current attributes. False when that is not possible.
static bool appendGapRewrite(const Frame& f, int toX, int y, std::string& s) {
    if (toX - f.curX > kRewriteMaxGap) return false;
    const RowWork& row = f.rows[static_cast<size_t>(y)];
    for (int x = f.curX; x < toX; ++x) {
        const Glyph& g = row.glyphs[x];
        if (!row.shown[x] || !g.exactWidth || g.span != 1 || !(f.next->at(x, y).style == f.pen))
            return false;
        s.append(g.bytes, g.len);
    }
    return true;
}

// The shortest bytes that take the cursor to (x, y) from where the frame left it.
static void cheapestMove(const Frame& f, int x, int y, std::string& best) {
    best.clear();
    if (f.curX == x && f.curY == y) return;
    appendCup(best, x, y);
    std::string cand;
    auto consider = [&](bool valid) {
        if (valid && cand.size() < best.size()) best = cand;
        cand.clear();
    };
    if (f.curY == y) {
        appendCsi(cand, x + 1, 'G');
        consider(true);
        if (f.curX >= 0 && x > f.curX) {
            appendCsi(cand, x - f.curX, 'C');
            consider(true);
            consider(appendGapRewrite(f, x, y, cand));
        } else if (f.curX >= 0) {
            appendCsi(cand, f.curX - x, 'D');
            consider(true);
        }
    } else if (f.curY >= 0) {
        if (x == 0) {
            appendCsi(cand, std::abs(y - f.curY), y > f.curY ? 'E' : 'F');
            consider(true);
        }
        if (f.curX == x) {
            appendCsi(cand, std::abs(y - f.curY), y > f.curY ? 'B' : 'A');
            consider(true);
            appendCsi(cand, y + 1, 'd');
            consider(true);
        }
    }
}

static void appendParam(std::string& params, int n) {
    if (!params.empty()) params += ';';
    appendInt(params, n);
}

// The xterm palette entry nearest to a colour: the 6x6x6 cube or the grey ramp, whichever is
// closer by squared distance. The first sixteen entries are left out because every terminal
// theme redefines them.
static int nearestPaletteIndex(const Rgb& c) {
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    auto sq = [](int a, int b) { return (a - b) * (a - b); };
    auto nearestLevel = [&](int v) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (sq(v, kLevels[i]) < sq(v, kLevels[best])) best = i;
        return best;
    };
    const int r = nearestLevel(c.r), g = nearestLevel(c.g), b = nearestLevel(c.b);
    const int cubeDist = sq(c.r, kLevels[r]) + sq(c.g, kLevels[g]) + sq(c.b, kLevels[b]);
    int grey = 0, greyDist = 1 << 30;
    for (int i = 0; i < 24; ++i) {
        const int v = 8 + 10 * i;
        const int d = sq(c.r, v) + sq(c.g, v) + sq(c.b, v);
        if (d < greyDist) {
            grey = i;
            greyDist = d;
        }
    }
    return greyDist < cubeDist ? 232 + grey : 16 + 36 * r + 6 * g + b;
}

// `base` is 38 for the foreground, 48 for the background.
static void appendColour(std::string& params, int base, const std::optional<Rgb>& colour,
                         bool trueColour) {
    if (!colour) {
        appendParam(params, base + 1);
        return;
    }
    appendParam(params, base);
    if (trueColour) {
        appendParam(params, 2);
        appendParam(params, colour->r);
        appendParam(params, colour->g);
        appendParam(params, colour->b);
    } else {
        appendParam(params, 5);
        appendParam(params, nearestPaletteIndex(*colour));
    }
}

// The shortest SGR that sets the terminal's attributes to `to`: a reset and every attribute
// of `to`, or only the ones that change.
static void cheapestSgr(const Frame& f, const Style& to, std::string& sgr) {
    sgr.clear();
    if (f.pen == to) return;
    std::string fromReset = "0";
    if (to.bold) appendParam(fromReset, 1);
    if (to.italic) appendParam(fromReset, 3);
    if (to.underline) appendParam(fromReset, 4);
    if (to.strike) appendParam(fromReset, 9);
    if (to.fg) appendColour(fromReset, 38, to.fg, f.trueColour);
    if (to.bg) appendColour(fromReset, 48, to.bg, f.trueColour);
    std::string changes;
    const Style& p = f.pen;
    if (p.bold != to.bold) appendParam(changes, to.bold ? 1 : 22);
    if (p.italic != to.italic) appendParam(changes, to.italic ? 3 : 23);
    if (p.underline != to.underline) appendParam(changes, to.underline ? 4 : 24);
    if (p.strike != to.strike) appendParam(changes, to.strike ? 9 : 29);
    if (p.fg != to.fg) appendColour(changes, 38, to.fg, f.trueColour);
    if (p.bg != to.bg) appendColour(changes, 48, to.bg, f.trueColour);
    sgr = "\x1b[";
    sgr += changes.size() < fromReset.size() ? changes : fromReset;
    sgr += 'm';
}

static void writeGlyph(Frame& f, FramePos at, const std::string& move, const std::string& sgr) {
    RowWork& row = f.rows[static_cast<size_t>(at.y)];
    const Glyph& g = row.glyphs[at.x];
    const Cell& cell = f.next->at(at.x, at.y);
    f.out += move;
    f.out += sgr;
    f.pen = cell.style;
    f.out.append(g.bytes, g.len);
    for (int i = 0; i < g.span; ++i) row.shown[at.x + i] = 1;
    const int end = at.x + g.span;
    f.curY = at.y;
    // At the right edge the cursor waits in the last column (or wraps, if the terminal took the
    // glyph for a wide one), and after a glyph of uncertain width its column is a guess.
    if (end >= f.next->width) {
        f.curX = -1;
        if (!g.exactWidth) f.curY = -1;
    } else {
        f.curX = g.exactWidth ? end : -1;
    }
}

// Compares the rows of `old` and the new canvas and lists the glyphs to write, in reading order.
static std::vector<FramePos> changedGlyphs(Frame& f, const Canvas& old) {
    const Canvas& next = *f.next;
    std::vector<FramePos> todo;
    std::vector<Glyph> oldGlyphs;
    f.rows.resize(static_cast<size_t>(next.height));
    for (int y = 0; y < next.height; ++y) {
        const auto rowStart = static_cast<size_t>(y) * next.width;
        if (std::equal(next.cells.begin() + rowStart, next.cells.begin() + rowStart + next.width,
                       old.cells.begin() + rowStart))
            continue;
        RowWork& row = f.rows[static_cast<size_t>(y)];
        rowGlyphs(next, y, row.glyphs);
        rowGlyphs(old, y, oldGlyphs);
        row.shown.assign(static_cast<size_t>(next.width), 1);
        for (int x = 0; x < next.width; ++x) {
            const Glyph& g = row.glyphs[x];
            // A covered blank goes with its wide character: it is covered in both canvases
            // exactly when the character is the same wide glyph in the same style.
            if (g.span == 0) continue;
            if (g == oldGlyphs[x] && next.at(x, y).style == old.at(x, y).style) continue;
            for (int i = x; i < x + g.span; ++i) row.shown[i] = 0;
            todo.push_back({x, y});
        }
    }
    return todo;
}

static void writeInReadingOrder(Frame& f, const std::vector<FramePos>& todo) {
    std::string move, sgr;
    for (FramePos at : todo) {
        cheapestMove(f, at.x, at.y, move);
        cheapestSgr(f, f.next->at(at.x, at.y).style, sgr);
        writeGlyph(f, at, move, sgr);
    }
}

// Few glyphs: each time the one that costs the fewest bytes to reach and set up comes next.
static void writeCheapestFirst(Frame& f, std::vector<FramePos> todo) {
    std::string move, sgr, bestMove, bestSgr;
    while (!todo.empty()) {
        size_t best = 0, bestCost = SIZE_MAX;
        for (size_t i = 0; i < todo.size(); ++i) {
            cheapestMove(f, todo[i].x, todo[i].y, move);
            cheapestSgr(f, f.next->at(todo[i].x, todo[i].y).style, sgr);
            if (move.size() + sgr.size() < bestCost) {
                best = i;
                bestCost = move.size() + sgr.size();
                bestMove = move;
                bestSgr = sgr;
            }
        }
        writeGlyph(f, todo[best], bestMove, bestSgr);
        todo.erase(todo.begin() + static_cast<std::ptrdiff_t>(best));
    }
}

std::string writerFrame(TermWriter& writer, const Canvas& next) {
    const bool full =
        !writer.haveLast || writer.last.width != next.width || writer.last.height != next.height;
    Frame f{&next, writer.trueColour, {}, writer.pen, writer.cursorX, writer.cursorY, {}};
    if (full) {
        // Reset first so the clear leaves default-coloured blanks, which then need no writing.
        f.out = "\x1b[0m\x1b[?25l\x1b[2J";
        f.pen = Style{};
        f.curX = f.curY = -1;
    }
    const Canvas blank(full ? next.width : 0, full ? next.height : 0);
    const std::vector<FramePos> todo = changedGlyphs(f, full ? blank : writer.last);
    if (todo.size() <= kReorderMaxGlyphs)
        writeCheapestFirst(f, todo);
    else
        writeInReadingOrder(f, todo);
    if (f.out.empty()) return {};

    if (full) {
        writer.last = next;
    } else {
        // Only the rows that differed need copying; the others are equal already.
        for (int y = 0; y < next.height; ++y) {
            if (f.rows[static_cast<size_t>(y)].glyphs.empty()) continue;
            const auto rowStart = static_cast<std::ptrdiff_t>(y) * next.width;
            std::copy_n(next.cells.begin() + rowStart, next.width,
                        writer.last.cells.begin() + rowStart);
        }
    }
    writer.haveLast = true;
    writer.pen = f.pen;
    writer.cursorX = f.curX;
    writer.cursorY = f.curY;
    if (!full && f.out.size() < kSyncMinBytes) return std::move(f.out);
    std::string framed;
    framed.reserve(f.out.size() + 16);
    framed += "\x1b[?2026h";
    framed += f.out;
    framed += "\x1b[?2026l";
    return framed;
}
