// Decimal number parsing and formatting without the C locale's help: from_chars and to_chars
// ignore LC_NUMERIC, so a user's locale never turns "1.5" into 1.
#include "platform/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/text.h"

// Byte length of the white-space character starting at pos, 0 when there is none.
static size_t spaceLenAt(std::string_view s, size_t pos) {
    size_t n = static_cast<size_t>(utf8SeqLen(static_cast<unsigned char>(s[pos])));
    if (pos + n > s.size()) return 0;
    return isUnicodeSpace(decodeUtf8Char(s.substr(pos, n))) ? n : 0;
}

// Byte length of the white-space character ending just before end, 0 when there is none.
static size_t spaceLenBefore(std::string_view s, size_t end) {
    for (size_t n = 1; n <= 3 && n <= end; ++n) {
        if (utf8SeqLen(static_cast<unsigned char>(s[end - n])) != static_cast<int>(n)) continue;
        if (isUnicodeSpace(decodeUtf8Char(s.substr(end - n, n)))) return n;
    }
    return 0;
}

std::string_view trimSpace(std::string_view s) {
    size_t start = 0, end = s.size();
    while (start < end) {
        size_t n = spaceLenAt(s, start);
        if (n == 0) break;
        start += n;
    }
    while (end > start) {
        size_t n = spaceLenBefore(s.substr(0, end), end);
        if (n == 0 || end - n < start) break;
        end -= n;
    }
    return s.substr(start, end - start);
}

static bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The shape of a decimal number, found by scanning it once.
struct DecimalShape {
    bool valid = false;
    bool negative = false;
    // Decimal exponent of the leading non-zero digit plus one (the value is below 10^magnitude
    // and at least 10^(magnitude-1)); only meaningful when the mantissa is not zero.
    i64 magnitude = 0;
};

static DecimalShape scanDecimal(std::string_view s) {
    DecimalShape shape;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) shape.negative = s[i++] == '-';
    size_t digits = 0, intDigits = 0, fracZeros = 0;
    bool seenNonZero = false;
    while (i < s.size() && isDigit(s[i])) {
        if (s[i] != '0') seenNonZero = true;
        if (seenNonZero) ++intDigits;
        ++digits, ++i;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            if (s[i] != '0') seenNonZero = true;
            if (!seenNonZero) ++fracZeros;
            ++digits, ++i;
        }
    }
    if (digits == 0) return shape;
    i64 exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
        if (i == s.size() || !isDigit(s[i])) return shape;
        for (; i < s.size() && isDigit(s[i]); ++i) {
            // Saturate: beyond this every double has long since overflowed or underflowed.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
        }
        if (expNegative) exponent = -exponent;
    }
    if (i != s.size()) return shape;
    shape.valid = true;
    shape.magnitude =
        (intDigits > 0 ? static_cast<i64>(intDigits) : -static_cast<i64>(fracZeros)) + exponent;
    return shape;
}

double Val(std::string_view s) {
    s = trimSpace(s);
    DecimalShape shape = scanDecimal(s);
    if (!shape.valid) return 0;
    std::string_view body = (s[0] == '+') ? s.substr(1) : s;
    double value = 0;
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec == std::errc::result_out_of_range) {
        double big = shape.magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return shape.negative ? -big : big;
    }
    if (ec != std::errc() || ptr != body.data() + body.size()) return 0;
    return value;
}

i64 Int(double x) {
    if (std::isnan(x)) return 0;
    // 2^63 is exactly representable; every double at or above it is out of range.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (x >= kTwo63) return std::numeric_limits<i64>::max();
    if (x <= -kTwo63) return std::numeric_limits<i64>::min();
    return static_cast<i64>(x);
}

std::string formatG(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "+Inf" : "-Inf";
    // Shortest round-trip digits in scientific form, "-d.ddde+XX", then laid out again.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    size_t ePos = sci.find('e');
    std::string_view mantissa = sci.substr(0, ePos);
    int exponent = 0;
    std::string_view expText = sci.substr(ePos + 1);
    if (!expText.empty() && expText[0] == '+') expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);

    std::string out;
    if (!mantissa.empty() && mantissa[0] == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    if (exponent < -4 || exponent >= 6) {
        out += mantissa;
        out += exponent < 0 ? "e-" : "e+";
        int mag = exponent < 0 ? -exponent : exponent;
        if (mag < 10) out += '0';
        out += std::to_string(mag);
        return out;
    }
    std::string digits;
    for (char ch : mantissa) {
        if (ch != '.') digits += ch;
    }
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    size_t intLen = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intLen) {
        out += digits;
        out.append(intLen - digits.size(), '0');
    } else {
        out += digits.substr(0, intLen);
        out += '.';
        out += digits.substr(intLen);
    }
    return out;
}

bool isDecimalNumber(std::string_view s) {
    return scanDecimal(trimSpace(s)).valid;
}
