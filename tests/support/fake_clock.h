// A clock the test moves by hand, standing in for the system clock where the mouse times double
// clicks. Installed while the object lives.
#pragma once

#include <chrono>

class FakeMouseClock {
   public:
    FakeMouseClock();
    ~FakeMouseClock();
    FakeMouseClock(const FakeMouseClock&) = delete;
    FakeMouseClock& operator=(const FakeMouseClock&) = delete;

    void advance(std::chrono::milliseconds ms);
};
