// Page layout on big documents: the cost of a key while dot commands are applied on every frame
// (headers, footers and a page break every 50 lines), and the first frame of the print preview.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "document/buffer.h"
#include "document/undo.h"
#include "input/keys.h"
#include "platform/term_writer.h"
#include "screen/preview.h"
#include "shell/shell.h"

static void makeDotDocument(i64 lines) {
    resetShell();
    std::string doc = ".he Quarterly report, page #\n.fo Confidential - #\n.rm 60\n";
    doc.reserve(static_cast<size_t>(lines) * 48);
    for (i64 i = 0; i < lines; ++i) {
        doc += i % 50 == 49 ? ".pa\n" : "Line " + std::to_string(i) + " of a long document.\n";
    }
    setDoc(doc);
    gRow = lines / 2 + 1;  // not a dot line
    gCol = 5;
    gModel.Width = 120;
    gModel.Height = 40;
    formSize(gModel);
    syncUndoBaseline();
}

static void BM_DotDocTypeMidDocument(benchmark::State& state) {
    makeDotDocument(state.range(0));
    TermWriter writer;
    writerFrame(writer, View(gModel));
    for (auto _ : state) keyAndFrame(writer, "x");
}
static void BM_DotDocEnter(benchmark::State& state) {
    makeDotDocument(state.range(0));
    TermWriter writer;
    writerFrame(writer, View(gModel));
    for (auto _ : state) {
        gCol = 5;
        keyAndFrame(writer, "enter");
    }
}
// Typing inside the header line itself: every key changes a dot line.
static void BM_DotDocTypeInHeader(benchmark::State& state) {
    makeDotDocument(state.range(0));
    gRow = 0;
    gCol = 4;
    TermWriter writer;
    writerFrame(writer, View(gModel));
    for (auto _ : state) keyAndFrame(writer, "x");
}
BENCHMARK(BM_DotDocTypeMidDocument)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DotDocEnter)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DotDocTypeInHeader)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Opening the preview: the whole document paginated and the first screen drawn.
static void BM_PreviewOpen(benchmark::State& state) {
    makeDotDocument(state.range(0));
    TermWriter writer;
    for (auto _ : state) {
        openPreview();
        Canvas c = View(gModel);
        benchmark::DoNotOptimize(writerFrame(writer, c));
    }
}
BENCHMARK(BM_PreviewOpen)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
