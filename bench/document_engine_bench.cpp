// The document engine on the peer benchmark's workloads, in process: opening a prose document of
// a million lines (time, and the memory it takes against the file's size), typing at the start
// of one 5 MiB line of words (time and memory per key, and whether undo gives back the exact
// bytes), and Enter and Backspace on the document alone at 1k and 1M lines.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "document/buffer.h"
#include "document/editing.h"
#include "document/undo.h"
#include "files/document_files.h"
#include "shell/shell.h"

namespace {

// Words and layout like the peer benchmark's documents: paragraphs of 2 to 9 lines of at most
// 65 characters, a blank line between them, about 50 bytes a line.
const char* const kWords[] = {"the",     "of",       "and",      "village", "market",  "harbour",
                              "summer",  "winter",   "road",     "quiet",   "simple",  "gentle",
                              "careful", "bright",   "narrow",   "heavy",   "patient", "curious",
                              "ancient", "certain",  "wander",   "gather",  "follow",  "carry",
                              "listen",  "measure",  "notice",   "promise", "travel",  "whisper",
                              "wonder",  "consider", "discover", "explain", "imagine", "letter"};

struct Rng {
    unsigned long long s;
    unsigned long long next() {
        s += 0x9E3779B97F4A7C15ULL;
        unsigned long long z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    size_t below(size_t n) { return static_cast<size_t>(next() % n); }
};

std::string proseLine(Rng& rng) {
    std::string line;
    for (;;) {
        const char* w = kWords[rng.below(std::size(kWords))];
        if (line.size() + 1 + std::strlen(w) > 65) return line;
        if (!line.empty()) line += ' ';
        line += w;
    }
}

// The benchmark's files, written once and removed at exit.
struct EngineFiles {
    std::string dir, million, longLine;
    size_t millionBytes = 0;
    EngineFiles() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qy-engine-XXXXXX").string();
        dir = mkdtemp(tmpl.data()) ? tmpl : "/tmp";
        million = dir + "/doc-1m.txt";
        longLine = dir + "/line-5mb.txt";
        Rng rng{1977};
        {
            std::ofstream out(million, std::ios::binary);
            std::string buf;
            for (int i = 0; i < 1'000'000;) {
                const size_t lines = 2 + rng.below(8);
                for (size_t k = 0; k < lines && i < 1'000'000; ++k, ++i)
                    buf += proseLine(rng) + "\n";
                if (i < 1'000'000) {
                    buf += "\n";
                    ++i;
                }
                if (buf.size() > (1 << 20)) {
                    out << buf;
                    millionBytes += buf.size();
                    buf.clear();
                }
            }
            out << buf;
            millionBytes += buf.size();
        }
        std::string text;
        while (text.size() < 5 * 1024 * 1024) text += proseLine(rng) + " ";
        text.resize(5 * 1024 * 1024);
        std::ofstream(longLine, std::ios::binary) << text << "\n";
    }
    ~EngineFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

EngineFiles& files() {
    static EngineFiles f;
    return f;
}

void freshEditor() {
    resetShell();
    setDoc("");
    gModel.Width = 120;
    gModel.Height = 40;
    formSize(gModel);
    syncUndoBaseline();
}

// Kilobytes from a line of /proc/self/status ("VmHWM:", "VmRSS:").
long statusKb(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long kb = -1;
    const size_t len = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, field, len) == 0) kb = std::strtol(line + len, nullptr, 10);
    }
    std::fclose(f);
    return kb;
}

// The typed text of the peer benchmark: words of its list with single spaces.
std::string typedWords(size_t n) {
    static const char* const kTyped[] = {
        "the",     "quick", "brown",    "fox",     "jumps", "over",    "a",
        "lazy",    "dog",   "while",    "seven",   "bold",  "writers", "gather",
        "in",      "quiet", "village",  "library", "to",    "discuss", "paragraphs",
        "margins", "and",   "chapters", "of",      "their", "patient", "novels"};
    std::string text;
    unsigned long state = 12345;
    while (text.size() < n + 1) {
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF;
        text += kTyped[state % std::size(kTyped)];
        text += ' ';
    }
    text.resize(n);
    return text;
}

// A digest of the whole text, taken without joining it: the memory figures must not see a copy.
unsigned long long textDigest() {
    unsigned long long h = 1469598103934665603ULL;
    for (std::string_view line : gLines) {
        for (char c : line) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        h = (h ^ '\n') * 1099511628211ULL;
    }
    return h;
}

void typeText(TermWriter& writer, const std::string& text) {
    for (char c : text) {
        const std::string key = c == ' ' ? std::string("space") : std::string(1, c);
        keyAndFrame(writer, key.c_str());
    }
}

}  // namespace

// Opening the million-line document and drawing its first frame, from a fresh editor.
static void BM_Open1MLines(benchmark::State& state) {
    const std::string& path = files().million;
    for (auto _ : state) {
        state.PauseTiming();
        freshEditor();
        state.ResumeTiming();
        loadFile(path);
        benchmark::DoNotOptimize(View(gModel));
    }
    state.counters["lines"] = static_cast<double>(gLines.size());
    state.counters["file_MB"] = static_cast<double>(files().millionBytes) / 1e6;
}
BENCHMARK(BM_Open1MLines)->Unit(benchmark::kMillisecond)->Iterations(5);

