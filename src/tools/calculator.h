// The pocket calculator: a recursive evaluator of + - * / and parentheses in double precision,
// its input line and its tape of the last six calculations.
#pragma once

#include <string>

void openCalculator();
void closeCalculator();

// The evaluator reads gCalcSrc from gCalcPos and moves gCalcPos past what it used.
double calcExpr();
double calcTerm();
double calcFactor();
double calcNumber();
void calcSkip();
// The byte at gCalcPos, or 0 at the end.
char calcPeek();

// Evaluates a whole expression; whatever follows the first character that fits nowhere is
// ignored.
double calcEvaluate(const std::string& expr);

// Enter: evaluates the input, records it on the tape and leaves the result as the new input.
void calcEnter();
// Appends one of "0123456789+-*/().%" or a space to the input.
void calcType(char ch);
void calcBackspace();
void calcClear();
// Inserts the last result at the cursor and closes the calculator.
void calcInsertResult();
