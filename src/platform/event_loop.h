// The model-update-view loop: waits on the terminal, signals and the wake channel, decodes input
// into events, hands each to the program and draws the canvas the program returns.
#pragma once

#include <functional>

#include "platform/event.h"
#include "platform/styled.h"

struct LoopProgram {
    std::function<Event(const Event&)> filter;  // consulted for every event before update
    std::function<bool(const Event&)> update;   // returns true when the loop must end
    // The whole screen after each event; the canvas stays valid until the next call.
    std::function<const Canvas&()> view;
    // Called when the loop ends without update having asked: the terminal went away (SIGHUP,
    // end of input) or a quit from outside passed the filter. Nothing can be shown any more.
    std::function<void()> abandoned;
    std::function<void()> shown;  // after a frame has reached the terminal
    // Milliseconds until the program wants `timer` called (-1: not at all); asked before every
    // wait, so that work timed by the program runs however busy the terminal is.
    std::function<long()> msUntilTimer;
    std::function<void()> timer;
};

// Runs until update asks to end, a hang-up, or a failure. Returns 0; 1 when the terminal could
// not be taken over or failed; 128 + SIGHUP after a hang-up, as for a program the hang-up ended.
int runEventLoop(const LoopProgram& program);

// Callable from any thread: wakes the running loop with a Wake event. Returns false when no loop
// runs (not started yet, or already ended).
bool loopPostWake();
