/*
 * Starts, stops and re-records the macro kept in gMacroKeys, which the key dispatcher appends
 * every key to while gMacroRecording is set. Starting always clears the old keys first.
 * recordMacroAgain stops a recording under way, starts one when none is kept, or else opens the
 * "macroreplace" prompt, whose answer goes to answerMacroReplace.
 */
#include "input/macro_record.h"

#include "input/prompt.h"
#include "state/globals.h"

void startMacroRecording() {
    gMacroKeys.clear();
    gMacroRecording = true;
    gMessage = "Recording macro… Utilities>Macros again to stop";
}

void stopMacroRecording() {
    gMacroRecording = false;
    const size_t n = gMacroKeys.size();
    // Drops the menu keys that ended the recording: ["a", "b", "alt+u", "m"] gives n = 4, the last
    // two match, and the macro shrinks to ["a", "b"].
    if (n > 1 && gMacroKeys[n - 2] == "alt+u" &&
        (gMacroKeys[n - 1] == "m" || gMacroKeys[n - 1] == "r"))
        gMacroKeys.resize(n - 2);
    gMessage = "Macro recorded (";
    gMessage += std::to_string(gMacroKeys.size());
    gMessage += " keys) — Utilities>Macros plays it";
}

void recordMacroAgain() {
    // A macro that reaches this command while playing would record over itself as it runs.
    if (gMacroPlaying) return;
    if (gMacroRecording) {
        stopMacroRecording();
    } else if (gMacroKeys.empty()) {
        startMacroRecording();
    } else {
        openPrompt("macroreplace", "Replace the recorded macro (" +
                                       std::to_string(gMacroKeys.size()) + " keys)? (Y/N)");
    }
}

void answerMacroReplace(const std::string& key) {
    closePrompt();
    if (key == "y" || key == "Y")
        startMacroRecording();
    else
        gMessage = "Macro kept";
}
