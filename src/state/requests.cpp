// Requests from handlers to the shell, and the timer threads the shell owns. The threads touch
// only the atomic globals they share with the loop and wake it; all work happens on the loop.
#include "state/requests.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/event_loop.h"
#include "state/globals.h"

static void (*testTimerStarter)(TimerBody body) = nullptr;

// Every start of auto-scroll gets the next ticket, and only the ticker holding the latest one
// wakes the loop. A ticker still asleep from a scroll stopped and started again within one tick
// then ends instead of running beside the new one and doubling the speed.
static std::atomic<i64> latestTicket{0};

static bool tickerCurrent(i64 ticket) {
    return gAutoScroll.load() != 0 && latestTicket.load() == ticket;
}

static void runTicker(i64 ticket) {
    while (tickerCurrent(ticket)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(110));
        if (tickerCurrent(ticket)) postWake();
    }
}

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
    const i64 ticket = ++latestTicket;
    startTimerThread([ticket] { runTicker(ticket); });
}

void stopAutoScroll() {
    gAutoScroll = 0;
}

void autoScrollTick() {
    runTicker(latestTicket.load());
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
