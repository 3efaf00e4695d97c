// The main function of the unit and end-to-end test programs: GoogleTest with the fakes that keep
// every test away from the desktop.
#include <gtest/gtest.h>

#include "support/no_desktop.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new NoDesktopEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new NoDesktopListener);
    return RUN_ALL_TESTS();
}
