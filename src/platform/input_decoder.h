// Turns the bytes a terminal sends into key, mouse and paste events. A pure function of the bytes
// and of the state carried between reads, driven by tables of the sequences terminals send.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"

struct DecoderState {
    std::string pending;     // bytes of an unfinished sequence carried to the next read
    bool inPaste = false;    // between ESC [200~ and ESC [201~
    std::string pasteText;   // paste collected so far
};

// Longest paste kept when the end marker never arrives; the rest is dropped.
inline constexpr size_t kMaxPasteBytes = 64 * 1024 * 1024;

// Decodes `bytes` appended to what the state carried; complete events are appended to `out`.
// An incomplete sequence at the end stays in the state for the next call.
void decodeInput(DecoderState& state, std::string_view bytes, std::vector<Event>& out);

// True while bytes wait for more input (a lone ESC, a split sequence, an open paste).
bool decoderHasPending(const DecoderState& state);

// Called when no more bytes came within the escape time-out: a lone ESC becomes "esc", ESC plus
// one character becomes alt+that key, a truncated sequence is dropped. An open paste is kept.
void decodeTimeout(DecoderState& state, std::vector<Event>& out);

// At end of input: everything still pending is delivered (a paste without its end marker as a
// paste) or dropped, so no complete event is lost.
void decodeEnd(DecoderState& state, std::vector<Event>& out);
