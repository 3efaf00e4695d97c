// Exporting a big document: the paragraph model and each writer, bytes in memory (no disk).
// A 100k-line document must export to every format in under two seconds.
#include <benchmark/benchmark.h>

#include <string>

#include "document/buffer.h"
#include "export/export_file.h"
#include "state/globals.h"

// Paragraphs of five lines with bold and italic words, a footnote after every tenth paragraph,
// a page break every fiftieth, and a header and footer.
static void makeExportDocument(i64 lines) {
    resetGlobals();
    std::string doc = ".he Quarterly report\n.fo Page #\n";
    doc.reserve(static_cast<size_t>(lines) * 64);
    for (i64 i = 0; i < lines; ++i) {
        if (i % 6 == 5) {
            doc += i % 300 == 299 ? ".pa\n"
                   : i % 60 == 59 ? ".fn A note on this paragraph.\n"
                                  : "\n";
            continue;
        }
        doc += "Line " + std::to_string(i) + " of a \x02long\x02 document & its \x19<words>\x19.\n";
    }
    setDoc(doc);
}

static void BM_Export(benchmark::State& state, ExportFormat format) {
    makeExportDocument(state.range(0));
    for (auto _ : state) {
        std::string bytes;
        i64 dropped = 0;
        benchmark::DoNotOptimize(exportBytes(format, bytes, dropped));
        state.counters["bytes"] = static_cast<double>(bytes.size());
    }
}
BENCHMARK_CAPTURE(BM_Export, odt, ExportFormat::Odt)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, docx, ExportFormat::Docx)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, html, ExportFormat::Html)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, markdown, ExportFormat::Markdown)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
