#include "screen/fit.h"

#include <gtest/gtest.h>

namespace {

TEST(QyFit, PadsOrCutsByBytes) {
    EXPECT_EQ(qyFit("abc", 5), "abc  ");
    EXPECT_EQ(qyFit("abcdef", 3), "abc");
    EXPECT_EQ(qyFit("abc", 0), "");
    EXPECT_EQ(qyFit("abc", -2), "");
    EXPECT_EQ(qyFit("é", 3), "é ");  // two bytes plus one space
}

TEST(FitChars, PadsOrCutsByCharacters) {
    EXPECT_EQ(fitChars("é€x", 2), "é€");
    EXPECT_EQ(fitChars("é", 3), "é  ");
    EXPECT_EQ(fitChars("abc", 0), "");
}

}  // namespace
