// Keeps every test away from the machine's desktop and from threads of its own. Before each test:
// no display variable is set, so the clipboard code finds no desktop tool; fake clipboard tools
// that keep the text in a scratch file stand first on PATH, for the programs the end-to-end
// tests start too; and the shell's timer threads are recorded instead of started.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "state/requests.h"

// Registered by the tests' main function.
class NoDesktopEnvironment : public ::testing::Environment {
   public:
    void SetUp() override;
    void TearDown() override;
};

// Puts the test-wide fakes back in place before every test, whatever the last one changed.
class NoDesktopListener : public ::testing::EmptyTestEventListener {
   public:
    void OnTestStart(const ::testing::TestInfo& test) override;
};

// The timer bodies the shell was asked to start since the current test began, oldest first.
// A test runs one when it chooses.
std::vector<TimerBody>& startedTimers();
