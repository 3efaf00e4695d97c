// The calculator. Evaluation happens while reading, without a tree. A calculator that answers
// a wrong number is worse than none, so whatever cannot be read stops the evaluation with a
// message that points at the character where it went wrong.
#include "tools/calculator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/editing.h"
#include "platform/numbers.h"
#include "state/globals.h"

// Nesting deeper than this (parentheses or signs) is an error, so that no input can exhaust
// the stack.
static constexpr int kMaxDepth = 500;
static constexpr size_t kTapeLength = 6;

namespace {
// The evaluation under way: how deep it is, and the first error met (empty while none).
struct CalcRun {
    int depth = 0;
    std::string error;
};
// What a term came to, and whether it was a bare percentage ("15%"), which a sum applies to
// the running total as pocket calculators do: 200 + 15% is 230.
struct CalcValue {
    double value = 0;
    bool percent = false;
};
}  // namespace

static CalcRun gRun;

void openCalculator() {
    gCalcOpen = true;
    gCalcInput.clear();
    gCalcResult.clear();
    gCalcExactText.clear();
}

void closeCalculator() {
    gCalcOpen = false;
}

static char peek() {
    if (gCalcPos < 0 || gCalcPos >= static_cast<i64>(gCalcSrc.size())) return 0;
    return gCalcSrc[static_cast<size_t>(gCalcPos)];
}

static void skipSpaces() {
    while (peek() == ' ') ++gCalcPos;
}

static bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

static bool failed() {
    return !gRun.error.empty();
}

static void fail(const std::string& why, i64 at) {
    if (failed()) return;
    gRun.error = "Error: " + why + " at " + std::to_string(at + 1);
}

// The character at the parser names itself in an error; bytes outside printable ASCII are
// named by their code, so the message line never receives a control byte.
static void failUnexpected() {
    if (gCalcPos >= static_cast<i64>(gCalcSrc.size())) return fail("unexpected end", gCalcPos);
    const auto c = static_cast<unsigned char>(peek());
    char name[16];
    if (c >= 0x20 && c < 0x7f)
        std::snprintf(name, sizeof name, "'%c'", c);
    else
        std::snprintf(name, sizeof name, "byte 0x%02X", c);
    fail(std::string("unexpected ") + name, gCalcPos);
}

// A result that left the range of doubles cannot be shown as a number.
static double checked(double value, i64 at) {
    if (!std::isfinite(value)) fail("result out of range", at);
    return value;
}

// digits [. digits] [e [+-] digits], or . digits
static double readNumber() {
    const i64 start = gCalcPos;
    bool digits = false;
    while (isDigit(peek())) ++gCalcPos, digits = true;
    if (peek() == '.') {
        ++gCalcPos;
        while (isDigit(peek())) ++gCalcPos, digits = true;
    }
    if (!digits) {
        gCalcPos = start;
        failUnexpected();
        return 0;
    }
    if (peek() == 'e' || peek() == 'E') {
        ++gCalcPos;
        if (peek() == '+' || peek() == '-') ++gCalcPos;
        if (!isDigit(peek())) {
            failUnexpected();
            return 0;
        }
        while (isDigit(peek())) ++gCalcPos;
    }
    // Val gives an infinity for a number too large for a double, zero for one too small.
    const double value = Val(std::string_view(gCalcSrc).substr(
        static_cast<size_t>(start), static_cast<size_t>(gCalcPos - start)));
    if (!std::isfinite(value)) fail("number out of range", start);
    return value;
}

static CalcValue readSum();

// The last result at the very start of the input stands for its exact value, as long as the
// text after it does not go on with the same number.
static bool atChainedResult() {
    if (gCalcPos != 0 || gCalcExactText.empty()) return false;
    if (gCalcSrc.compare(0, gCalcExactText.size(), gCalcExactText) != 0) return false;
    const size_t after = gCalcExactText.size();
    if (after >= gCalcSrc.size()) return true;
    const char next = gCalcSrc[after];
    return !isDigit(next) && next != '.' && next != 'e' && next != 'E';
}

static CalcValue readFactor() {
    skipSpaces();
    if (gRun.depth >= kMaxDepth) {
        fail("nested too deeply", gCalcPos);
        return {};
    }
    ++gRun.depth;
    CalcValue v;
    const char c = peek();
    if (atChainedResult()) {
        v.value = gCalcExact;
        gCalcPos = static_cast<i64>(gCalcExactText.size());
    } else if (c == '-' || c == '+') {
        ++gCalcPos;
        v = readFactor();
        if (c == '-') v.value = -v.value;
    } else if (c == '(') {
        ++gCalcPos;
        v = {readSum().value, false};
        skipSpaces();
        if (peek() == ')') {
            ++gCalcPos;
        } else if (!failed()) {
            if (peek() == 0) fail("missing ')'", gCalcPos);
            failUnexpected();
        }
    } else {
        v.value = readNumber();
    }
    // Postfix percent signs.
    for (skipSpaces(); !failed() && peek() == '%'; skipSpaces()) {
        ++gCalcPos;
        v = {v.value / 100, true};
    }
    --gRun.depth;
    return v;
}