// The memory opening the million-line document takes at its peak, against the file's size, in a
// child process so that nothing else this program holds is counted: the peak resident size of
// the child less what it had when it started.
static void BM_OpenPeakMemory(benchmark::State& state) {
    const std::string& path = files().million;
    for (auto _ : state) {
        freshEditor();
        malloc_trim(0);
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            // The start: what the child shares with this process once it has touched it.
            const long start = statusKb("VmRSS:");
            loadFile(path);
            TermWriter writer;
            benchmark::DoNotOptimize(writerFrame(writer, View(gModel)));
            const long figures[2] = {start, statusKb("VmHWM:")};
            (void)!write(fds[1], figures, sizeof figures);
            _exit(0);
        }
        close(fds[1]);
        long figures[2] = {0, 0};
        const bool got = read(fds[0], figures, sizeof figures) == sizeof figures;
        close(fds[0]);
        waitpid(child, nullptr, 0);
        if (!got) {
            state.SkipWithError("the child said nothing");
            return;
        }
        const double added = static_cast<double>(figures[1] - figures[0]) * 1024;
        state.counters["added_MiB"] = added / (1 << 20);
        state.counters["peak_MiB"] = static_cast<double>(figures[1]) / 1024;
        state.counters["x_file"] = added / static_cast<double>(files().millionBytes);
    }
}
BENCHMARK(BM_OpenPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Typing 2000 characters of words at the start of the 5 MiB line, a frame per key, with word
// wrap on (as a fresh editor has it) and off (every key then edits the long line in place).
// Then undo: the last 200 keys (all the undo stack keeps) must give back exactly the text as it
// was 200 keys before the end.
static void BM_TypeAtStartOf5MiBLine(benchmark::State& state) {
    const bool wrap = state.range(0) != 0;
    const std::string text = typedWords(2000);
    for (auto _ : state) {
        state.PauseTiming();
        freshEditor();
        gWordWrap = wrap;
        loadFile(files().longLine);
        gRow = 0;
        gCol = 0;
        TermWriter writer;
        writerFrame(writer, View(gModel));
        typeText(writer, text.substr(0, 1));  // the first key cuts the long line (wrap on)
        malloc_trim(0);
        const size_t heapBefore = mallinfo2().uordblks;
        const long rssBefore = statusKb("VmRSS:");
        state.ResumeTiming();
        typeText(writer, text.substr(1, 1799));
        state.PauseTiming();
        const unsigned long long at1800 = textDigest();
        state.ResumeTiming();
        typeText(writer, text.substr(1800));
        state.PauseTiming();
        const size_t heapAfter = mallinfo2().uordblks;
        const long rssAfter = statusKb("VmRSS:");
        reconcileUndo();
        for (int i = 0; i < 200; ++i) doUndo();
        state.counters["undo_exact"] = textDigest() == at1800 ? 1 : 0;
        state.counters["heap_KiB_per_1k_keys"] =
            (static_cast<double>(heapAfter) - static_cast<double>(heapBefore)) / 1024 / 1.999;
        state.counters["rss_KiB_per_1k_keys"] = static_cast<double>(rssAfter - rssBefore) / 1.999;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1999);
}
BENCHMARK(BM_TypeAtStartOf5MiBLine)->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

// Typing words in the middle of an opened prose file, a frame per key, with word wrap on: the
// peer benchmark's typing row in process. The million-line file is mapped rather than read, so
// this is where a cost of the mapped text (pages coming back, the lease) would show against the
// thousand lines read from the same text.
static void BM_TypeWordsMidOpenedDocument(benchmark::State& state) {
    const bool million = state.range(0) != 0;
    static const std::string thousand = [] {
        std::ifstream in(files().million, std::ios::binary);
        std::string text, line;
        for (int i = 0; i < 1000 && std::getline(in, line); ++i) text += line + "\n";
        const std::string path = files().dir + "/doc-1k.txt";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }();
    freshEditor();
    loadFile(million ? files().million : thousand);
    gRow = static_cast<i64>(gLines.size()) / 2;
    gCol = 0;
    const std::string text = typedWords(2000);
    TermWriter writer;
    writerFrame(writer, View(gModel));
    size_t at = 0;
    for (auto _ : state) {
        const char c = text[at++ % text.size()];
        keyAndFrame(writer, c == ' ' ? "space" : std::string(1, c).c_str());
    }
    state.counters["lines"] = static_cast<double>(gLines.size());
}
BENCHMARK(BM_TypeWordsMidOpenedDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Enter and then Backspace (split and join) in the middle of the document, the document's own
// work alone with the undo step each key makes: the screen is not drawn.
static void BM_DocEnterBackspace(benchmark::State& state) {
    freshEditor();
    std::string doc;
    Rng rng{7};
    for (i64 i = 0; i < state.range(0); ++i) doc += proseLine(rng) + "\n";
    setDoc(doc);
    syncUndoBaseline();
    gRow = state.range(0) / 2;
    for (auto _ : state) {
        gCol = 10;
        reconcileUndo();
        splitLine();
        reconcileUndo();
        deleteCharLeft();
    }
}
BENCHMARK(BM_DocEnterBackspace)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
