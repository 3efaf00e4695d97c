// The frame alone, as the event loop draws it after a key: View (the editor screen inside the
// window frame) and the terminal writer's diff, at 120x40. The key's own handler is left out:
// the document is changed directly, as the typed key would change it. "bytes" is the output per
// frame.
#include <benchmark/benchmark.h>

#include <string>

#include "document/buffer.h"
#include "document/undo.h"
#include "input/keys.h"
#include "platform/term_writer.h"
#include "shell/shell.h"

static void makeScreen(const std::string& lineText) {
    resetShell();
    std::string doc;
    for (int i = 0; i < 1000; ++i) doc += std::to_string(i) + " " + lineText + "\n";
    setDoc(doc);
    gRow = 500;
    gCol = 10;
    gModel.Width = 120;
    gModel.Height = 40;
    formSize(gModel);
}

// One character typed into the middle of a line, then taken out again: every frame is the
// frame of one typed key (the line changes, the cursor moves, the status line's column changes).
static void frameTypedKey(benchmark::State& state, const std::string& lineText,
                          const std::string& typed) {
    makeScreen(lineText);
    TermWriter writer;
    writerFrame(writer, View(gModel));
    size_t bytes = 0, frames = 0;
    bool inserted = false;
    for (auto _ : state) {
        if (!inserted) {
            replaceInLine(gRow, gCol, 0, typed);
            gCol += static_cast<i64>(typed.size());
        } else {
            gCol -= static_cast<i64>(typed.size());
            replaceInLine(gRow, gCol, byteLen(typed), "");
        }
        inserted = !inserted;
        bytes += writerFrame(writer, View(gModel)).size();
        ++frames;
    }
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(frames);
}

static const char* const kProse =
    "of a document with \x02"
    "bold\x02 and \x19"
    "italic\x19 words in running text, long enough to fill a wide screen from margin to "
    "margin.";

static void BM_FrameTypedKey(benchmark::State& state) {
    frameTypedKey(state, kProse, "x");
}
BENCHMARK(BM_FrameTypedKey)->Unit(benchmark::kMicrosecond);

static void BM_FrameTypedKeyCjk(benchmark::State& state) {
    frameTypedKey(
        state,
        "中文字 CJK wide 한국어 text, e\xCC\x81t\xC3\xA9 and ❤️ 👨‍👩‍👧 in "
        "one "
        "row.",
        "字");
}
BENCHMARK(BM_FrameTypedKeyCjk)->Unit(benchmark::kMicrosecond);

// The cursor going down one line at the bottom of the text area: the text scrolls by one row.
static void BM_FrameScrollOneLine(benchmark::State& state) {
    makeScreen(kProse);
    gRow = 0;
    TermWriter writer;
    writerFrame(writer, View(gModel));
    size_t bytes = 0, frames = 0;
    for (auto _ : state) {
        if (++gRow > lastRow()) gRow = 0;
        bytes += writerFrame(writer, View(gModel)).size();
        ++frames;
    }
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_FrameScrollOneLine)->Unit(benchmark::kMicrosecond);

// Page down through the document: a page shares no rows with the one before, so this is the
// most a moving key costs on the wire.
static void BM_FramePageDown(benchmark::State& state) {
    makeScreen(kProse);
    gRow = 0;
    TermWriter writer;
    writerFrame(writer, View(gModel));
    size_t bytes = 0, frames = 0;
    for (auto _ : state) {
        if (gRow >= lastRow() - 80) gRow = 0;
        Form_Key("pgdown");
        bytes += writerFrame(writer, View(gModel)).size();
        ++frames;
    }
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_FramePageDown)->Unit(benchmark::kMicrosecond);

// Four lines down in one frame, as a held arrow key draws when its repeats come faster than
// frames are drawn: one scroll of four rows.
static void BM_FrameScrollFourLines(benchmark::State& state) {
    makeScreen(kProse);
    gRow = 0;
    TermWriter writer;
    writerFrame(writer, View(gModel));
    size_t bytes = 0, frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            if (++gRow > lastRow()) gRow = 0;
            View(gModel);  // each key settles the view as the event loop's would
        }
        bytes += writerFrame(writer, View(gModel)).size();
        ++frames;
    }
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_FrameScrollFourLines)->Unit(benchmark::kMicrosecond);

// The same as a person typing prose in the middle of a document: each key's handler (insert,
// word wrap, undo bookkeeping) and then its frame.
static void BM_KeyAndFrameTypingWords(benchmark::State& state) {
    makeScreen(kProse);
    syncUndoBaseline();
    TermWriter writer;
    writerFrame(writer, View(gModel));
    static const std::string kWords = "the quick brown fox jumps over a lazy dog while seven ";
    size_t k = 0, bytes = 0, frames = 0;
    for (auto _ : state) {
        const char ch = kWords[k++ % kWords.size()];
        Form_Key(ch == ' ' ? "space" : std::string(1, ch));
        bytes += writerFrame(writer, View(gModel)).size();
        ++frames;
    }
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_KeyAndFrameTypingWords)->Unit(benchmark::kMicrosecond);
