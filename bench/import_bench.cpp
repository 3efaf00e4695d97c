// Importing a big DOCX beside pandoc reading the same file as plain text, and the memory the
// import takes at its peak against the size of the document's XML. The bars: within 2x of
// pandoc's time ("vs_pandoc" below 2) and a peak under 3x the XML ("peak_per_xml" below 3).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "files/office_import.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/zip.h"
#include "shell/globals.h"

static const char* const kW =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";

// Paragraphs of plain, bold and italic runs, a heading every hundredth.
static std::string documentXml(int paragraphs) {
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kW + "<w:body>";
    xml.reserve(static_cast<size_t>(paragraphs) * 260);
    for (int i = 0; i < paragraphs; ++i) {
        xml += "<w:p>";
        if (i % 100 == 0) xml += "<w:pPr><w:jc w:val=\"center\"/></w:pPr>";
        xml += "<w:r><w:t xml:space=\"preserve\">Paragraph " + std::to_string(i) +
               " of a long document, with </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>bold"
               "</w:t></w:r><w:r><w:t xml:space=\"preserve\"> and </w:t></w:r><w:r><w:rPr>"
               "<w:i/></w:rPr><w:t>italic</w:t></w:r><w:r><w:t xml:space=\"preserve\"> words "
               "that run on to a second line.</w:t></w:r></w:p>";
    }
    return xml + "<w:sectPr/></w:body></w:document>";
}

struct BigDocx {
    std::string archive;
    size_t xmlSize = 0;
    std::string path;
};

static const BigDocx& bigDocx() {
    static const BigDocx doc = [] {
        BigDocx d;
        const std::string xml = documentXml(100000);
        d.xmlSize = xml.size();
        (void)buildZip({{"word/document.xml", xml, false}}, d.archive);
        d.path = "/tmp/qy-import-bench-" + std::to_string(getpid()) + ".docx";
        (void)replaceFile(d.path, d.archive);
        return d;
    }();
    return doc;
}

// The peak resident size of a child that runs `body`, in bytes.
template <typename Body>
static long childPeak(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss * 1024L;
}

static void BM_ImportDocx(benchmark::State& state) {
    const BigDocx& doc = bigDocx();
    resetGlobals();
    for (auto _ : state) {
        OfficeImport got = docxToLines(doc.archive);
        benchmark::DoNotOptimize(got.lines.lines.data());
    }
    const auto seconds = [](auto since) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    };
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(docxToLines(doc.archive).lines.lines.data());
    const double ourSeconds = seconds(start);
    start = std::chrono::steady_clock::now();
    const ProcessResult pandoc = runCapture({"pandoc", "-f", "docx", "-t", "plain", doc.path},
                                            std::chrono::minutes(5), size_t{1} << 30);
    const double pandocSeconds = seconds(start);
    if (pandoc.ok) {
        state.counters["pandoc_s"] = pandocSeconds;
        state.counters["vs_pandoc"] = ourSeconds / pandocSeconds;
    }
    // The same child twice, with and without the import, so that what the process holds anyway
    // (the program, the archive's bytes) is not counted.
    const long base = childPeak([&] { benchmark::DoNotOptimize(doc.archive.data()); });
    const long peak = childPeak([&] {
        OfficeImport got = docxToLines(doc.archive);
        benchmark::DoNotOptimize(got.lines.lines.data());
    });
    state.counters["xml_mb"] = static_cast<double>(doc.xmlSize) / 1e6;
    state.counters["peak_per_xml"] =
        static_cast<double>(peak - base) / static_cast<double>(doc.xmlSize);
}
BENCHMARK(BM_ImportDocx)->Unit(benchmark::kMillisecond)->Iterations(3);
