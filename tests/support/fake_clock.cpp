/*
 * Gives the mouse a hand-moved time: the constructor installs it, advance moves it, the destructor
 * removes it.
 */
#include "support/fake_clock.h"

#include "input/mouse.h"

static WallTime fakeNow;

FakeMouseClock::FakeMouseClock() {
    fakeNow = WallTime{} + std::chrono::hours(24 * 365 * 50);
    setMouseClock([] { return fakeNow; });
}

FakeMouseClock::~FakeMouseClock() {
    setMouseClock(nullptr);
}

void FakeMouseClock::advance(std::chrono::milliseconds ms) {
    fakeNow += ms;
}
