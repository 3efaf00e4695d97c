// Terminal bytes through the input decoder, in one read and cut into several: a sequence split
// across reads must come out as it does whole, and no event may carry what a key name cannot
// hold.
#include "platform/input_decoder.h"

#include <cstdint>
#include <vector>

#include "fuzz_check.h"

static void checkEvent(const Event& e) {
    if (e.kind == Event::Kind::Key) {
        FUZZ_CHECK(!e.text.empty(), "a key without a name");
        for (unsigned char c : e.text)
            FUZZ_CHECK(c >= 0x20 && c != 0x7f, "a control byte inside a key name");
    }
    if (e.kind == Event::Kind::Paste)
        FUZZ_CHECK(e.text.size() <= kMaxPasteBytes, "a paste longer than the cap");
    FUZZ_CHECK(e.x >= 0 && e.y >= 0, "a mouse position off the screen");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the read size of the cut-up run; the rest are the terminal's bytes.
    const size_t readSize = 1 + data[0] % 8;
    const std::string_view bytes = bytesOf(data + 1, size - 1);

    DecoderState whole;
    std::vector<Event> wholeEvents;
    decodeInput(whole, bytes, wholeEvents);
    decodeEnd(whole, wholeEvents);

    DecoderState cut;
    std::vector<Event> cutEvents;
    for (size_t pos = 0; pos < bytes.size(); pos += readSize)
        decodeInput(cut, bytes.substr(pos, readSize), cutEvents);
    decodeEnd(cut, cutEvents);

    for (const Event& e : wholeEvents) checkEvent(e);
    FUZZ_CHECK(cutEvents == wholeEvents, "reads cut differently decode differently");

    // A pause after every read: the time-out settles what waits and never loses bytes after it.
    DecoderState paused;
    std::vector<Event> pausedEvents;
    for (size_t pos = 0; pos < bytes.size(); pos += readSize) {
        decodeInput(paused, bytes.substr(pos, readSize), pausedEvents);
        if (decoderTimeoutMs(paused) >= 0) decodeTimeout(paused, pausedEvents);
    }
    decodeEnd(paused, pausedEvents);
    for (const Event& e : pausedEvents) checkEvent(e);
    FUZZ_CHECK(!decoderHasPending(paused), "bytes left pending at the end");
    return 0;
}
