// What handlers ask of the shell: that the key counts as consumed, that the loop end, that it
// wake, and that auto-scroll start or stop. Like the globals, this header is open to every layer:
// a handler reaches the shell through it and never through the shell's own header.
#pragma once

#include <functional>

#include "platform/measures.h"

void ConsumeKey();
void RequestQuit();
// Callable from any thread: the loop gets a wake event and runs Form_Wake on its own thread.
void postWake();

// Auto-scroll in a direction (-1 up, 1 down): sets gAutoScroll and starts the ticker, a thread
// that wakes the loop every 110 ms until auto-scroll stops. A new start retires the ticker of
// the one before, so one ticker wakes the loop at a time.
void startAutoScroll(i64 direction);
void stopAutoScroll();
// The body of the ticker of the latest start; it returns once gAutoScroll is 0 or a newer start
// has taken over.
void autoScrollTick();

// --- Timer threads ----------------------------------------------------------------------------
// The shell owns the short-lived timer threads (the ticker and the resize popup's timer); each
// only posts wake events. startTimerThread runs `body` on a detached thread of its own.
using TimerBody = std::function<void()>;
void startTimerThread(TimerBody body);
// Tests put their own starter in place (null brings back real threads), so that no unit test
// starts a thread and a test can run a timer's body when it chooses.
void setTimerStarterForTest(void (*starter)(TimerBody body));
