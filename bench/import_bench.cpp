// Importing a big DOCX beside pandoc reading the same file as plain text, and the memory the
// import takes at its peak against the size of the document's XML. The bars: within 2x of
// pandoc ("vs_pandoc_cpu" below 2; the processor time of each, as the machine may be shared) and
// a peak under 3x the XML ("peak_per_xml" below 3).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "document/buffer.h"
#include "export/export_file.h"
#include "files/office_import.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/zip.h"
#include "state/globals.h"

// A document of 100k paragraphs of two lines with bold and italic words and a page break every
// thousandth, written by the DOCX export so that pandoc reads a complete package.
struct BigDocx {
    std::string archive;
    size_t xmlSize = 0;
    std::string path;
};

static BigDocx makeBigDocx() {
    BigDocx d;
    resetGlobals();
    std::string doc;
    doc.reserve(100000 * 140);
    for (int i = 0; i < 100000; ++i) {
        if (i % 1000 == 999) doc += ".pa\n";
        doc += "Paragraph " + std::to_string(i) +
               " of a long document, with \x02"
               "bold\x02 and \x19italic\x19 words\nthat run on "
               "to a second line.\n\n";
    }
    setDoc(doc);
    i64 dropped = 0;
    (void)exportBytes(ExportFormat::Docx, d.archive, dropped);
    setDoc("");
    ZipReader zip;
    std::string xml;
    if (zip.open(d.archive) && zip.read("word/document.xml", 1ull << 30, xml))
        d.xmlSize = xml.size();
    d.path = "/tmp/qy-import-bench-" + std::to_string(getpid()) + ".docx";
    (void)replaceFile(d.path, d.archive);
    return d;
}

static long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

static double cpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

static double childCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

static void BM_ImportDocx(benchmark::State& state) {
    static const BigDocx doc = makeBigDocx();
    // The peak first, before any import has left memory behind in the heap for the next to use:
    // the high-water mark is reset, so what it reaches is what the import adds.
    malloc_trim(0);
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    const long before = statusKb("VmRSS:");
    double ourCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    {
        OfficeImport got = docxToLines(doc.archive);
        benchmark::DoNotOptimize(got.lines.lines.data());
    }
    ourCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - ourCpu;
    const long peak = statusKb("VmHWM:");

    for (auto _ : state) {
        OfficeImport got = docxToLines(doc.archive);
        benchmark::DoNotOptimize(got.lines.lines.data());
    }

    const double childCpu = childCpuSeconds();
    const ProcessResult pandoc = runCapture({"pandoc", "-f", "docx", "-t", "plain", doc.path},
                                            std::chrono::minutes(30), size_t{1} << 30);
    std::remove(doc.path.c_str());
    const double pandocCpu = childCpuSeconds() - childCpu;
    if (pandoc.ok && pandocCpu > 0) {
        state.counters["pandoc_cpu_s"] = pandocCpu;
        state.counters["our_cpu_s"] = ourCpu;
        state.counters["vs_pandoc_cpu"] = ourCpu / pandocCpu;
    }
    state.counters["xml_mb"] = static_cast<double>(doc.xmlSize) / 1e6;
    state.counters["peak_per_xml"] =
        static_cast<double>(peak - before) * 1024.0 / static_cast<double>(doc.xmlSize);
}
BENCHMARK(BM_ImportDocx)->Unit(benchmark::kMillisecond)->Iterations(3);
