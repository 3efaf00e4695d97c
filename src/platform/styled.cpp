// Styled rows, the interned styles and clusters canvas cells refer to, and placing rows on a
// canvas cluster by cluster.
#include "platform/styled.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Rgb> parseHexColour(std::string_view hex) {
    if (hex.size() != 7 || hex[0] != '#') return std::nullopt;
    uint8_t v[3];
    for (int i = 0; i < 3; ++i) {
        int hi = hexDigit(hex[1 + 2 * i]), lo = hexDigit(hex[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        v[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return Rgb{v[0], v[1], v[2]};
}

Style makeStyle(std::string_view fgHex, std::string_view bgHex, bool bold) {
    Style st;
    st.fg = parseHexColour(fgHex);
    st.bg = parseHexColour(bgHex);
    st.bold = bold;
    return st;
}

// ---- Interned styles ----

// A style as one number: 25 bits per colour (a presence bit and 24 bits), 4 attribute bits.
static uint64_t styleKey(const Style& st) {
    auto colour = [](const std::optional<Rgb>& c) -> uint64_t {
        return c ? (1u << 24) | (uint64_t{c->r} << 16) | (uint64_t{c->g} << 8) | c->b : 0;
    };
    return colour(st.fg) | colour(st.bg) << 25 | uint64_t{st.bold} << 50 |
           uint64_t{st.italic} << 51 | uint64_t{st.underline} << 52 | uint64_t{st.strike} << 53;
}

namespace {
struct StyleTable {
    std::vector<Style> styles{Style{}};
    std::unordered_map<uint64_t, StyleId> ids{{0, 0}};
};
}  // namespace

static StyleTable& styleTable() {
    static StyleTable table;
    return table;
}

StyleId internStyle(const Style& style) {
    // Runs of one row mostly share a style or two.
    static uint64_t lastKey = 0;
    static StyleId lastId = 0;
    const uint64_t key = styleKey(style);
    if (key == lastKey) return lastId;
    StyleTable& t = styleTable();
    auto it = t.ids.find(key);
    if (it == t.ids.end()) {
        // A program has a few dozen styles; past the id space every new one draws as default.
        if (t.styles.size() > UINT16_MAX) return 0;
        it = t.ids.emplace(key, static_cast<StyleId>(t.styles.size())).first;
        t.styles.push_back(style);
    }
    lastKey = key;
    lastId = it->second;
    return lastId;
}

const Style& styleOf(StyleId id) {
    const StyleTable& t = styleTable();
    return id < t.styles.size() ? t.styles[id] : t.styles[0];
}

// ---- Rows ----

void StyledRow::add(std::string text, const Style& style) {
    if (text.empty()) return;
    if (!runs.empty() && runs.back().style == style) {
        runs.back().text += text;
        return;
    }
    runs.push_back(Run{std::move(text), style, -1});
}

void StyledRow::addAt(int column, std::string text, const Style& style) {
    runs.push_back(Run{std::move(text), style, std::max(column, 0)});
}

void StyledRow::append(const StyledRow& other) {
    for (const Run& r : other.runs) add(r.text, r.style);
}

void StyledRow::appendAt(int column, const StyledRow& other) {
    column = std::max(column, 0);
    if (other.runs.empty()) {
        runs.push_back(Run{"", runs.empty() ? Style{} : runs.back().style, column});
        return;
    }
    runs.push_back(other.runs[0]);
    runs.back().column = column;
    for (size_t i = 1; i < other.runs.size(); ++i) {
        const Run& r = other.runs[i];
        if (r.column >= 0)
            runs.push_back(Run{r.text, r.style, column + r.column});
        else
            add(r.text, r.style);
    }
}

std::string StyledRow::plainText() const {
    std::string s;
    for (const Run& r : runs) s += r.text;
    return s;
}

int StyledRow::cellCount() const {
    int n = 0;
    for (const Run& r : runs) forEachCell(r.text, [&](std::string_view) { ++n; });
    return n;
}

// ---- Cells and their clusters ----

// Clusters longer than a cell holds inline are kept here once each, for the life of the program;
// a deque, so the text of an entry never moves.
namespace {
struct ClusterTable {
    std::deque<std::string> texts;
    std::unordered_map<std::string_view, uint32_t> ids;
};
}  // namespace

static ClusterTable& clusterTable() {
    static ClusterTable table;
    return table;
}

// Enough for the longest emoji sequences; marks piled on past it are dropped, as terminals do.
static constexpr size_t kMaxClusterBytes = 40;
// Past this many distinct long clusters new ones show as the replacement character.
static constexpr size_t kMaxLongClusters = size_t{1} << 20;

static constexpr uint8_t kExactBit = 8;

std::string_view Cell::text() const {
    const auto* bytes = reinterpret_cast<const char*>(&glyph);
    const size_t inlineLen = info & 7;
    if (inlineLen > 0) return {bytes, inlineLen};
    if (width == 0) return {};
    return clusterTable().texts[glyph >> 8];
}

static Cell inlineCell(std::string_view bytes, StyleId style, int width, bool exact, int overflow) {
    Cell c;
    c.glyph = 0;
    std::memcpy(&c.glyph, bytes.data(), bytes.size());
    c.styleId = style;
    c.width = static_cast<uint8_t>(width);
    c.info = static_cast<uint8_t>(bytes.size() | (exact ? kExactBit : 0) | overflow << 4);
    return c;
}

static Cell asciiCell(char c, StyleId style) {
    Cell cell;
    cell.glyph = static_cast<unsigned char>(c);
    cell.styleId = style;
    return cell;
}

static Cell coveredCell(StyleId style) {
    Cell c;
    c.glyph = 0;
    c.styleId = style;
    c.width = 0;
    c.info = 0;
    return c;
}

// The stand-ins: U+FFFD for what is not a character, a control picture for C0 and DEL, a
// dotted circle for a mark or zero-width character with nothing to join.
static Cell standInCell(std::string_view cluster, StyleId style) {
    const auto lead = static_cast<unsigned char>(cluster[0]);
    if (cluster.size() == 1 && (lead < 0x20 || lead == 0x7F)) {
        const char pic[3] = {'\xE2', '\x90', static_cast<char>(lead == 0x7F ? 0xA1 : 0x80 + lead)};
        return inlineCell({pic, 3}, style, 1, false, 1);
    }
    size_t len = std::min(static_cast<size_t>(utf8SeqLen(lead)), cluster.size());
    const int32_t cp = decodeUtf8Char(cluster.substr(0, len));
    if (cp >= 0 && charDisplayWidth(cp) == 0) return inlineCell("\xE2\x97\x8C", style, 1, false, 1);
    return inlineCell("\xEF\xBF\xBD", style, 1, false, 1);
}

static Cell clusterCell(std::string_view cluster, StyleId style) {
    if (cluster.size() == 1) {
        const auto b = static_cast<unsigned char>(cluster[0]);
        if (b >= 0x20 && b < 0x7F) return inlineCell(cluster, style, 1, true, 0);
    }
    const ClusterShape shape = clusterShape(cluster);
    if (shape.width < 1) return standInCell(cluster, style);
    if (cluster.size() > kMaxClusterBytes) {
        size_t cut = kMaxClusterBytes;
        while (cut > 0 && (static_cast<unsigned char>(cluster[cut]) & 0xC0) == 0x80) --cut;
        cluster = cluster.substr(0, cut);
    }
    if (cluster.size() <= 4)
        return inlineCell(cluster, style, shape.width, shape.exact, shape.overflow);
    ClusterTable& t = clusterTable();
    auto it = t.ids.find(cluster);
    if (it == t.ids.end()) {
        if (t.texts.size() >= kMaxLongClusters)
            return inlineCell("\xEF\xBF\xBD", style, 1, false, 1);
        t.texts.emplace_back(cluster);
        it = t.ids.emplace(t.texts.back(), static_cast<uint32_t>(t.texts.size() - 1)).first;
    }
    Cell c = inlineCell("", style, shape.width, shape.exact, shape.overflow);
    c.glyph = 0xFF | it->second << 8;
    c.info = static_cast<uint8_t>(c.info & ~7);
    return c;
}

static uint64_t newCanvasSerial() {
    static uint64_t last = 0;
    return ++last;
}

Canvas::Canvas() : serial(newCanvasSerial()) {}

Canvas::Canvas(int w, int h)
    : width(std::max(w, 0)),
      height(std::max(h, 0)),
      cells(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0))),
      serial(newCanvasSerial()),
      rowWrites(static_cast<size_t>(std::max(h, 0))) {}

Canvas::Canvas(const Canvas& other)
    : width(other.width),
      height(other.height),
      cells(other.cells),
      serial(newCanvasSerial()),
      rowWrites(other.rowWrites) {}

Canvas& Canvas::operator=(const Canvas& other) {
    if (this == &other) return *this;
    width = other.width;
    height = other.height;
    cells = other.cells;
    rowWrites = other.rowWrites;
    serial = newCanvasSerial();
    return *this;
}

Canvas::Canvas(Canvas&& other) noexcept
    : width(other.width),
      height(other.height),
      cells(std::move(other.cells)),
      serial(other.serial),
      rowWrites(std::move(other.rowWrites)) {
    other.width = other.height = 0;
    other.cells.clear();
    other.rowWrites.clear();
    other.serial = newCanvasSerial();
}

Canvas& Canvas::operator=(Canvas&& other) noexcept {
    if (this == &other) return *this;
    width = other.width;
    height = other.height;
    cells = std::move(other.cells);
    rowWrites = std::move(other.rowWrites);
    serial = other.serial;
    other.width = other.height = 0;
    other.cells.clear();
    other.rowWrites.clear();
    other.serial = newCanvasSerial();
    return *this;
}

std::string Canvas::rowText(int y) const {
    std::string s;
    if (y < 0 || y >= height) return s;
    for (int x = 0; x < width; ++x) s += at(x, y).text();
    return s;
}

// ---- Placing ----

namespace {

// A row being placed: where the next cluster goes, and the last one placed, which a mark at
// the start of the next run may still join.
struct Placer {
    Placer(Canvas& c, int row, int from, int to)
        : canvas(c), y(row), startX(from), endX(to), x(from) {}
    Canvas& canvas;
    int y;
    int startX;
    int endX;
    int x;
    StyleId style = 0;
    int lastX = -1;  // cell of the last cluster placed, -1 for none
    char last[kMaxClusterBytes];
    size_t lastLen = 0;
    bool full = false;  // reached endX: the rest is cut until a run with a column

    Cell* row() { return canvas.cells.data() + static_cast<size_t>(y) * canvas.width; }
    void markWritten() { ++canvas.rowWrites[static_cast<size_t>(y)]; }
};

}  // namespace

// Placing over part of a wide cluster must not leave half of it: before writing from x, the
// cluster whose right half x holds becomes a blank; after writing up to x, a right half left at
// x without its cluster becomes a blank.
static void cutWideBefore(Canvas& canvas, int y, int x) {
    if (x > 0 && x < canvas.width && canvas.at(x, y).width == 0)
        canvas.at(x - 1, y) = inlineCell(" ", canvas.at(x - 1, y).styleId, 1, true, 0);
}

static void cutWideAfter(Canvas& canvas, int y, int x) {
    if (x < 0 || x >= canvas.width || canvas.at(x, y).width != 0) return;
    if (x == 0 || canvas.at(x - 1, y).width != 2)
        canvas.at(x, y) = inlineCell(" ", canvas.at(x, y).styleId, 1, true, 0);
}

static void putCell(Placer& p, std::string_view cluster) {
    const Cell cell = clusterCell(cluster, p.style);
    if (p.x + cell.width > p.endX) {
        // No room for a wide cluster before the edge: a blank keeps the cells after it in place.
        if (p.x < p.endX) p.row()[p.x++] = inlineCell(" ", p.style, 1, true, 0);
        p.full = true;
        return;
    }
    p.row()[p.x] = cell;
    if (cell.width == 2) p.row()[p.x + 1] = coveredCell(p.style);
    p.lastX = p.x;
    p.lastLen = std::min(cluster.size(), kMaxClusterBytes);
    std::memcpy(p.last, cluster.data(), p.lastLen);
    p.x += cell.width;
    if (p.x >= p.endX) p.full = true;
}

static void placeClusters(Placer& p, std::string_view text) {
    size_t pos = 0;
    Cell* row = p.row();
    while (pos < text.size() && !p.full) {
        const auto b = static_cast<unsigned char>(text[pos]);
        // Plain ASCII before ASCII: one exact cell, the bulk of every screen.
        if (b >= 0x20 && b < 0x7F &&
            (pos + 1 == text.size() || static_cast<unsigned char>(text[pos + 1]) < 0x80)) {
            row[p.x] = asciiCell(text[pos], p.style);
            p.last[0] = text[pos];
            p.lastLen = 1;
            p.lastX = p.x++;
            if (p.x >= p.endX) p.full = true;
            ++pos;
            continue;
        }
        const size_t end = clusterEnd(text, pos);
        putCell(p, text.substr(pos, end - pos));
        pos = end;
    }
}

// Characters at the start of a run that join the last cluster placed: the cluster is placed
// again with them. Returns the bytes of the run taken.
static size_t joinLastCluster(Placer& p, std::string_view text) {
    if (p.lastX < 0 || text.empty() || static_cast<unsigned char>(text[0]) < 0x80) return 0;
    char joined[2 * kMaxClusterBytes];
    const size_t take = std::min(text.size(), kMaxClusterBytes);
    std::memcpy(joined, p.last, p.lastLen);
    std::memcpy(joined + p.lastLen, text.data(), take);
    const std::string_view both(joined, p.lastLen + take);
    const size_t end = clusterEnd(both, 0);
    const size_t lastLen = p.lastLen;
    if (end <= lastLen) return 0;
    const StyleId runStyle = p.style;
    p.style = p.canvas.at(p.lastX, p.y).styleId;
    p.x = p.lastX;
    p.full = false;
    putCell(p, both.substr(0, end));
    p.style = runStyle;
    // Marks beyond the joined bytes of a very long cluster are dropped with it.
    size_t used = end - lastLen;
    if (used == take) used = clusterEnd(text, 0);
    return used;
}

static void fillTo(Placer& p, int toX) {
    toX = std::min(toX, p.endX);
    const Cell blank = asciiCell(' ', p.style);
    for (; p.x < toX; ++p.x) p.row()[p.x] = blank;
}

// Starts the run at `column` of the row: what was placed past it is cut, a gap before it filled.
static void moveToColumn(Placer& p, int column) {
    const int target = std::min(p.startX + column, p.endX);
    if (p.x > target) {
        if (target > p.startX && target < p.canvas.width && p.row()[target].width == 0)
            p.row()[target - 1] = inlineCell(" ", p.row()[target - 1].styleId, 1, true, 0);
        p.x = target;
    }
    fillTo(p, target);
    p.full = p.x >= p.endX;
    p.lastX = -1;
}

static void placeRowCells(Canvas& canvas, int x, int y, int endX, const StyledRow& row, bool fill) {
    if (y < 0 || y >= canvas.height) return;
    endX = std::min(endX, canvas.width);
    if (x < 0 || x >= endX) return;
    Placer p(canvas, y, x, endX);
    p.markWritten();
    cutWideBefore(canvas, y, x);
    for (const Run& run : row.runs) {
        // A gap before a run's column takes the style of what comes before it.
        if (run.column >= 0) moveToColumn(p, run.column);
        p.style = internStyle(run.style);
        size_t from = 0;
        if (run.column < 0 && !p.full) from = joinLastCluster(p, run.text);
        placeClusters(p, std::string_view(run.text).substr(from));
    }
    if (fill) fillTo(p, endX);
    cutWideAfter(canvas, y, p.x);
}

int placeText(Canvas& canvas, int x, int y, int endX, std::string_view text, const Style& style) {
    if (y < 0 || y >= canvas.height) return x;
    endX = std::min(endX, canvas.width);
    if (x < 0 || x >= endX) return x;
    Placer p(canvas, y, x, endX);
    p.markWritten();
    p.style = internStyle(style);
    cutWideBefore(canvas, y, x);
    placeClusters(p, text);
    cutWideAfter(canvas, y, p.x);
    return p.x;
}

void placeRow(Canvas& canvas, int x, int y, int endX, const StyledRow& row) {
    placeRowCells(canvas, x, y, endX, row, true);
}

Screen plainRows(std::string_view text) {
    Screen rows;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        StyledRow row;
        row.add(std::string(text.substr(start, nl == std::string_view::npos ? nl : nl - start)),
                Style{});
        rows.push_back(std::move(row));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return rows;
}

Canvas composeLayers(int width, int height, std::vector<Layer> layers) {
    Canvas canvas(width, height);
    std::stable_sort(layers.begin(), layers.end(),
                     [](const Layer& a, const Layer& b) { return a.depth < b.depth; });
    for (const Layer& layer : layers) {
        for (size_t r = 0; r < layer.rows.size(); ++r)
            placeRowCells(canvas, layer.x, layer.y + static_cast<int>(r), width, layer.rows[r],
                          false);
    }
    return canvas;
}
