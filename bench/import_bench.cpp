// Importing a big DOCX beside pandoc reading the same file as plain text, and the memory the
// import takes at its peak against the size of the document's XML. The bars: within 2x of
// pandoc ("vs_pandoc_cpu" below 2; the processor time of each, as the machine may be shared) and
// a peak under 3x the XML ("peak_per_xml" below 3). The same for a 50 MB Markdown file, read
// from its file as File > Import reads it ("peak_per_input" below 3, "vs_pandoc_cpu" below 2).
// pandoc takes some 300 times its input in memory on Markdown, more than a 50 MB file leaves
// room for on most machines, so it reads the first QY_PANDOC_MB megabytes (5 unless set) and
// the comparison is of processor time per megabyte.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "document/buffer.h"
#include "export/export_file.h"
#include "files/markdown_import.h"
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

// About 50 MB of Markdown with what real files hold: headings, wrapped paragraphs with emphasis,
// inline and reference links, lists, quotes, code blocks with blank lines, tables, footnotes.
static std::string bigMarkdown(size_t bytes) {
    std::string md;
    md.reserve(bytes + 4096);
    for (int i = 0; md.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        md += "## Section " + n + "\n\n";
        md += "This is paragraph " + n + " with *italic*, **bold** and ~~struck~~ words, a link to\n"
              "[the site](https://example.org/" + n + ") and one [by reference][ref" + n +
              "], running on\nover a few lines as people write them, with `code` and a note[^n" +
              n + "].\n\n";
        md += "- first item of list " + n + "\n- second item\n  continued\n- third\n\n";
        md += "> A quoted line " + n + "\n> and another.\n\n";
        md += "```c\nint f" + n + "(int x) {\n\n    return x * 2;\n}\n```\n\n";
        md += "| Name | Count | Price |\n|:-----|:-----:|------:|\n| item " + n +
              " | 3 | 1.50 |\n| other | 12 | 20.00 |\n\n";
        md += "[ref" + n + "]: https://example.org/ref/" + n + "\n";
        md += "[^n" + n + "]: The note of section " + n + ".\n\n";
    }
    return md;
}

static void BM_ImportMarkdown(benchmark::State& state) {
    static const std::string path = [] {
        const std::string p = "/tmp/qy-import-bench-" + std::to_string(getpid()) + ".md";
        (void)replaceFile(p, bigMarkdown(50u << 20));
        return p;
    }();
    const char* pandocMb = std::getenv("QY_PANDOC_MB");
    const size_t pandocBytes = (pandocMb != nullptr ? std::strtoul(pandocMb, nullptr, 10) : 5) << 20;
    const std::string pandocPath = path + ".pandoc.md";
    (void)replaceFile(pandocPath, bigMarkdown(pandocBytes));
    std::string data;
    (void)readWholeFile(path, data);
    const double size = static_cast<double>(data.size());
    std::string().swap(data);
    resetGlobals();
    setDoc("");
    malloc_trim(0);
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    const long before = statusKb("VmRSS:");
    double ourCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto wallStart = std::chrono::steady_clock::now();
    (void)importMarkdownFile(path);
    const double ourWall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    ourCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - ourCpu;
    const long peak = statusKb("VmHWM:");
    state.counters["lines"] = static_cast<double>(lineCount());

    for (auto _ : state) {
        setDoc("");
        (void)importMarkdownFile(path);
    }
    setDoc("");

    const double childCpu = childCpuSeconds();
    const auto pandocStart = std::chrono::steady_clock::now();
    const ProcessResult pandoc = runCapture({"pandoc", "-f", "markdown", "-t", "plain", pandocPath},
                                            std::chrono::minutes(60), size_t{1} << 30);
    const double pandocWall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - pandocStart).count();
    const double pandocCpu = childCpuSeconds() - childCpu;
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::remove(path.c_str());
    std::remove(pandocPath.c_str());
    const double pandocSize = static_cast<double>(bigMarkdown(pandocBytes).size());
    if (pandoc.ok && pandocCpu > 0) {
        state.counters["pandoc_mb"] = pandocSize / 1e6;
        state.counters["pandoc_cpu_s"] = pandocCpu;
        state.counters["pandoc_wall_s"] = pandocWall;
        state.counters["pandoc_peak_per_input"] =
            static_cast<double>(children.ru_maxrss) * 1024.0 / pandocSize;
        state.counters["vs_pandoc_cpu"] = (ourCpu / size) / (pandocCpu / pandocSize);
    }
    state.counters["our_cpu_s"] = ourCpu;
    state.counters["our_wall_s"] = ourWall;
    state.counters["input_mb"] = size / 1e6;
    state.counters["peak_per_input"] = static_cast<double>(peak - before) * 1024.0 / size;
}
BENCHMARK(BM_ImportMarkdown)->Unit(benchmark::kMillisecond)->Iterations(1);