static CalcValue readTerm() {
    CalcValue v = readFactor();
    for (skipSpaces(); !failed(); skipSpaces()) {
        const char op = peek();
        if (op != '*' && op != '/') break;
        const i64 at = gCalcPos++;
        const double rhs = readFactor().value;
        if (failed()) break;
        if (op == '/' && rhs == 0) {
            gRun.error = "Error: division by zero";
            break;
        }
        v = {checked(op == '*' ? v.value * rhs : v.value / rhs, at), false};
    }
    return v;
}

static CalcValue readSum() {
    CalcValue v = readTerm();
    for (skipSpaces(); !failed(); skipSpaces()) {
        const char op = peek();
        if (op != '+' && op != '-') break;
        const i64 at = gCalcPos++;
        const CalcValue rhs = readTerm();
        if (failed()) break;
        const double amount = rhs.percent ? v.value * rhs.value : rhs.value;
        v = {checked(op == '+' ? v.value + amount : v.value - amount, at), false};
    }
    return v;
}

CalcOutcome calcEvaluate(const std::string& expr) {
    gCalcSrc = expr;
    gCalcPos = 0;
    gRun = {};
    const double value = readSum().value;
    skipSpaces();
    if (!failed() && gCalcPos < static_cast<i64>(gCalcSrc.size())) {
        if (peek() == ')') fail("')' without its '('", gCalcPos);
        failUnexpected();
    }
    if (failed()) return {false, 0, gRun.error};
    // Adding zero turns a negative zero into 0, the only zero a result shows.
    return {true, value + 0.0, ""};
}

std::string calcDisplay(double value) {
    if (!std::isfinite(value)) return formatG(value);
    if (value == 0) return "0";
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    std::string text;
    if (exponent >= -7 && exponent < 15) {
        std::snprintf(buf, sizeof buf, "%.*f", 14 - exponent, value);
        text = buf;
        if (text.find('.') != std::string::npos) {
            while (text.back() == '0') text.pop_back();
            if (text.back() == '.') text.pop_back();
        }
    } else {
        text = buf;
        const size_t e = text.find('e');
        size_t end = e;
        while (text[end - 1] == '0') --end;
        if (text[end - 1] == '.') --end;
        text.erase(end, e - end);
    }
    return text == "-0" ? "0" : text;
}

void calcEnter() {
    if (trimSpace(gCalcInput).empty()) return;
    const CalcOutcome out = calcEvaluate(gCalcInput);
    gCalcResult = out.ok ? calcDisplay(out.value) : out.error;
    gCalcTape.push_back(gCalcInput + (out.ok ? " = " : "  ") + gCalcResult);
    if (gCalcTape.size() > kTapeLength)
        gCalcTape.erase(gCalcTape.begin(), gCalcTape.begin() + static_cast<std::ptrdiff_t>(
                                                                   gCalcTape.size() - kTapeLength));
    if (!out.ok) {
        // The input stays as typed, so the mistake can be mended where the message points.
        gCalcJustEval = false;
        return;
    }
    gCalcInput = gCalcResult;
    gCalcExact = out.value;
    gCalcExactText = gCalcResult;
    gCalcJustEval = true;
}

void calcType(char ch) {
    if (ch == ' ') {
        gCalcInput += ' ';
        return;
    }
    if (gCalcJustEval) {
        // An operator continues from the result; a digit or parenthesis starts afresh.
        if (std::string_view("+-*/%").find(ch) == std::string_view::npos) {
            gCalcInput.clear();
            gCalcExactText.clear();
        }
        gCalcJustEval = false;
    }
    gCalcInput += ch;
}

void calcBackspace() {
    if (!gCalcInput.empty()) gCalcInput.pop_back();
    if (gCalcInput.size() < gCalcExactText.size()) gCalcExactText.clear();
    gCalcJustEval = false;
}

void calcClear() {
    gCalcInput.clear();
    gCalcExactText.clear();
    gCalcJustEval = false;
}

void calcInsertResult() {
    if (!gCalcResult.empty() && gCalcResult.rfind("Error", 0) != 0) insertTextAtCursor(gCalcResult);
    gCalcOpen = false;
    gMessage = "Result inserted";
}
