// Turns the bytes a terminal sends into key, mouse and paste events. A pure function of the bytes
// and of the state carried between reads, driven by tables of the sequences terminals send.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"

// Which kind of unfinished sequence the pending bytes belong to; only the decoder reads it.
enum class DecodeStage : unsigned char {
    Ground,    // between sequences
    Utf8,      // inside a multi-byte character (after ESC when Alt is held)
    Esc,       // after ESC
    Csi,       // after ESC [, collecting parameters
    CsiSkip,   // a CSI too long to keep: waiting for its final byte to drop it
    LinuxFn,   // after ESC [ [ (Linux console F1-F5)
    X10Mouse,  // after ESC [ M, collecting three raw bytes
    Ss3,       // after ESC O
    Str,       // inside an OSC, DCS or APC string
    StrEsc,    // ESC inside such a string: maybe its terminator
};

struct DecoderState {
    std::string pending;    // bytes of an unfinished sequence carried to the next read
    bool inPaste = false;   // between ESC [200~ and ESC [201~
    std::string pasteText;  // paste collected so far
    DecodeStage stage = DecodeStage::Ground;  // what the pending bytes are
};

// Longest paste kept when the end marker never arrives; the rest is dropped.
inline constexpr size_t kMaxPasteBytes = 64 * 1024 * 1024;

// Decodes `bytes` appended to what the state carried; complete events are appended to `out`.
// An incomplete sequence at the end stays in the state for the next call.
void decodeInput(DecoderState& state, std::string_view bytes, std::vector<Event>& out);

// True while bytes wait for more input (a lone ESC, a split sequence, an open paste).
bool decoderHasPending(const DecoderState& state);

// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key, and how
// long an open paste waits for more bytes before it counts as ended (a paste whose end marker
// was lost would otherwise swallow every key that follows).
inline constexpr int kEscapeTimeoutMs = 30;
inline constexpr int kPasteTimeoutMs = 1000;

// How many milliseconds without input the caller waits before calling decodeTimeout: the escape
// time-out while an ESC waits to be told apart from a sequence, the paste time-out inside a
// paste, -1 when nothing waits for a time-out (a character whose bytes arrive apart waits as long
// as it takes).
int decoderTimeoutMs(const DecoderState& state);

// Called when no more bytes came within that time: a lone ESC becomes "esc", ESC plus one
// character becomes alt+that key, a truncated sequence is dropped, an open paste is delivered
// with what came of it.
void decodeTimeout(DecoderState& state, std::vector<Event>& out);

// At end of input: everything still pending is delivered (a paste without its end marker as a
// paste) or dropped, so no complete event is lost.
void decodeEnd(DecoderState& state, std::vector<Event>& out);
