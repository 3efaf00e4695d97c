// Reading numbers from answers and formatting results: whole-text parsing, saturation instead of
// overflow, and the shortest round-tripping "%g" layout.
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr i64 kMax = std::numeric_limits<i64>::max();
constexpr i64 kMin = std::numeric_limits<i64>::min();

// Val takes the whole trimmed text as one decimal number or gives 0, so a failed read and "0" look
// alike; hex, inf and nan are refused, overflow gives a signed infinity and underflow gives 0.
TEST(Numbers, ValReadsOnlyWholeDecimalNumbers) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"12", 12},
        {"  12\t", 12},
        {"\xC2\xA0 7\xE3\x80\x80", 7},  // no-break space and ideographic space around it
        {"-2.5", -2.5},
        {"+4", 4},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"2.5E-1", 0.25},
        {"1e+2", 100},
        {"", 0},
        {"   ", 0},
        {"x", 0},
        {"12abc", 0},
        {"1 2", 0},
        {"1,5", 0},
        {"--1", 0},
        {".", 0},
        {"-", 0},
        {"1e", 0},
        {"1e+", 0},
        {"e5", 0},
        {"0x10", 0},
        {"inf", 0},
        {"nan", 0},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e-400", 0},
        {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000001",
         0},
        {"1e99999999999999999999", kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Doubles are compared exactly, so each expected value here is one a decimal literal gives
        // without rounding, such as 0.25 or -2.5.
        EXPECT_EQ(Val(c.text), c.value);
    }
}

// Int cuts like a cast, but a plain cast of an out-of-range double to an integer is undefined
// behaviour; here values past either end clamp to the i64 limits and NaN gives 0.
TEST(Numbers, IntCutsTowardZeroAndSaturates) {
    struct Case {
        double x;
        i64 value;
    };
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {0.5, 0},
        {1e300, kMax},
        {-1e300, kMin},
        {kInf, kMax},
        {-kInf, kMin},
        {9223372036854775808.0, kMax},                 // 2^63, the first double past the range
        {-9223372036854775808.0, kMin},                // -2^63 is in range
        {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
        {std::nan(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(Int(c.x), c.value);
    }
}

// The exponent decides the layout: 123456 has exponent 5 and stays fixed, 1234567 has 6 and
// becomes "1.234567e+06"; 1e-5 has -5 and becomes "1e-05", with at least two exponent digits.
TEST(Numbers, FormatGIsShortestAndSwitchesToExponentOutsideMinus4To5) {
    struct Case {
        double x;
        const char* text;
    };
    const Case cases[] = {
        {6.5, "6.5"},
        {13.0 / 6.0, "2.1666666666666665"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1234.5, "1234.5"},
        {6, "6"},
        {100, "100"},
        {123456, "123456"},
        {1e6, "1e+06"},
        {1234567, "1.234567e+06"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {1e-5, "1e-05"},
        {-2.5e-7, "-2.5e-07"},
        {1e100, "1e+100"},
        {5e-324, "5e-324"},
        {0, "0"},
        {-0.0, "-0"},
        {-42, "-42"},
        {kInf, "+Inf"},
        {-kInf, "-Inf"},
        {std::nan(""), "NaN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatG(c.x), c.text);
    }
}

// Values that need 16 or 17 significant digits, one just under the fixed-layout edge, and the
// largest finite and smallest normal doubles must each read back bit for bit, with either sign.
TEST(Numbers, FormatGReadsBackAsTheSameDouble) {
    const double values[] = {1.0 / 3,
                             2.0 / 3 * 1e5,
                             123456.789,
                             9.999999999999999e5,
                             1e-4 / 3,
                             4.35e-5,
                             1.7976931348623157e308,
                             2.2250738585072014e-308};
    for (double x : values) {
        SCOPED_TRACE(formatG(x));
        EXPECT_EQ(Val(formatG(x)), x);
        EXPECT_EQ(Val(formatG(-x)), -x);
    }
}

// Both ends lose ASCII whitespace and whole UTF-8 space sequences, while bytes that form no
// complete sequence stay in place.
TEST(Numbers, TrimSpaceRemovesUnicodeSpacesButNotBrokenBytes) {
    EXPECT_EQ(trimSpace("\t a b \r\n"), "a b");
    EXPECT_EQ(trimSpace("\xE2\x80\x83x\xC2\x85"), "x");  // em space, next-line
    EXPECT_EQ(trimSpace(" \xC2"), "\xC2");               // a cut-off sequence is kept
    EXPECT_EQ(trimSpace("\xA0x"), "\xA0x");              // a lone continuation byte too
    EXPECT_EQ(trimSpace(" \t "), "");
}

}  // namespace
