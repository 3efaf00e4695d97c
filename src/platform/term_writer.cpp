// The terminal writer. It compares the canvas to draw with the one the terminal shows: rows that
// moved up or down together are scrolled inside a scroll region, and then only the cells that
// differ are sent, each with the shortest cursor move and attribute change, into one buffer per
// frame. The canvas holds only printable clusters (see placeRow). Where a terminal may disagree
// about a cluster's width, the writer makes that harmless: it blanks the cells before drawing a
// wide one, positions the cursor explicitly after it, and draws again the cells after it that a
// wider glyph could have covered.
#include "platform/term_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

// Below this size a frame is one small write that a terminal takes in as one read (they read a
// pseudo-terminal in blocks of 4 KB or more), so it cannot tear; the synchronized-output brackets
// would only add their sixteen bytes to every cursor move and scrolled line.
static constexpr size_t kSyncMinBytes = 1024;

// Frames with at most this many glyphs to write are ordered to save attribute changes (a cursor
// move touches two cells of different styles); bigger ones go in reading order.
static constexpr size_t kReorderMaxGlyphs = 32;

// A run of unchanged cells this short is cheaper to write again than to move over.
static constexpr int kRewriteMaxGap = 4;

// Erasing a run of blanks pays from this many on.
static constexpr int kEraseMinBlanks = 8;

// A scroll must save at least this many rows to be worth its escape sequences.
static constexpr int kScrollMinRows = 2;
// Changed rows tried as part of a moved block before giving up on scrolling in a frame.
static constexpr int kScrollTries = 12;

