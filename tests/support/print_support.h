// Shared set-up for the print tests: a scratch directory with a bin folder put first on PATH, so
// that fake "lp" and "xdg-open" programs stand in for the system's; nothing reaches a printer or
// a viewer.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"

class PrintFixture : public ::testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;
    // A shell script named `name` in the fake bin folder.
    void fakeProgram(const std::string& name, const std::string& script);
    // PATH with only the fake bin folder (no system programs at all).
    void onlyFakePrograms();

    ScratchDir dir;
    std::string bin;

   private:
    std::string savedPath_;
};
