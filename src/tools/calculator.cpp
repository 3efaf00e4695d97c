// The calculator. Evaluation happens while reading, without a tree; errors do not exist: a
// character that fits nowhere ends the expression, and division by zero gives 0.
#include "tools/calculator.h"

#include <algorithm>

#include "document/editing.h"
#include "platform/numbers.h"
#include "shell/globals.h"

// Nesting deeper than this (parentheses or signs) ends the evaluation there, so that no input
// can exhaust the stack.
static constexpr int kMaxDepth = 500;
static int gCalcDepth = 0;

static constexpr size_t kTapeLength = 6;

void openCalculator() {
    gCalcOpen = true;
    gCalcInput.clear();
    gCalcResult.clear();
}

void closeCalculator() {
    gCalcOpen = false;
}

char calcPeek() {
    if (gCalcPos < 0 || gCalcPos >= static_cast<i64>(gCalcSrc.size())) return 0;
    return gCalcSrc[static_cast<size_t>(gCalcPos)];
}

void calcSkip() {
    while (calcPeek() == ' ') ++gCalcPos;
}

double calcNumber() {
    const i64 start = gCalcPos;
    for (char c = calcPeek(); (c >= '0' && c <= '9') || c == '.'; c = calcPeek()) ++gCalcPos;
    return Val(std::string_view(gCalcSrc).substr(static_cast<size_t>(start),
                                                 static_cast<size_t>(gCalcPos - start)));
}

double calcFactor() {
    calcSkip();
    if (gCalcDepth >= kMaxDepth) {
        gCalcPos = static_cast<i64>(gCalcSrc.size());
        return 0;
    }
    ++gCalcDepth;
    double value;
    const char c = calcPeek();
    if (c == '(') {
        ++gCalcPos;
        value = calcExpr();
        calcSkip();
        if (calcPeek() == ')') ++gCalcPos;
    } else if (c == '-') {
        ++gCalcPos;
        value = -calcFactor();
    } else if (c == '+') {
        ++gCalcPos;
        value = calcFactor();
    } else {
        value = calcNumber();
    }
    --gCalcDepth;
    return value;
}

double calcTerm() {
    double value = calcFactor();
    for (;;) {
        calcSkip();
        const char op = calcPeek();
        if (op != '*' && op != '/') return value;
        ++gCalcPos;
        const double rhs = calcFactor();
        if (op == '*')
            value *= rhs;
        else
            value = rhs == 0 ? 0 : value / rhs;
    }
}

double calcExpr() {
    double value = calcTerm();
    for (;;) {
        calcSkip();
        const char op = calcPeek();
        if (op != '+' && op != '-') return value;
        ++gCalcPos;
        const double rhs = calcTerm();
        value = op == '+' ? value + rhs : value - rhs;
    }
}

double calcEvaluate(const std::string& expr) {
    gCalcSrc = expr;
    gCalcPos = 0;
    gCalcDepth = 0;
    // Adding zero turns a negative zero into 0, the only zero a result shows.
    return calcExpr() + 0.0;
}

void calcEnter() {
    if (trimSpace(gCalcInput).empty()) return;
    gCalcResult = formatG(calcEvaluate(gCalcInput));
    gCalcTape.push_back(gCalcInput + " = " + gCalcResult);
    if (gCalcTape.size() > kTapeLength)
        gCalcTape.erase(gCalcTape.begin(), gCalcTape.begin() + static_cast<std::ptrdiff_t>(
                                                                   gCalcTape.size() - kTapeLength));
    gCalcInput = gCalcResult;
    gCalcJustEval = true;
}

void calcType(char ch) {
    if (ch == ' ') {
        gCalcInput += ' ';
        return;
    }
    if (gCalcJustEval) {
        // An operator continues from the result; a digit or parenthesis starts afresh.
        if (std::string_view("+-*/.%").find(ch) == std::string_view::npos) gCalcInput.clear();
        gCalcJustEval = false;
    }
    gCalcInput += ch;
}

void calcBackspace() {
    if (!gCalcInput.empty()) gCalcInput.pop_back();
    gCalcJustEval = false;
}

void calcClear() {
    gCalcInput.clear();
    gCalcJustEval = false;
}

void calcInsertResult() {
    if (!gCalcResult.empty()) insertTextAtCursor(gCalcResult);
    gCalcOpen = false;
    gMessage = "Result inserted";
}