bool terminalHasTrueColour() {
    const char* colorterm = std::getenv("COLORTERM");
    if (colorterm &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
        return true;
    const char* term = std::getenv("TERM");
    const size_t len = term ? std::strlen(term) : 0;
    return len >= 7 && std::strcmp(term + len - 7, "-direct") == 0;
}

bool terminalErasesWithBackground() {
    const char* term = std::getenv("TERM");
    const char* tmux = std::getenv("TMUX");
    return !(term && std::strncmp(term, "screen", 6) == 0 && !(tmux && *tmux));
}

void writerInvalidate(TermWriter& writer) {
    writer.haveLast = false;
    writer.cursorX = -1;
    writer.cursorY = -1;
}

// ---- The 256-colour palette ----

namespace {
struct Lab {
    double l, a, b;
};
}  // namespace

static double linearChannel(uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// sRGB (D65) to CIELAB.
static Lab labOf(const Rgb& c) {
    const double r = linearChannel(c.r), g = linearChannel(c.g), b = linearChannel(c.b);
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    auto f = [](double t) {
        return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
    };
    const double fx = f(x), fy = f(y), fz = f(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

static double degrees(double rad) {
    return rad * 180.0 / std::numbers::pi;
}
static double radians(double deg) {
    return deg * std::numbers::pi / 180.0;
}

// The CIEDE2000 colour difference: CIELAB distance corrected where it least matches the eye,
// dark blues among them.
static double deltaE2000(const Lab& p, const Lab& q) {
    const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
    const double cMean7 = std::pow((c1 + c2) / 2, 7);
    const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
    const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
    auto hue = [](double b, double a) {
        const double h = degrees(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
    double dh = 0;
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dL = q.l - p.l, dC = c2p - c1p;
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2));
    const double lMean = (p.l + q.l) / 2, cMean = (c1p + c2p) / 2;
    double hMean = h1 + h2;
    if (c1p * c2p != 0) {
        hMean =
            std::abs(h1 - h2) > 180 ? (h1 + h2 + (h1 + h2 < 360 ? 360 : -360)) / 2 : (h1 + h2) / 2;
    }
    const double t = 1 - 0.17 * std::cos(radians(hMean - 30)) +
                     0.24 * std::cos(radians(2 * hMean)) + 0.32 * std::cos(radians(3 * hMean + 6)) -
                     0.20 * std::cos(radians(4 * hMean - 63));
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double cMeanP7 = std::pow(cMean, 7);
    const double rc = 2 * std::sqrt(cMeanP7 / (cMeanP7 + std::pow(25.0, 7)));
    const double sl = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
    const double sc = 1 + 0.045 * cMean, sh = 1 + 0.015 * cMean * t;
    const double rt = -std::sin(radians(2 * dTheta)) * rc;
    const double x = dL / sl, y = dC / sc, z = dH / sh;
    return std::sqrt(x * x + y * y + z * z + rt * y * z);
}

static Rgb paletteRgb(int index) {
    static constexpr uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
    if (index >= 232) {
        const auto v = static_cast<uint8_t>(8 + 10 * (index - 232));
        return {v, v, v};
    }
    const int i = index - 16;
    return {kLevels[i / 36], kLevels[i / 6 % 6], kLevels[i % 6]};
}

// Colours with at least this much CIELAB chroma keep a hue: the grey ramp is not offered.
static constexpr double kHuedChroma = 10.0;

int nearestPaletteIndex(const Rgb& c) {
    static const std::array<Lab, 240> palette = [] {
        std::array<Lab, 240> labs;
        for (int i = 0; i < 240; ++i) labs[static_cast<size_t>(i)] = labOf(paletteRgb(16 + i));
        return labs;
    }();
    const Lab want = labOf(c);
    const int last = std::hypot(want.a, want.b) >= kHuedChroma ? 231 : 255;
    int best = 16;
    double bestDist = 1e300;
    for (int i = 16; i <= last; ++i) {
        const double d = deltaE2000(want, palette[static_cast<size_t>(i - 16)]);
        if (d < bestDist) {
            best = i;
            bestDist = d;
        }
    }
    return best;
}

// ---- Small byte strings ----

namespace {

// Escape sequences are built in place; the longest (an SGR from reset with two 24-bit colours
// and four attributes) stays well inside.
struct Bytes {
    char b[64];
    int n = 0;
    void put(char c) { b[n++] = c; }
    void put(const char* s) {
        while (*s) b[n++] = *s++;
    }
    void num(int v) {
        char tmp[12];
        int k = 0;
        do {
            tmp[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        while (k > 0) b[n++] = tmp[--k];
    }
    void param(int v) {
        if (n > 2) put(';');
        num(v);
    }
};

struct Pos {
    int x, y;
};

// The frame being built and the terminal state its bytes leave behind.
struct Frame {
    TermWriter& w;
    const Canvas& next;
    std::string& out;
    StyleId pen;
    int curX, curY;  // -1 when not known
};

}  // namespace

// CSI with one parameter, left out where it is the default of 1.
static void csi(Bytes& s, int n, char final) {
    s.put("\x1b[");
    if (n != 1) s.num(n);
    s.put(final);
}

static void cup(Bytes& s, int x, int y) {
    s.put("\x1b[");
    if (y != 0 || x != 0) s.num(y + 1);
    if (x != 0) {
        s.put(';');
        s.num(x + 1);
    }
    s.put('H');
}

static bool isPending(const Frame& f, int x, int y) {
    return f.w.pending[static_cast<size_t>(y) * f.next.width + x] != 0;
}

// Writing the unchanged cells between the cursor and the target again, when they are exact
// one-cell glyphs in the current attributes. False when that is not possible.
static bool gapRewrite(const Frame& f, int toX, int y, Bytes& s) {
    if (toX - f.curX > kRewriteMaxGap) return false;
    const Cell* row = f.next.row(y);
    for (int x = f.curX; x < toX; ++x) {
        const Cell& c = row[x];
        if (isPending(f, x, y) || !c.exactWidth() || c.width != 1 || c.styleId != f.pen)
            return false;
        for (char ch : c.text()) s.put(ch);
    }
    return true;
}

// The shortest bytes that take the cursor to (x, y) from where the frame left it.
static void cheapestMove(const Frame& f, int x, int y, Bytes& best) {
    best.n = 0;
    if (f.curX == x && f.curY == y) return;
    cup(best, x, y);
    Bytes cand;
    auto consider = [&](bool valid) {
        if (valid && cand.n < best.n) best = cand;
        cand.n = 0;
    };
    if (f.curY == y) {
        csi(cand, x + 1, 'G');
        consider(true);
        if (f.curX >= 0 && x > f.curX) {
            csi(cand, x - f.curX, 'C');
            consider(true);
            consider(gapRewrite(f, x, y, cand));
        } else if (f.curX >= 0) {
            csi(cand, f.curX - x, 'D');
            consider(true);
        }
    } else if (f.curY >= 0) {
        if (x == 0) {
            csi(cand, std::abs(y - f.curY), y > f.curY ? 'E' : 'F');
            consider(true);
        }
        if (f.curX == x) {
            csi(cand, std::abs(y - f.curY), y > f.curY ? 'B' : 'A');
            consider(true);
            csi(cand, y + 1, 'd');
            consider(true);
        }
    }
}

static int paletteFor(std::vector<int16_t>& cache, StyleId id, const Rgb& colour) {
    if (cache.size() <= id) cache.resize(static_cast<size_t>(id) + 1, -1);
    if (cache[id] < 0) cache[id] = static_cast<int16_t>(nearestPaletteIndex(colour));
    return cache[id];
}

// `base` is 38 for the foreground, 48 for the background.
static void colourParams(Frame& f, Bytes& s, int base, StyleId id) {
    const Style& st = styleOf(id);
    const std::optional<Rgb>& colour = base == 38 ? st.fg : st.bg;
    if (!colour) {
        s.param(base + 1);
        return;
    }
    s.param(base);
    if (f.w.trueColour) {
        s.param(2);
        s.param(colour->r);
        s.param(colour->g);
        s.param(colour->b);
    } else {
        s.param(5);
        s.param(paletteFor(base == 38 ? f.w.paletteFg : f.w.paletteBg, id, *colour));
    }
}

// The shortest SGR that sets the terminal's attributes to `to`: a reset and every attribute of
// `to`, or only the ones that change.
static void buildSgr(Frame& f, StyleId toId, Bytes& sgr) {
    const Style& to = styleOf(toId);
    const Style& p = styleOf(f.pen);
    Bytes reset;
    reset.put("\x1b[0");
    if (to.bold) reset.param(1);
    if (to.italic) reset.param(3);
    if (to.underline) reset.param(4);
    if (to.strike) reset.param(9);
    if (to.fg) colourParams(f, reset, 38, toId);
    if (to.bg) colourParams(f, reset, 48, toId);
    Bytes changes;
    changes.put("\x1b[");
    if (p.bold != to.bold) changes.param(to.bold ? 1 : 22);
    if (p.italic != to.italic) changes.param(to.italic ? 3 : 23);
    if (p.underline != to.underline) changes.param(to.underline ? 4 : 24);
    if (p.strike != to.strike) changes.param(to.strike ? 9 : 29);
    if (p.fg != to.fg) colourParams(f, changes, 38, toId);
    if (p.bg != to.bg) colourParams(f, changes, 48, toId);
    sgr = changes.n < reset.n ? changes : reset;
    sgr.put('m');
}

// A screen switches among a few styles, so the sequence for each pair is kept once built.
static void cheapestSgr(Frame& f, StyleId toId, Bytes& sgr) {
    sgr.n = 0;
    if (f.pen == toId) return;
    const uint32_t key = uint32_t{f.pen} << 16 | toId;
    TermWriter::SgrMemo& memo = f.w.sgrMemo[(key * 2654435761u) >> 26];
    if (memo.key == key && memo.trueColour == f.w.trueColour) {
        std::memcpy(sgr.b, memo.bytes.data(), memo.bytes.size());
        sgr.n = static_cast<int>(memo.bytes.size());
        return;
    }
    buildSgr(f, toId, sgr);
    memo.key = key;
    memo.trueColour = f.w.trueColour;
    memo.bytes.assign(sgr.b, static_cast<size_t>(sgr.n));
}

static void emit(Frame& f, const Bytes& b) {
    f.out.append(b.b, static_cast<size_t>(b.n));
}

// Writes the glyph at `at`, after the given move and attribute change.
static void writeGlyph(Frame& f, Pos at, const Bytes& move, const Bytes& sgr) {
    const Cell& cell = f.next.at(at.x, at.y);
    emit(f, move);
    emit(f, sgr);
    f.pen = cell.styleId;
    f.curY = at.y;
    if (!cell.exactWidth() && cell.width == 2) {
        // A terminal that draws it one cell wide must not leave the second cell's old glyph.
        Bytes back;
        back.put("  ");
        csi(back, at.x + 1, 'G');
        emit(f, back);
    }
    f.out += cell.text();
    f.w.pending[static_cast<size_t>(at.y) * f.next.width + at.x] = 0;
    const int end = at.x + cell.width;
    // Past a glyph of uncertain width, or in the last column, the cursor's column is a guess.
    // Its row is not: auto-wrap is off while the program runs.
    f.curX = cell.exactWidth() && end < f.next.width ? end : -1;
}

// ---- Scrolling ----

static bool rowsEqual(const Canvas& a, int ya, const Canvas& b, int yb) {
    return std::memcmp(a.row(ya), b.row(yb), static_cast<size_t>(a.width) * sizeof(Cell)) == 0;
}

// The scroll search compares rows by these: on a screen of many equal rows (an empty page) it
// would otherwise compare whole rows for every shift it tries. Two rows with the same hash are
// taken as equal there; were they not, the scroll would only cost bytes, since the rows it
// moved are compared cell by cell afterwards.
static uint64_t rowHash(const Canvas& c, int y) {
    static_assert(sizeof(Cell) == sizeof(uint64_t));
    const Cell* cells = c.row(y);
    uint64_t h = 0x9E3779B97F4A7C15ULL;
    for (int x = 0; x < c.width; ++x) {
        uint64_t v;
        std::memcpy(&v, &cells[x], sizeof v);
        h = (h ^ v) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    }
    return h;
}

namespace {
// Row hashes of the canvas being drawn (next) and of what the terminal shows (last).
struct RowHashes {
    const std::vector<uint64_t>& next;
    const std::vector<uint64_t>& last;
    bool same(int yNext, int yLast) const {
        return next[static_cast<size_t>(yNext)] == last[static_cast<size_t>(yLast)];
    }
};
}  // namespace

namespace {
// Terminal rows [top, bottom] move up by `shift` rows (down when negative).
struct ScrollPlan {
    int top = 0, bottom = -1, shift = 0;
    int saved = 0;  // rows that need not be drawn again
};
}  // namespace

// Roughly the bytes it takes to turn row yb of `b` into row ya of `a`: the glyphs that differ,
// and the explicit move after each glyph of uncertain width.
static int rewriteCost(const Canvas& a, int ya, const Canvas& b, int yb) {
    const Cell* p = a.row(ya);
    const Cell* q = b.row(yb);
    int cost = 0;
    for (int x = 0; x < a.width; ++x) {
        if (p[x] == q[x]) continue;
        cost += 1 + (p[x].exactWidth() ? 0 : 6);
    }
    return cost;
}

// The changed rows around `y` that show the old rows `shift` further down, as a scroll plan.
// At the end the text moves away from, a row that moved but changed a little (the cursor left
// it) goes along too, when that leaves fewer cells to draw than keeping it in place.
static ScrollPlan planAround(const Canvas& last, const Canvas& next, const RowHashes& hashes,
                             const std::vector<uint8_t>& differs, int y, int shift) {
    const int h = next.height;
    auto inRange = [&](int r) {
        return r >= 0 && r < h && r + shift >= 0 && r + shift < h &&
               differs[static_cast<size_t>(r)];
    };
    auto moved = [&](int r) { return inRange(r) && hashes.same(r, r + shift); };
    auto nearly = [&](int r) {
        if (!inRange(r)) return false;
        const int moved = rewriteCost(next, r, last, r + shift);
        return moved <= next.width / 4 && moved < rewriteCost(next, r, last, r);
    };
    int a = y, b = y;
    while (moved(a - 1)) --a;
    while (moved(b + 1)) ++b;
    if (shift > 0) {
        while (nearly(b + 1)) ++b;
    } else {
        while (nearly(a - 1)) --a;
    }
    ScrollPlan plan;
    plan.shift = shift;
    plan.top = shift > 0 ? a : a + shift;
    plan.bottom = shift > 0 ? b + shift : b;
    // Rows that the scroll brings into place, less the unchanged rows it pushes out of place.
    plan.saved = b - a + 1;
    const int vacatedFrom = shift > 0 ? b + 1 : plan.top;
    const int vacatedTo = shift > 0 ? plan.bottom : a - 1;
    for (int r = vacatedFrom; r <= vacatedTo; ++r) plan.saved -= !differs[static_cast<size_t>(r)];
    return plan;
}

// Looks for a block of rows that moved together by up to half the screen, starting from the
// first rows that differ (a changed status line or a box may come first).
static ScrollPlan findScroll(const Canvas& last, const Canvas& next, const RowHashes& hashes,
                             const std::vector<uint8_t>& differs) {
    ScrollPlan best;
    const int h = next.height, maxShift = h / 2;
    int tried = 0;
    for (int y = 0; y < h && tried < kScrollTries; ++y) {
        if (!differs[static_cast<size_t>(y)]) continue;
        ++tried;
        for (int d = 1; d <= maxShift; ++d) {
            for (int shift : {d, -d}) {
                if (y + shift < 0 || y + shift >= h || !hashes.same(y, y + shift)) continue;
                ScrollPlan plan = planAround(last, next, hashes, differs, y, shift);
                if (plan.saved > best.saved) best = plan;
            }
        }
        if (best.saved >= kScrollMinRows) break;
    }
    return best;
}

// A cell that matches nothing a canvas holds: rows a scroll brings in are drawn in full.
static Cell unknownCell() {
    Cell c;
    c.glyph = 0;
    c.info = 0x80;
    return c;
}

static void applyScroll(Frame& f, const ScrollPlan& plan) {
    Bytes b;
    b.put("\x1b[");  // the scroll region; setting it puts the cursor home
    b.num(plan.top + 1);
    b.put(';');
    b.num(plan.bottom + 1);
    b.put('r');
    emit(f, b);
    b.n = 0;
    if (plan.shift > 0) {
        cup(b, 0, plan.bottom);  // a line feed on the region's last row scrolls it up
        emit(f, b);
        f.out.append(static_cast<size_t>(plan.shift), '\n');
    } else {
        cup(b, 0, plan.top);  // a reverse index on its first row scrolls it down
        emit(f, b);
        for (int i = 0; i < -plan.shift; ++i) f.out += "\x1bM";
    }
    f.out += "\x1b[r";  // the whole screen again, cursor home
    f.curX = f.curY = 0;

    Canvas& last = f.w.last;
    const size_t rowCells = static_cast<size_t>(last.width);
    const int moved = plan.bottom - plan.top + 1 - std::abs(plan.shift);
    const int from = plan.shift > 0 ? plan.top + plan.shift : plan.top;
    const int to = plan.shift > 0 ? plan.top : plan.top - plan.shift;
    std::memmove(last.writeRow(to), last.row(from),
                 static_cast<size_t>(moved) * rowCells * sizeof(Cell));
    const int clearFrom = plan.shift > 0 ? plan.bottom - plan.shift + 1 : plan.top;
    std::fill_n(last.writeRow(clearFrom), static_cast<size_t>(std::abs(plan.shift)) * rowCells,
                unknownCell());
    std::vector<uint64_t>& hashes = f.w.lastHashes;
    std::memmove(&hashes[static_cast<size_t>(to)], &hashes[static_cast<size_t>(from)],
                 static_cast<size_t>(moved) * sizeof(uint64_t));
    std::fill_n(&hashes[static_cast<size_t>(clearFrom)], std::abs(plan.shift),
                rowHash(last, clearFrom));
}

// ---- Characters typed or deleted inside a row ----
// Typing or deleting inside a line of text moves the rest of its row along by a cell or a few,
// and a word carried to the next row moves that row along too. The terminal moves those cells
// itself (insert or delete characters) instead of being sent them again. Only one-cell glyphs
// of exact width are moved: a wide glyph cut in two, or a glyph the terminal may draw wider,
// would leave it to guess. Cells pushed off the row's end (its frame, say) may be anything.

// The largest move tried: a word carried to the next row and the space after it.
static constexpr int kMaxCellShift = 16;
// Bytes the move costs beside the cells written: the cursor move and the sequence.
static constexpr int kCellShiftCost = 8;

static bool plainCell(const Cell& c) {
    return c.width == 1 && c.exactWidth() && c.overflow() == 0;
}

static int cellsDiffering(const Cell* a, const Cell* b, int n) {
    int count = 0;
    for (int i = 0; i < n; ++i) count += !(a[i] == b[i]);
    return count;
}

// Whether n cells from a and from b are the same, as far as both rows go.
static bool cellsAgree(const Cell* a, const Cell* b, int n) {
    for (int i = 0; i < n; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

// Moves the cells of row y from x0 on (the cells before it unchanged), when that saves writing
// them.
static void shiftRowCells(Frame& f, int y, int x0) {
    const int w = f.next.width;
    const Cell* next = f.next.row(y);
    const Cell* old = f.w.last.row(y);
    if (next[x0].width == 0 || old[x0].width == 0) return;
    // A row where a cell or two changed goes on as it was after them; a row of new text (a page
    // further on) is let go after a few cells: no move lines up a run of its cells with the old.
    constexpr int kProbe = 4;
    if (x0 + 2 + kProbe <= w && cellsAgree(next + x0 + 2, old + x0 + 2, kProbe)) return;
    bool lined = false;
    for (int d = 1; d <= kMaxCellShift && x0 + d + kProbe <= w && !lined; ++d)
        lined = cellsAgree(next + x0 + d, old + x0, kProbe) ||
                cellsAgree(next + x0, old + x0 + d, kProbe);
    if (!lined) return;
    // The old cells that may be moved: [x0, firstOdd) for an insert, [lastOdd + 1, w) for a
    // delete.
    int firstOdd = x0, lastOdd = w - 1;
    while (firstOdd < w && plainCell(old[firstOdd])) ++firstOdd;
    while (lastOdd >= x0 && plainCell(old[lastOdd])) --lastOdd;
    const int rest = w - x0;
    int bestShift = 0, bestCost = cellsDiffering(next + x0, old + x0, rest);
    if (bestCost <= 2 * kCellShiftCost) return;
    for (int d = 1; d <= kMaxCellShift && d < rest; ++d) {
        // d cells inserted at x0: old cell x stands at x + d. The first cells written are new.
        if (firstOdd >= w - d && next[x0 + d] == old[x0]) {
            const int cost = d + cellsDiffering(next + x0 + d, old + x0, rest - d) + kCellShiftCost;
            if (cost < bestCost) {
                bestCost = cost;
                bestShift = d;
            }
        }
        // d cells deleted at x0: old cell x + d stands at x, blanks come in at the end.
        if (lastOdd < x0 + d && old[x0].width > 0 && next[x0] == old[x0 + d]) {
            const int cost = cellsDiffering(next + x0, old + x0 + d, rest - d) + d + kCellShiftCost;
            if (cost < bestCost) {
                bestCost = cost;
                bestShift = -d;
            }
        }
    }
    if (bestShift == 0) return;
    Bytes b;
    cheapestMove(f, x0, y, b);
    emit(f, b);
    b.n = 0;
    csi(b, std::abs(bestShift), bestShift > 0 ? '@' : 'P');  // insert, delete characters
    emit(f, b);
    f.curX = x0;
    f.curY = y;
    // The cells that come in are blanks in whatever colour the terminal gives them: drawn anew.
    Cell* row = f.w.last.writeRow(y);
    const int d = std::abs(bestShift);
    if (bestShift > 0) {
        std::memmove(row + x0 + d, row + x0, static_cast<size_t>(rest - d) * sizeof(Cell));
        std::fill_n(row + x0, d, unknownCell());
    } else {
        std::memmove(row + x0, row + x0 + d, static_cast<size_t>(rest - d) * sizeof(Cell));
        std::fill_n(row + w - d, d, unknownCell());
    }
}

// ---- Building a frame ----

// The glyphs of row y that differ from what the terminal shows, in reading order. A wide
// glyph's right half is never written on its own; after a glyph of uncertain width, and where
// one stood before, the cells it might cover are written again.
static void collectRow(Frame& f, int y, bool mayShift, std::vector<Pos>& todo, bool& uncertain) {
    const Cell* next = f.next.row(y);
    const Cell* old = f.w.last.row(y);
    const int w = f.next.width;
    // The cells are plain bytes (see Cell): compared eight bytes at a time up to the first change.
    int x0 = 0;
    while (x0 < w && std::memcmp(next + x0, old + x0, sizeof(Cell)) == 0) ++x0;
    if (mayShift && x0 < w) shiftRowCells(f, y, x0);  // writes `old`
    int forceUntil = -1;
    // From the glyph before the first change: a wide one whose right half changed.
    for (int x = std::max(x0 - 1, 0); x < w; ++x) {
        const Cell& n = next[x];
        if (n.width == 0) continue;
        const bool changed =
            !(n == old[x]) || (n.width == 2 && x + 1 < w && !(next[x + 1] == old[x + 1]));
        if (!changed && x >= forceUntil) continue;
        todo.push_back({x, y});
        f.w.pending[static_cast<size_t>(y) * w + x] = 1;
        // The cells this glyph may cover, and those an old glyph under it may have covered
        // (overwriting part of it makes the terminal blank the rest).
        int reach = x + n.width + n.overflow();
        for (int k = x; k < std::min(x + n.width, w); ++k)
            if (old[k].width > 0) reach = std::max(reach, k + old[k].width + old[k].overflow());
        if (reach > x + n.width || !n.exactWidth()) uncertain = true;
        forceUntil = std::max(forceUntil, reach);
    }
}

static bool isBlank(const Cell& c) {
    return c.width == 1 && (c.info & 7) == 1 && reinterpret_cast<const char*>(&c.glyph)[0] == ' ';
}

// A run of blanks of one style: erasing it (to the end of the line, or that many cells) in the
// style's background is shorter than writing every blank. Returns false where that does not pay
// or the style is not a plain background (an erased cell takes only the colour).
static bool eraseBlankRun(Frame& f, Pos at, const Bytes& move, const Bytes& sgr) {
    const Cell* row = f.next.row(at.y);
    const Cell& blank = row[at.x];
    if (!f.w.eraseWithBackground || !isBlank(blank)) return false;
    const Style& st = blank.style();
    if (st.underline || st.strike) return false;
    const int w = f.next.width;
    int end = at.x;
    while (end < w && row[end] == blank) ++end;
    if (end - at.x < kEraseMinBlanks) return false;
    emit(f, move);
    emit(f, sgr);
    Bytes erase;
    if (end == w)
        erase.put("\x1b[K");  // to the end of the line
    else
        csi(erase, end - at.x, 'X');  // that many cells; the cursor stays
    emit(f, erase);
    f.pen = blank.styleId;
    f.curX = at.x;
    f.curY = at.y;
    std::fill(&f.w.pending[static_cast<size_t>(at.y) * w + at.x],
              &f.w.pending[static_cast<size_t>(at.y) * w + end], 0);
    return true;
}

static void writeInReadingOrder(Frame& f, const std::vector<Pos>& todo) {
    Bytes move, sgr;
    const int w = f.next.width;
    for (Pos at : todo) {
        if (!isPending(f, at.x, at.y)) continue;  // erased with a run of blanks
        // The bulk of a changed row: one ASCII byte where the cursor stands, in the pen's style.
        const Cell& cell = f.next.at(at.x, at.y);
        if (at.x == f.curX && at.y == f.curY && cell.styleId == f.pen && (cell.info & 7) == 1 &&
            cell.exactWidth() && at.x + 1 < w && !(isBlank(cell) && f.w.eraseWithBackground)) {
            f.out += cell.text();
            f.w.pending[static_cast<size_t>(at.y) * w + at.x] = 0;
            ++f.curX;
            continue;
        }
        cheapestMove(f, at.x, at.y, move);
        cheapestSgr(f, f.next.at(at.x, at.y).styleId, sgr);
        if (eraseBlankRun(f, at, move, sgr)) continue;
        writeGlyph(f, at, move, sgr);
    }
}

// Few glyphs: each time the one that costs the fewest bytes to reach and set up comes next.
static void writeCheapestFirst(Frame& f, std::vector<Pos>& todo) {
    Bytes move, sgr, bestMove, bestSgr;
    while (!todo.empty()) {
        size_t best = 0;
        int bestCost = 1 << 30;
        for (size_t i = 0; i < todo.size(); ++i) {
            cheapestMove(f, todo[i].x, todo[i].y, move);
            cheapestSgr(f, f.next.at(todo[i].x, todo[i].y).styleId, sgr);
            if (move.n + sgr.n < bestCost) {
                best = i;
                bestCost = move.n + sgr.n;
                bestMove = move;
                bestSgr = sgr;
            }
        }
        writeGlyph(f, todo[best], bestMove, bestSgr);
        todo.erase(todo.begin() + static_cast<std::ptrdiff_t>(best));
    }
}

const std::string& writerFrame(TermWriter& writer, const Canvas& next) {
    writer.out.clear();
    const bool full =
        !writer.haveLast || writer.last.width != next.width || writer.last.height != next.height;
    Frame f{writer, next, writer.out, writer.pen, writer.cursorX, writer.cursorY};
    const size_t cellCount = next.cells.size();
    if (full) {
        // Reset first so the clear leaves default-coloured blanks, which then need no writing.
        f.out = "\x1b[0m\x1b[?25l\x1b[2J";
        f.pen = 0;
        f.curX = f.curY = -1;
        writer.last = Canvas(next.width, next.height);
        writer.pending.assign(cellCount, 0);
    }
    if (full || writer.lastHashes.size() != static_cast<size_t>(next.height)) {
        writer.lastHashes.resize(static_cast<size_t>(next.height));
        for (int y = 0; y < next.height; ++y)
            writer.lastHashes[static_cast<size_t>(y)] = rowHash(writer.last, y);
    }

    // Rows nobody wrote since this canvas was drawn are the same; the others are compared.
    const bool sameCanvas = !full && next.serial == writer.drawnSerial &&
                            writer.drawnRowWrites.size() == next.rowWrites.size();
    std::vector<uint8_t> differs(static_cast<size_t>(next.height));
    int differing = 0;
    for (int y = 0; y < next.height; ++y) {
        const auto r = static_cast<size_t>(y);
        if (sameCanvas && next.rowWrites[r] == writer.drawnRowWrites[r]) continue;
        differs[r] = !rowsEqual(next, y, writer.last, y);
        differing += differs[r];
    }
    // Rows that differ get hashes of their own; the others have those of the rows they equal.
    std::vector<uint64_t>& nextHashes = writer.nextHashes;
    nextHashes = writer.lastHashes;
    for (int y = 0; y < next.height; ++y)
        if (differs[static_cast<size_t>(y)]) nextHashes[static_cast<size_t>(y)] = rowHash(next, y);
    // Blocks of rows that moved (text above and below a box that stays, say) scroll one by one.
    for (int block = 0; block < 3 && !full && differing > kScrollMinRows; ++block) {
        const ScrollPlan plan =
            findScroll(writer.last, next, RowHashes{nextHashes, writer.lastHashes}, differs);
        if (plan.saved < kScrollMinRows) break;
        applyScroll(f, plan);
        for (int y = plan.top; y <= plan.bottom; ++y) {
            const auto r = static_cast<size_t>(y);
            differing -= differs[r];
            differs[r] = !rowsEqual(next, y, writer.last, y);
            differing += differs[r];
        }
    }

    std::vector<Pos> todo;
    bool uncertain = false;
    for (int y = 0; y < next.height; ++y)
        if (differs[static_cast<size_t>(y)]) collectRow(f, y, !full, todo, uncertain);
    if (todo.size() <= kReorderMaxGlyphs && !uncertain)
        writeCheapestFirst(f, todo);
    else
        writeInReadingOrder(f, todo);

    for (int y = 0; y < next.height; ++y) {
        if (!differs[static_cast<size_t>(y)]) continue;
        std::copy_n(next.row(y), next.width, writer.last.writeRow(y));
        writer.lastHashes[static_cast<size_t>(y)] = nextHashes[static_cast<size_t>(y)];
    }
    writer.haveLast = true;
    writer.drawnSerial = next.serial;
    writer.drawnRowWrites = next.rowWrites;
    writer.pen = f.pen;
    writer.cursorX = f.curX;
    writer.cursorY = f.curY;
    if (f.out.empty() || (!full && f.out.size() < kSyncMinBytes)) return writer.out;
    f.out.insert(0, "\x1b[?2026h");
    f.out += "\x1b[?2026l";
    return writer.out;
}
