// The pocket calculator: a recursive evaluator of + - * /, percentages and parentheses in double
// precision, its input line and its tape of the last six calculations.
#pragma once

#include <string>

void openCalculator();
void closeCalculator();

// What an expression comes to: a value, or an error message that names where the expression
// went wrong ("Error: unexpected '+' at 3", positions counted from 1).
struct CalcOutcome {
    bool ok = false;
    double value = 0;
    std::string error;
};

// Evaluates a whole expression; anything left over that fits nowhere is an error, never a
// number. The parser works through gCalcSrc and gCalcPos.
CalcOutcome calcEvaluate(const std::string& expr);

// A result as the box shows it: up to 15 significant digits, without an exponent where the
// number can be written out in that many digits.
std::string calcDisplay(double value);

// Enter: evaluates the input, records it (or its error) on the tape and leaves the result as
// the new input.
void calcEnter();
// Appends one of "0123456789+-*/().%eE" or a space to the input.
void calcType(char ch);
void calcBackspace();
void calcClear();
// Inserts the last result at the cursor and closes the calculator.
void calcInsertResult();
