// A random event-stream driver over the whole program: sessions start as the program does
// (settings file, command line), are brought into one of the program's modes, and then take
// random keys, mouse presses, drags and wheel turns, pastes of every size, window sizes from 1x1
// to 400x120, timer wake-ups and requests to quit, each handed to the shell's Update and
// followed by its View, exactly as the event loop does. After every event the document's
// invariants must hold and every screen must fit its window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DriveLimits {
    uint64_t seed = 1;
    long events = 1000;  // events to send in all ...
    double seconds = 0;  // ... or, when above zero, for this long instead
};

struct DriveResult {
    bool ok = true;
    long events = 0;                     // events sent
    long sessions = 0;                   // sessions started
    std::string failure;                 // what broke, with the seed and the events that led there
    std::vector<std::string> modesSeen;  // the modes sessions were started for
    std::vector<std::string> modesReached;  // the modes a session got into
};

// The modes a session can be brought into, by name.
std::vector<std::string> driverModeNames();

// Runs sessions in a scratch folder (the working directory and HOME while it runs) until the
// limits are reached or an invariant breaks.
DriveResult driveRandomEvents(const DriveLimits& limits);
