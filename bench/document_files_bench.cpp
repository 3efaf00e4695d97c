// Loading and saving a 50 MB document (a million lines of about 50 bytes) against reading and
// writing the same bytes raw. Load and save should stay within 3x of their raw counterparts.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "document/buffer.h"
#include "document/undo.h"
#include "files/document_files.h"

namespace {

// A million lines of the form "Line N of a document, some words to wrap it." come to about 50
// bytes each with the newline, so each file is about 50 MB.
constexpr int kLines = 1'000'000;

// The documents on disk, made once and removed at exit: an LF document and a CR LF one.
struct BenchFiles {
    std::string dir;
    std::string lf, crlf;
    // Both texts are kept in memory: they are what the raw write benchmark writes, and the byte
    // counts for throughput come from them.
    std::string lfBytes, crlfBytes;

    BenchFiles() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qy-bench-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of tmpl in place, so on success tmpl holds the name of the
        // new directory.
        dir = mkdtemp(tmpl.data()) ? tmpl : "/tmp";
        for (int i = 0; i < kLines; ++i) {
            std::string line =
                "Line " + std::to_string(i) + " of a document, some words to wrap it.";
            lfBytes += line + "\n";
            crlfBytes += line + "\r\n";
        }
        lf = dir + "/doc.WSu";
        crlf = dir + "/doc.txt";
        writeRaw(lf, lfBytes);
        writeRaw(crlf, crlfBytes);
    }
    ~BenchFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Loops because write may take fewer bytes than asked, and stops at an error or a zero return.
    // The fsync puts the time for reaching the disk into the raw write figure.
    static void writeRaw(const std::string& path, const std::string& bytes) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return;
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        fsync(fd);
        close(fd);
    }
};

// A function-local static, so the files are built on the first call. Each benchmark makes that
// call through pathFor before its timed loop.
BenchFiles& files() {
    static BenchFiles f;
    return f;
}

// Argument 0 picks the LF document and any other value picks the CR LF one.
const std::string& pathFor(const benchmark::State& state) {
    return state.range(0) == 0 ? files().lf : files().crlf;
}

// Starts each load from a fresh editor, as at start-up, so no line storage is reused.
void freshEditor() {
    resetGlobals();
    setDoc("");
    syncUndoBaseline();
}

}  // namespace

static void BM_FileRawRead(benchmark::State& state) {
    const std::string& path = pathFor(state);
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY);
        struct stat st {};
        fstat(fd, &st);
        // The string is sized from fstat. If the file ends early, read returns 0 and the loop
        // stops, leaving the unread tail as zero bytes.
        std::string bytes(static_cast<size_t>(st.st_size), '\0');
        size_t have = 0;
        ssize_t n;
        while (have < bytes.size() && (n = read(fd, bytes.data() + have, bytes.size() - have)) > 0)
            have += static_cast<size_t>(n);
        close(fd);
        benchmark::DoNotOptimize(bytes.data());
    }
    // Both arguments count the LF text's size, so the CR LF file's throughput is taken over the
    // same bytes as the LF one's.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(files().lfBytes.size()));
}
BENCHMARK(BM_FileRawRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_FileLoad(benchmark::State& state) {
    const std::string& path = pathFor(state);
    for (auto _ : state) {
        // Only loadFile is timed; resetting the editor is not.
        state.PauseTiming();
        freshEditor();
        state.ResumeTiming();
        loadFile(path);
        benchmark::DoNotOptimize(gLines.size());
    }
    state.counters["lines"] = static_cast<double>(gLines.size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(files().lfBytes.size()));
}
BENCHMARK(BM_FileLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_FileRawWrite(benchmark::State& state) {
    // Each argument writes its own file's bytes, CRs included.
    const std::string& bytes = state.range(0) == 0 ? files().lfBytes : files().crlfBytes;
    std::string path = files().dir + "/raw.out";
    for (auto _ : state) BenchFiles::writeRaw(path, bytes);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_FileRawWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_FileSave(benchmark::State& state) {
    freshEditor();
    loadFile(pathFor(state));
    // The save goes to a new name in the benchmark directory, with the same extension as the file
    // that was loaded.
    gFileName = files().dir + (state.range(0) == 0 ? "/saved.WSu" : "/saved.txt");
    for (auto _ : state) saveFile(true);  // the question before replacing is not timed
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(files().lfBytes.size()));
}
BENCHMARK(BM_FileSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
