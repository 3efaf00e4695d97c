// The calculator: the evaluator over a table of expressions, and the box's keys.
#include "tools/calculator.h"

#include <gtest/gtest.h>

#include "input/keys.h"
#include "platform/numbers.h"
#include "support/document_support.h"

namespace {

class CalculatorTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        loadDocument({"Total: "}, {}, 0, 7);
        openCalculator();
    }
    static void type(const std::string& keys) {
        for (char c : keys) Form_Key(c == ' ' ? "space" : std::string(1, c));
    }
};

TEST_F(CalculatorTest, EvaluatesExpressions) {
    struct Case {
        const char* expr;
        const char* result;
    } cases[] = {
        {"2+3*4", "14"},
        {"(2+3)*4", "20"},
        {"-2*-3", "6"},
        {"--3", "3"},
        {"(2+3", "5"},
        {"7/0", "0"},
        {"1/3", "0.3333333333333333"},
        {"0.1+0.2", "0.30000000000000004"},
        {"1000*1000", "1e+06"},
        {"999999", "999999"},
        {"1/100000", "1e-05"},
        {"2 x 3", "2"},
        {"abc", "0"},
        {"1.2.3+1", "1"},
        {"50%2", "50"},
        {" 8 - 2 - 1 ", "5"},
        {"12/4/3", "1"},
        {"+4", "4"},
        {"2*(3", "6"},
        {"1e308*10", "1"},  // "e" fits nowhere: evaluation ends there
        {"", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatG(calcEvaluate(c.expr)), c.result) << c.expr;
    EXPECT_EQ(formatG(calcEvaluate("-1" + std::string(400, '0'))), "-Inf");
    // Nesting too deep for the stack ends the evaluation.
    EXPECT_EQ(formatG(calcEvaluate(std::string(200000, '(') + "1")), "0");
    EXPECT_EQ(formatG(calcEvaluate(std::string(200000, '-') + "1")), "0");
}

TEST_F(CalculatorTest, KeysChainResultsAndKeepATapeOfSix) {
    type("12");
    Form_Key("enter");
    EXPECT_EQ(gCalcInput, "12");
    type("*3");
    Form_Key("enter");
    EXPECT_EQ(gCalcResult, "36");
    type("5");  // a digit starts afresh after a result
    EXPECT_EQ(gCalcInput, "5");
    Form_Key("enter");
    type("+");
    EXPECT_EQ(gCalcInput, "5+");
    for (const char* k : {"backspace", "x", "f1", "ctrl+k"}) Form_Key(k);
    EXPECT_EQ(gCalcInput, "5");
    EXPECT_EQ(gPrefix, "");
    Form_Key("C");
    EXPECT_EQ(gCalcInput, "");
    Form_Key("enter");  // blank input: nothing
    for (const char* e : {"1", "2", "3", "4", "5"}) {
        type(e);
        Form_Key("enter");
    }
    // Eight calculations: the oldest two have gone.
    EXPECT_EQ(gCalcTape,
              (std::vector<std::string>{"5 = 5", "1 = 1", "2 = 2", "3 = 3", "4 = 4", "5 = 5"}));
}

TEST_F(CalculatorTest, InsertAndEscapeClose) {
    type("2+3*4");
    Form_Key("enter");
    Form_Key("I");
    EXPECT_FALSE(gCalcOpen);
    EXPECT_EQ(gLines[0], "Total: 14");
    EXPECT_EQ(gMessage, "Result inserted");

    openCalculator();  // reopening keeps the tape but not the result
    EXPECT_EQ(gCalcTape.size(), 1u);
    Form_Key("i");
    EXPECT_EQ(gLines[0], "Total: 14");
    EXPECT_EQ(gMessage, "Result inserted");

    openCalculator();
    Form_Key("esc");
    EXPECT_FALSE(gCalcOpen);
    EXPECT_EQ(gMessage, "");
    Form_Key("x");
    EXPECT_EQ(gLines[0], "Total: 14x");
}

}  // namespace
