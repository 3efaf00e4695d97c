// Decimal number text: reading a number the way answers and cells are read, and the shortest
// "%g" form that every message and result uses.
#pragma once

#include <string>
#include <string_view>

#include "platform/measures.h"

// s without leading and trailing white space (ASCII and the other Unicode space characters).
std::string_view trimSpace(std::string_view s);

// s, trimmed, read as a decimal floating-point number (optional sign, digits with an optional
// point, optional exponent); 0 when the whole trimmed text is not such a number. A number too
// large for a double gives an infinity.
double Val(std::string_view s);

// x as a signed 64-bit integer, the fraction cut toward zero, held inside the int64 range;
// NaN gives 0.
i64 Int(double x);

// The shortest text that reads back as x, in plain notation for decimal exponents -4 to 5 and
// as mantissa, "e", sign and at least two exponent digits otherwise: 6.5, 1e+06, 1e-05.
// Infinities are "+Inf" and "-Inf", NaN is "NaN".
std::string formatG(double x);

// True when s, trimmed, is a whole decimal number as Val reads it (so Val(s) is its value and
// not the 0 of an unreadable text).
bool isDecimalNumber(std::string_view s);
