// Soft wrap as the user feels it: one key and its frame on documents of a thousand to a million
// lines shown in visual rows, and switching a long document into soft wrap and back.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench_support.h"
#include "document/buffer.h"
#include "document/undo.h"
#include "platform/term_writer.h"
#include "shell/shell.h"
#include "wrap/wrap_modes.h"

// Every line a paragraph of two visual rows at the default margin, no two rows alike.
static void makeSoftDocument(i64 lines) {
    resetShell();
    std::string doc;
    doc.reserve(static_cast<size_t>(lines) * 96);
    for (i64 i = 0; i < lines; ++i) {
        const std::string n = std::to_string(i);
        doc += "Line " + n + " of a long document with some words in it, and a clause that makes ";
        doc += "line " + n + " wrap.\n";
    }
    setDoc(doc);
    gWrapMode = "soft";
    gWordWrap = false;
    gRow = lines / 2;
    gCol = 10;
    gModel.Width = 120;
    gModel.Height = 40;
    formSize(gModel);
    syncUndoBaseline();
}

// A character typed, then taken out again by the next key, so the line keeps its length.
static void BM_SoftKeyTypeMidDocument(benchmark::State& s) {
    makeSoftDocument(s.range(0));
    TermWriter writer;
    writerFrame(writer, View(gModel));
    bool typed = false;
    for (auto _ : s) {
        keyAndFrame(writer, typed ? "backspace" : "x");
        typed = !typed;
    }
}

static void BM_SoftKeyCursorDown(benchmark::State& s) {
    makeSoftDocument(s.range(0));
    keyDownTheDocument(s, "down", 0);
}

static void BM_SoftKeyPageDown(benchmark::State& s) {
    makeSoftDocument(s.range(0));
    keyDownTheDocument(s, "pgdown", 100);
}

#define SOFT_SIZES ->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_SoftKeyTypeMidDocument) SOFT_SIZES;
BENCHMARK(BM_SoftKeyCursorDown) SOFT_SIZES;
BENCHMARK(BM_SoftKeyPageDown) SOFT_SIZES;

// Typing at the start (0) or in the middle (1) of one 5 MB line of words shown in soft wrap (about
// 60 000 visual rows), beside BM_KeyTypeLongLine's wrap off. At the start every row after the
// cursor moves, so the two ends of the line show whether re-wrapping follows the edit or the line.
static void BM_SoftKeyTypeLongLine(benchmark::State& state) {
    resetShell();
    std::string line;
    while (line.size() < 5'000'000) line += "word ";
    setDoc(line);
    gWrapMode = "soft";
    gWordWrap = false;
    gRow = 0;
    gCol = state.range(0) != 0 ? static_cast<i64>(line.size() / 2) : 0;
    gModel.Width = 120;
    gModel.Height = 40;
    formSize(gModel);
    syncUndoBaseline();
    TermWriter writer;
    writerFrame(writer, View(gModel));
    for (auto _ : state) keyAndFrame(writer, "x");
}
BENCHMARK(BM_SoftKeyTypeLongLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A 100k-line document of paragraphs hard-wrapped over three lines: ^O W into soft wrap (the
// paragraphs joined, the first frame wrapping every one), then on to off and back to hard (the
// paragraphs wrapped again), with a frame after each.
static void BM_SwitchToSoftAndBack(benchmark::State& s) {
    for (auto _ : s) {
        s.PauseTiming();
        resetShell();
        std::string doc;
        for (i64 i = 0; i < s.range(0) / 3; ++i)
            doc += "Paragraph " + std::to_string(i) +
                   " starts on this line\nand carries on over a second one\nto end on a third.\n";
        setDoc(doc);
        gSoftWrapWarned = true;
        gModel.Width = 120;
        gModel.Height = 40;
        formSize(gModel);
        syncUndoBaseline();
        View(gModel);
        s.ResumeTiming();
        cycleWrapMode();  // soft
        benchmark::DoNotOptimize(View(gModel));
        cycleWrapMode();  // off
        cycleWrapMode();  // hard
        benchmark::DoNotOptimize(View(gModel));
    }
}
BENCHMARK(BM_SwitchToSoftAndBack)->Arg(100000)->Unit(benchmark::kMillisecond);

// Typing words into one 5 MiB line of prose (words of many lengths, as a user's paragraph has),
// in soft wrap (1) or with wrap off (0), at the line's start (0) or its middle (1), in ASCII (0),
// Greek (1), Thai (2) or Chinese (3, no spaces at all: its rows are wrapped to the line's end). At the start every row after the cursor moves by one character per key.
// Beside the time, the bytes each key's frame writes to the terminal.
static void BM_SoftKeyTypeProseLine(benchmark::State& state) {
    static const char* const kLatin[] = {"the",    "of",      "village", "market", "harbour",
                                         "quiet",  "a",       "careful", "bright", "consider",
                                         "wander", "promise", "in",      "letter", "imagine"};
    static const char* const kGreek[] = {"το",     "της",    "χωριό",   "αγορά",  "λιμάνι",
                                         "ήσυχος", "και",    "προσεκτικός", "φωτεινό", "σκέψη",
                                         "γράμμα", "υπόσχεση", "σε",     "ταξίδι", "θάλασσα"};
    static const char* const kThai[] = {"ภาษา", "ไทย", "เป็น", "ที่", "สวยงาม", "และ", "มี",
                                        "ประวัติศาสตร์", "ยาวนาน", "หมู่บ้าน", "ตลาด", "ท่าเรือ"};
    const bool soft = state.range(0) != 0;
    const bool middle = state.range(1) != 0;
    const i64 script = state.range(2);
    static const char* const kHan[] = {"村子", "市场", "港口", "安静", "小心", "明亮", "的",
                                       "信", "想象", "旅行", "，", "。"};
    const char* const* words = script == 0   ? kLatin
                                : script == 1 ? kGreek
                                : script == 2 ? kThai
                                              : kHan;
    const size_t count = script == 0   ? std::size(kLatin)
                         : script == 1 ? std::size(kGreek)
                         : script == 2 ? std::size(kThai)
                                       : std::size(kHan);
    resetShell();
    std::string line;
    unsigned long long seed = 12345;
    while (line.size() < 5'000'000) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        line += words[(seed >> 33) % count];
        // Thai is written without spaces between words, with one between phrases.
        if (script < 2 || (script == 2 && (seed >> 20) % 4 == 0)) line += ' ';
    }
    setDoc(line);
    gWrapMode = soft ? "soft" : "off";
    gWordWrap = false;
    gRow = 0;
    gCol = middle ? static_cast<i64>(line.size() / 2) : 0;
    while (middle && (static_cast<unsigned char>(line[static_cast<size_t>(gCol)]) & 0xC0) == 0x80)
        ++gCol;
    gModel.Width = 120;
    gModel.Height = 40;
    formSize(gModel);
    syncUndoBaseline();
    TermWriter writer;
    writerFrame(writer, View(gModel));
    static const char* const kTyped[] = {"s", "o", "m", "e", " ", "t", "e", "x", "t", " "};
    size_t k = 0;
    double bytes = 0;
    for (auto _ : state) {
        keyAndFrame(writer, kTyped[k++ % std::size(kTyped)]);
        bytes += static_cast<double>(writer.out.size());
    }
    state.counters["bytes_per_key"] = bytes / static_cast<double>(std::max<size_t>(k, 1));
}
BENCHMARK(BM_SoftKeyTypeProseLine)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond);
