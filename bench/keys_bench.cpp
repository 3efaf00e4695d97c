// Cost of one key as the user feels it: the key's handler, the editor screen, the frame and the
// terminal diff, on documents from a thousand to a million lines. Also the memory undo adds.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "bench_support.h"
#include "document/buffer.h"
#include "document/editing.h"
#include "document/undo.h"
#include "files/recovery.h"
#include "input/keys.h"
#include "platform/term_writer.h"
#include "shell/shell.h"

static void makeDocument(i64 lines) {
    resetShell();
    std::string doc;
    doc.reserve(static_cast<size_t>(lines) * 48);
    for (i64 i = 0; i < lines; ++i) {
        doc += "Line ";
        doc += std::to_string(i);
        doc += " of a long document with some words in it.\n";
    }
    setDoc(doc);
    gRow = lines / 2;
    gCol = 10;
    gModel.Width = 120;
    gModel.Height = 40;
    formSize(gModel);
    syncUndoBaseline();
}

static void runKey(benchmark::State& state, const char* key) {
    makeDocument(state.range(0));
    TermWriter writer;
    writerFrame(writer, View(gModel));
    for (auto _ : state) keyAndFrame(writer, key);
}

static void BM_KeyTypeMidDocument(benchmark::State& s) {
    runKey(s, "x");
}
static void BM_KeyCursorDown(benchmark::State& s) {
    makeDocument(s.range(0));
    keyDownTheDocument(s, "down", 0);
}
static void BM_KeyPageDown(benchmark::State& s) {
    makeDocument(s.range(0));
    keyDownTheDocument(s, "pgdown", 100);
}
static void BM_KeyEnter(benchmark::State& s) {
    makeDocument(s.range(0));
    TermWriter writer;
    writerFrame(writer, View(gModel));
    for (auto _ : s) {
        gCol = 10;
        keyAndFrame(writer, "enter");
    }
}
static void BM_KeyBackspaceJoin(benchmark::State& s) {
    makeDocument(s.range(0));
    TermWriter writer;
    writerFrame(writer, View(gModel));
    for (auto _ : s) {
        s.PauseTiming();
        splitLine();  // a line start to join again
        s.ResumeTiming();
        keyAndFrame(writer, "backspace");
    }
}
static void BM_KeyUndo(benchmark::State& s) {
    makeDocument(s.range(0));
    TermWriter writer;
    writerFrame(writer, View(gModel));
    for (auto _ : s) {
        s.PauseTiming();
        Form_Key("x");
        reconcileUndo();
        s.ResumeTiming();
        Form_Key("esc");  // the key that chooses Undo records pending changes first
        doUndo();
        Canvas c = View(gModel);
        benchmark::DoNotOptimize(writerFrame(writer, c));
    }
}

// Where the recovery benchmarks write their copies.
namespace {
struct RecoveryBenchDoc {
    explicit RecoveryBenchDoc(i64 lines)
        : dir(std::filesystem::temp_directory_path() / ("qy-bench-" + std::to_string(getpid()))) {
        makeDocument(lines);
        std::filesystem::create_directories(dir);
        gFileName = (dir / "doc.WSu").string();
        gModified = true;
    }
    ~RecoveryBenchDoc() {
        recoveryQuit();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};
}  // namespace

// Every remaining step of the copy at work, as the loop takes them while no key waits.
static void finishRecoveryCopy(std::chrono::steady_clock::time_point when) {
    while (recoveryWriterActive()) {
        if (recoveryMsUntilDue(when) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        recoveryTick(when);
    }
}

// A key typed just as the recovery copy falls due (second argument 1): the key, its frame and the
// step that starts the copy, timed together. With 0, the same key when no copy is due, after the
// same copy has been written in the pause, so that both meet the caches a copy leaves behind.
static void BM_KeyTypeWithRecoveryDue(benchmark::State& state) {
    RecoveryBenchDoc doc(state.range(0));
    const bool due = state.range(1) != 0;
    TermWriter writer;
    writerFrame(writer, View(gModel));
    using Clock = std::chrono::steady_clock;
    const auto later = Clock::now() + std::chrono::hours(1);
    double startUs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!due) shellTimer(later);  // the last key's change, copied now
        finishRecoveryCopy(later);
        state.ResumeTiming();
        keyAndFrame(writer, "x");
        afterEvent(due ? Clock::now() - std::chrono::hours(1) : Clock::now());
        const auto start = Clock::now();
        shellTimer(due ? later : Clock::now());
        startUs += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }
    // The loop takes the step that starts a copy only once no key waits: "timer_us" is the most
    // that step can delay a key typed just then.
    state.counters["timer_us"] = benchmark::Counter(startUs, benchmark::Counter::kAvgIterations);
}

