// Requests from handlers to the shell, and the timer threads the shell owns. The threads touch
// only the atomic globals they share with the loop and wake it; all work happens on the loop.
#include "shell/requests.h"

#include <chrono>
#include <thread>

#include "platform/event_loop.h"
#include "shell/globals.h"

static void (*testTimerStarter)(TimerBody body) = nullptr;

void ConsumeKey() {
    keyConsumed = true;
}

void RequestQuit() {
    quitRequested = true;
}

void postWake() {
    loopPostWake();
}

void startAutoScroll(i64 direction) {
    gAutoScroll = direction;
    startTimerThread(autoScrollTick);
}

void stopAutoScroll() {
    gAutoScroll = 0;
}

void autoScrollTick() {
    while (gAutoScroll.load() != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(110));
        postWake();
    }
}

void startTimerThread(TimerBody body) {
    if (testTimerStarter != nullptr) {
        testTimerStarter(std::move(body));
        return;
    }
    std::thread(std::move(body)).detach();
}

void setTimerStarterForTest(void (*starter)(TimerBody body)) {
    testTimerStarter = starter;
}
