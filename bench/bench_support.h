// What the per-key benchmarks share: one key, then the frame the event loop would draw and write.
#pragma once

#include <benchmark/benchmark.h>

#include "input/keys.h"
#include "platform/term_writer.h"
#include "shell/shell.h"

inline void keyAndFrame(TermWriter& writer, const char* key) {
    Form_Key(key);
    Canvas c = View(gModel);
    benchmark::DoNotOptimize(writerFrame(writer, c));
}
