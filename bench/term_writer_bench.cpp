// Bytes and time of the terminal writer on an editor-like screen: a menu bar, a status row, a
// ruler, text rows, a message row and a cursor cell, each in its own colours. The "bytes"
// counter is the average output per frame; compare the small frames with the full redraw.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/term_writer.h"

namespace {

const Style kBar = makeStyle("#cfe0ff", "#21305c");
const Style kStatus = makeStyle("#ffffff", "#3b6fe0", true);
const Style kRuler = makeStyle("#a9c4ff", "#16306a");
const Style kText = makeStyle("#dbe6ff", "#0f2350");
const Style kCursor = makeStyle("#0f2350", "#8ad0ff", true);
const Style kMessage = makeStyle("#a9c0ee", "#0a1838");

Canvas editorScreen(int w, int h, int cursorX, int cursorY) {
    static const std::string kProse =
        "It was a bright cold day in April, and the clocks were striking thirteen. ";
    Canvas c(w, h);
    for (int y = 0; y < h; ++y) {
        const Style& st = y == 0       ? kBar
                          : y == 1     ? kStatus
                          : y == 2     ? kRuler
                          : y == h - 1 ? kMessage
                                       : kText;
        for (int x = 0; x < w; ++x) {
            char ch = ' ';
            if (y == 2) ch = x % 10 == 0 ? '!' : '-';
            if (y > 2 && y < h - 1 && x < w - 10) ch = kProse[(x + 7 * y) % kProse.size()];
            if (y < 2 && x < 40) ch = "File  Edit  View  Insert  Style  Layout "[x];
            placeText(c, x, y, w, std::string(1, ch), st);
        }
    }
    placeText(c, cursorX, cursorY, w, c.at(cursorX, cursorY).text(), kCursor);
    return c;
}

void setBytes(benchmark::State& state, size_t total, size_t frames) {
    state.counters["bytes"] = static_cast<double>(total) / static_cast<double>(frames);
}

void BM_FullFrame(benchmark::State& state) {
    const Canvas screen = editorScreen(state.range(0), state.range(1), 10, 5);
    TermWriter writer;
    size_t total = 0, frames = 0;
    for (auto _ : state) {
        writerInvalidate(writer);
        const std::string out = writerFrame(writer, screen);
        benchmark::DoNotOptimize(out.data());
        total += out.size();
        ++frames;
    }
    setBytes(state, total, frames);
}

// One cell changes per frame, each time somewhere else: mostly text, now and then the status
// row, so the cursor is never where the cell is and the attributes often differ.
void BM_OneCellFrame(benchmark::State& state) {
    const int w = state.range(0), h = state.range(1);
    Canvas screen = editorScreen(w, h, 10, 5);
    TermWriter writer;
    writerFrame(writer, screen);
    size_t total = 0, frames = 0, largest = 0;
    unsigned seed = 12345;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>(seed >> 8) % w;
        const int y = frames % 8 == 0 ? 1 : 3 + static_cast<int>(seed >> 20) % (h - 4);
        const Cell& cell = screen.at(x, y);
        placeText(screen, x, y, w, cell.text() == "#" ? "=" : "#", cell.style());
        const std::string out = writerFrame(writer, screen);
        benchmark::DoNotOptimize(out.data());
        total += out.size();
        largest = std::max(largest, out.size());
        ++frames;
    }
    setBytes(state, total, frames);
    state.counters["maxBytes"] = static_cast<double>(largest);
}

// The cursor walking along a text row one cell per frame: the cell it leaves and the cell it
// enters change style.
void BM_CursorMoveFrame(benchmark::State& state) {
    const int w = state.range(0), h = state.range(1);
    std::vector<Canvas> screens;
    for (int x = 4; x < 44; ++x) screens.push_back(editorScreen(w, h, x, 12));
    TermWriter writer;
    writerFrame(writer, screens[0]);
    size_t total = 0, frames = 0, largest = 0;
    for (auto _ : state) {
        const std::string out = writerFrame(writer, screens[++frames % screens.size()]);
        benchmark::DoNotOptimize(out.data());
        total += out.size();
        // The jump back to the start is two cells far apart; the first move after the full
        // redraw starts from the attributes of the screen's last row.
        if (frames % screens.size() != 0 && frames > 1) largest = std::max(largest, out.size());
    }
    setBytes(state, total, frames);
    state.counters["maxBytes"] = static_cast<double>(largest);
}

// A box (a menu, a dialog) opens and closes over an empty page: the rows it covered come back
// equal to every other row of the page, which the scroll search must not compare cell by cell
// for every shift it tries.
void BM_BoxOverEmptyPage(benchmark::State& state) {
    const int w = state.range(0), h = state.range(1);
    Canvas empty(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) placeText(empty, x, y, w, y == 1 ? "=" : " ", kText);
    Canvas boxed = empty;
    for (int y = h / 3; y < h / 3 + 8; ++y)
        for (int x = w / 4; x < w / 4 + 30; ++x) placeText(boxed, x, y, w, "#", kStatus);
    TermWriter writer;
    writerFrame(writer, empty);
    size_t total = 0, frames = 0;
    for (auto _ : state) {
        const std::string& out = writerFrame(writer, frames % 2 == 0 ? boxed : empty);
        benchmark::DoNotOptimize(out.data());
        total += out.size();
        ++frames;
    }
    setBytes(state, total, frames);
}

}  // namespace

BENCHMARK(BM_BoxOverEmptyPage)->Args({120, 40})->Args({200, 60});
BENCHMARK(BM_FullFrame)->Args({80, 24})->Args({200, 60});
BENCHMARK(BM_OneCellFrame)->Args({80, 24})->Args({200, 60});
BENCHMARK(BM_CursorMoveFrame)->Args({80, 24})->Args({200, 60});