// One step of a copy under way: the longest a key that arrives while the copy is taken waits
// before it is handled. "max_us" is the slowest step seen.
static void BM_RecoveryCopyStep(benchmark::State& state) {
    RecoveryBenchDoc doc(state.range(0));
    const auto later = std::chrono::steady_clock::now() + std::chrono::hours(1);
    double slowest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!recoveryWriterActive()) {
            gLines[0] += "x";
            afterEvent(std::chrono::steady_clock::now() - std::chrono::hours(1));
        }
        while (recoveryWriterActive() && recoveryMsUntilDue(later) > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            recoveryTick(later);
        }
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        shellTimer(later);
        state.PauseTiming();
        slowest = std::max(slowest, std::chrono::duration<double, std::micro>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
        state.ResumeTiming();
    }
    state.counters["max_us"] = slowest;
}
BENCHMARK(BM_RecoveryCopyStep)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyTypeWithRecoveryDue)
    ->ArgsProduct({{1000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

#define PER_KEY_SIZES \
    ->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_KeyTypeMidDocument) PER_KEY_SIZES;
BENCHMARK(BM_KeyEnter) PER_KEY_SIZES;
BENCHMARK(BM_KeyBackspaceJoin) PER_KEY_SIZES;
BENCHMARK(BM_KeyCursorDown) PER_KEY_SIZES;
BENCHMARK(BM_KeyPageDown) PER_KEY_SIZES;
BENCHMARK(BM_KeyUndo) PER_KEY_SIZES;

// 200 one-character edits, each its own undo step, on a 100k-line document: the heap growth
// is compared with the document's own size.
static void BM_UndoMemory200Edits(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        makeDocument(100000);
        size_t docBytes = 0;
        for (const std::string_view l : gLines) docBytes += l.size() + 1;
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        for (int i = 0; i < 200; ++i) {
            gRow = (i * 397) % 100000;
            gCol = 3;
            Form_Key("x");
        }
        Form_Key("esc");
        state.PauseTiming();
        const size_t after = mallinfo2().uordblks;
        state.counters["doc_bytes"] = static_cast<double>(docBytes);
        state.counters["added_bytes"] = static_cast<double>(after - before);
        state.counters["undo_steps"] = static_cast<double>(undoDepth());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoMemory200Edits)->Iterations(1)->Unit(benchmark::kMillisecond);

// Typing in the middle of one 5 MB line of words, with word wrap off and on.
static void BM_KeyTypeLongLine(benchmark::State& state) {
    resetShell();
    std::string line;
    while (line.size() < 5'000'000) line += "word ";
    setDoc(line);
    gRow = 0;
    gCol = static_cast<i64>(line.size() / 2);
    gWordWrap = state.range(0) != 0;
    gModel.Width = 120;
    gModel.Height = 40;
    formSize(gModel);
    syncUndoBaseline();
    TermWriter writer;
    writerFrame(writer, View(gModel));
    for (auto _ : state) keyAndFrame(writer, "x");
}
BENCHMARK(BM_KeyTypeLongLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The first key typed into that line in hard wrap, which cuts the whole line between the margins:
// paid once per pasted line, so it is measured apart from the keys after it.
static void BM_KeyFirstIntoLongLineHardWrap(benchmark::State& state) {
    resetShell();
    std::string line;
    while (line.size() < 5'000'000) line += "word ";
    gModel.Width = 120;
    gModel.Height = 40;
    formSize(gModel);
    TermWriter writer;
    for (auto _ : state) {
        state.PauseTiming();
        setDoc(line);
        gRow = 0;
        gCol = static_cast<i64>(line.size() / 2);
        gWordWrap = true;
        syncUndoBaseline();
        writerFrame(writer, View(gModel));
        state.ResumeTiming();
        keyAndFrame(writer, "x");
    }
}
BENCHMARK(BM_KeyFirstIntoLongLineHardWrap)->Unit(benchmark::kMillisecond);

// Typing Thai into a document of Thai paragraphs, in hard wrap (0) and soft wrap (1): the word
// ends of a script written without spaces come from a word list, asked on every key. A character
// typed, then taken out again by the next key, so the line keeps its length.
static void BM_KeyTypeThai(benchmark::State& state) {
    resetShell();
    const bool soft = state.range(0) != 0;
    const std::string sentence = "ภาษาไทยเป็นภาษาที่สวยงามและมีประวัติศาสตร์ยาวนาน";
    // 50 cells a line in hard wrap, within the margin; 128 in soft wrap, two rows.
    const std::string line =
        soft ? sentence + " " + sentence + " " + sentence : sentence + " ภาษาไทย";
    std::string doc;
    for (int i = 0; i < 1000; ++i) doc += line + "\n";
    setDoc(doc);
    if (soft) {
        gWrapMode = "soft";
        gWordWrap = false;
    }
    gRow = 500;
    gCol = static_cast<i64>(sentence.size() / 6 * 3);  // every character three bytes
    gModel.Width = 120;
    gModel.Height = 40;
    formSize(gModel);
    syncUndoBaseline();
    TermWriter writer;
    writerFrame(writer, View(gModel));
    bool typed = false;
    for (auto _ : state) {
        keyAndFrame(writer, typed ? "backspace" : "ก");
        typed = !typed;
    }
}
BENCHMARK(BM_KeyTypeThai)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
