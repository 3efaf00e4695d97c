// What the per-key benchmarks share: one key, then the frame the event loop would draw and write.
#pragma once

#include <benchmark/benchmark.h>

#include "document/buffer.h"
#include "input/keys.h"
#include "platform/term_writer.h"
#include "shell/shell.h"

inline void keyAndFrame(TermWriter& writer, const char* key) {
    Form_Key(key);
    Canvas c = View(gModel);
    benchmark::DoNotOptimize(writerFrame(writer, c));
}

// `key` and its frame once per iteration, walking the cursor down from the first line and back
// there once it is within `endMargin` lines of the end.
inline void keyDownTheDocument(benchmark::State& state, const char* key, i64 endMargin) {
    gRow = 0;
    TermWriter writer;
    writerFrame(writer, View(gModel));
    for (auto _ : state) {
        if (gRow >= lastRow() - endMargin) gRow = 0;
        keyAndFrame(writer, key);
    }
}
