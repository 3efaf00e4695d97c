// Cost of one frame: render the editor screen, compose it into the frame and diff it against
// the previous frame, on a screen full of styled text.
#include <benchmark/benchmark.h>

#include "document/buffer.h"
#include "platform/term_writer.h"
#include "screen/editor_screen.h"
#include "shell/shell.h"

static void setUpDocument() {
    resetShell();
    std::string doc;
    for (int i = 0; i < 1000; ++i)
        doc += "Line " + std::to_string(i) +
               " of a document with \x02bold\x02 and \x19italic\x19 words in running text that "
               "is long enough to fill a wide screen from margin to margin.\n";
    setDoc(doc);
    gRow = 10;
    gCol = 5;
}

// Each iteration alternates the cursor between columns 5 and 6, so every timed frame is diffed
// against a frame that differs only slightly.
static void BM_FrameRenderComposeDiff(benchmark::State& state) {
    setUpDocument();
    gModel.Width = state.range(0);
    gModel.Height = state.range(1);
    formSize(gModel);
    TermWriter writer;
    // Draws a first frame before timing, so the loop measures diffs rather than a first full draw.
    writerFrame(writer, View(gModel));
    size_t bytes = 0;
    i64 k = 0;
    for (auto _ : state) {
        gCol = 5 + (k++ % 2);  // one cursor step per frame
        Canvas c = View(gModel);
        bytes = writerFrame(writer, c).size();
        benchmark::DoNotOptimize(bytes);
    }
    // Only the last frame's size is kept: 80 by 24 reports the final iteration's output, not an
    // average.
    state.counters["bytes_per_frame"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FrameRenderComposeDiff)->Args({80, 24})->Args({200, 60});

static void BM_RenderOnly(benchmark::State& state) {
    setUpDocument();
    for (auto _ : state) {
        // Renders two cells narrower and shorter than the arguments, e.g. 78 by 22 for {80, 24},
        // with no frame or diff.
        Screen s = qy_Render(state.range(0) - 2, state.range(1) - 2);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_RenderOnly)->Args({80, 24})->Args({200, 60});

static void BM_FullRedrawBytes(benchmark::State& state) {
    setUpDocument();
    gModel.Width = state.range(0);
    gModel.Height = state.range(1);
    formSize(gModel);
    // The canvas is built once, so only the writer's cost is timed.
    const Canvas c = View(gModel);
    size_t bytes = 0;
    for (auto _ : state) {
        // A fresh writer has no previous frame, so each iteration writes the whole screen.
        TermWriter writer;
        bytes = writerFrame(writer, c).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullRedrawBytes)->Args({80, 24})->Args({200, 60});
