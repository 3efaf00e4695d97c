// The whole program under random event streams in every mode. The test run sends a fixed number
// of events from fixed seeds; scripts/drive.sh runs it for as long as asked, with the seed and
// the time (or event count) in QY_DRIVE_SEED, QY_DRIVE_SECONDS and QY_DRIVE_EVENTS.
#include "support/event_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

TEST(EventDriver, RandomEventsInEveryModeKeepTheProgramSound) {
    DriveLimits limits;
    limits.seed = 1;
    limits.events = 3000;
    const char* seed = std::getenv("QY_DRIVE_SEED");
    const char* seconds = std::getenv("QY_DRIVE_SECONDS");
    const char* events = std::getenv("QY_DRIVE_EVENTS");
    if (seed != nullptr) limits.seed = std::strtoull(seed, nullptr, 10);
    if (seconds != nullptr) limits.seconds = std::strtod(seconds, nullptr);
    if (events != nullptr) limits.events = std::strtol(events, nullptr, 10);
    const DriveResult r = driveRandomEvents(limits);
    ASSERT_TRUE(r.ok) << r.failure;
    std::printf("drove %ld events in %ld sessions from seed %llu\n", r.events, r.sessions,
                static_cast<unsigned long long>(limits.seed));
    EXPECT_EQ(r.modesSeen.size(), driverModeNames().size()) << "some modes were never started";
    std::string unreached;
    for (const std::string& mode : driverModeNames())
        if (std::find(r.modesReached.begin(), r.modesReached.end(), mode) == r.modesReached.end())
            unreached += " \"" + mode + "\"";
    if (!unreached.empty()) std::printf("modes the events never got into:%s\n", unreached.c_str());
}

}  // namespace
