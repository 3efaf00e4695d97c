// The calculator: the evaluator over a table of expressions, and the box's keys.
#include "tools/calculator.h"

#include <gtest/gtest.h>

#include "input/keys.h"
#include "platform/numbers.h"
#include "support/document_support.h"

namespace {

// Each test starts with the one-line document "Total: " and the calculator open. The insert test
// shows that results land after that text.
class CalculatorTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        loadDocument({"Total: "}, {}, 0, 7);
        openCalculator();
    }
    static void type(const std::string& keys) {
        // Each character goes to Form_Key as its own key name, and a space goes as "space".
        for (char c : keys) Form_Key(c == ' ' ? "space" : std::string(1, c));
    }
};

// The values are python3's answers for the same text with every number a float.
TEST_F(CalculatorTest, EvaluatesAsPythonDoes) {
    const struct {
        const char* expr;
        double value;
    } cases[] = {
        {"2+3*4", 14.0},
        {"(2+3)*4", 20.0},
        {"-2*-3", 6.0},
        {"--3", 3.0},
        {"1/3", 0.3333333333333333},
        {"0.1+0.2", 0.30000000000000004},
        {"1000*1000", 1000000.0},
        {"1/100000", 1e-05},
        {" 8 - 2 - 1 ", 5.0},
        {"12/4/3", 1.0},
        {"+4", 4.0},
        {"1e308*1.5", 1.5e+308},
        {"2.5e-3*4", 0.01},
        {"1E3+.5", 1000.5},
        {"3-2-1.1", -0.10000000000000009},
        {"123456789*987654321", 1.2193263111263526e+17},
        {"2/3-1/3", 0.3333333333333333},
        {"-(4-10)/3", 2.0},
        {"((((1.5))))*2", 3.0},
    };
    for (const auto& c : cases) {
        const CalcOutcome out = calcEvaluate(c.expr);
        EXPECT_TRUE(out.ok) << c.expr << ": " << out.error;
        // The comparison is exact, so the evaluator must give the very same double: 0.1+0.2 must
        // be 0.30000000000000004, not 0.3.
        EXPECT_EQ(out.value, c.value) << c.expr;
    }
}

TEST_F(CalculatorTest, PercentIsAPercentage) {
    const struct {
        const char* expr;
        double value;
    } cases[] = {
        {"200*15%", 30},   {"15%", 0.15}, {"200+15%", 230},    {"200-15%", 170},
        {"(100+100)%", 2}, {"50%*4", 2},  {"1000/10%", 10000},
    };
    // After + or -, a percent is a share of the left operand: 200+15% is 200+30 = 230. Elsewhere
    // it divides by 100: 15% is 0.15, and 1000/10% is 1000/0.1 = 10000.
    for (const auto& c : cases) {
        const CalcOutcome out = calcEvaluate(c.expr);
        EXPECT_TRUE(out.ok) << c.expr << ": " << out.error;
        EXPECT_DOUBLE_EQ(out.value, c.value) << c.expr;
    }
}

// Every one of these once gave a number.
TEST_F(CalculatorTest, MalformedInputNamesWhereItWentWrong) {
    const struct {
        std::string expr, error;
    } cases[] = {
        {"7/0", "Error: division by zero"},
        {"1/(2-2)", "Error: division by zero"},
        {"2++", "Error: unexpected end at 4"},
        {"2 3", "Error: unexpected '3' at 3"},
        {"(", "Error: unexpected end at 2"},
        {"(2+3", "Error: missing ')' at 5"},
        {"2+3)", "Error: ')' without its '(' at 4"},
        {"1.2.3", "Error: unexpected '.' at 4"},
        {"2*3(4)", "Error: unexpected '(' at 4"},
        {"50%2", "Error: unexpected '2' at 4"},
        {"2*+", "Error: unexpected end at 4"},
        {"1e", "Error: unexpected end at 3"},
        {"1e+x", "Error: unexpected 'x' at 4"},
        {"1e999", "Error: number out of range at 1"},
        {"2+1e999", "Error: number out of range at 3"},
        {"1e308*10", "Error: result out of range at 6"},
        {"abc", "Error: unexpected 'a' at 1"},
        {"", "Error: unexpected end at 1"},
        {"2\x01", "Error: unexpected byte 0x01 at 2"},
        {std::string(600, '(') + "1" + std::string(600, ')'), "Error: nested too deeply at 501"},
        {std::string(200000, '-') + "1", "Error: nested too deeply at 501"},
    };
    // Positions in the messages count from 1. "2++" fails at 4, one past its end, and "2 3" fails
    // at its '3'. Both 600 parentheses and 200000 minus signs trip the nesting limit at 501, so
    // unary minus counts toward the same depth.
    for (const auto& c : cases) {
        // Only the first 20 characters go into the trace, so the long expressions stay out of
        // failure output.
        SCOPED_TRACE(c.expr.substr(0, 20));
        const CalcOutcome out = calcEvaluate(c.expr);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.error, c.error);
    }
    // Underflow is zero, not an error.
    EXPECT_EQ(calcEvaluate("1e-999").value, 0.0);
}

TEST_F(CalculatorTest, DisplaysFifteenDigitsWithoutAnExponentWhereTheyFit) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1000000, "1000000"},
        {1.0 / 3, "0.333333333333333"},
        {0.1 + 0.2, "0.3"},
        {-2.5, "-2.5"},
        {123456789012345, "123456789012345"},
        {1e15, "1e+15"},
        {1.5e20, "1.5e+20"},
        {0.00001, "0.00001"},
        {1.25e-7, "0.000000125"},
        {1.25e-8, "1.25e-08"},
        {-0.0, "0"},
    };
    // Fifteen significant digits are kept. 1/3 shows fifteen 3s, 0.1+0.2 rounds to 0.3, and
    // 123456789012345 fits, but 1e15 would need sixteen digits and takes an exponent. Small values
    // stay plain through 1.25e-7 and switch at 1.25e-8. -0.0 shows as "0".
    for (const auto& c : cases) EXPECT_EQ(calcDisplay(c.value), c.text) << c.value;
}

// A chained calculation goes on from the exact value, whatever the display rounded away.
TEST_F(CalculatorTest, ChainingKeepsFullPrecision) {
    type("1000000");
    Form_Key("enter");
    EXPECT_EQ(gCalcResult, "1000000");
    type("*2");
    Form_Key("enter");
    EXPECT_EQ(gCalcResult, "2000000");
    // C clears the input, so the next calculation does not chain onto 2000000.
    Form_Key("C");
    type("1/3");
    Form_Key("enter");
    EXPECT_EQ(gCalcResult, "0.333333333333333");
    type("*3");
    Form_Key("enter");
    EXPECT_EQ(gCalcResult, "1");
    // Typing the shown digits anew means those digits.
    type("0.333333333333333*3");
    Form_Key("enter");
    EXPECT_EQ(gCalcResult, "0.999999999999999");
    // Exponents are typed with e or E.
    type("2e3");
    Form_Key("enter");
    EXPECT_EQ(gCalcResult, "2000");
    type("*1E-3");
    Form_Key("enter");
    EXPECT_EQ(gCalcResult, "2");
}

TEST_F(CalculatorTest, AnErrorStaysOnTheTapeAndTheInputCanBeMended) {
    type("2++");
    Form_Key("enter");
    // A failed calculation leaves the input as typed, so "3" is appended to it, and "2++3" gives
    // 5.
    EXPECT_EQ(gCalcResult, "Error: unexpected end at 4");
    EXPECT_EQ(gCalcInput, "2++");
    type("3");
    Form_Key("enter");
    EXPECT_EQ(gCalcResult, "5");
    // The tape writes "expr = result" for a value and the expression followed by two spaces and
    // the error for a failure.
    EXPECT_EQ(gCalcTape, (std::vector<std::string>{"2++  Error: unexpected end at 4", "2++3 = 5"}));
    type("/0");
    Form_Key("enter");
    Form_Key("I");  // an error is never put into the text
    EXPECT_EQ(gLines[0], "Total: ");
}

TEST_F(CalculatorTest, KeysChainResultsAndKeepATapeOfSix) {
    type("12");
    Form_Key("enter");
    // After enter the input holds the result, so "*3" chains onto it: 12*3 = 36.
    EXPECT_EQ(gCalcInput, "12");
    type("*3");
    Form_Key("enter");
    EXPECT_EQ(gCalcResult, "36");
    type("5");  // a digit starts afresh after a result
    EXPECT_EQ(gCalcInput, "5");
    Form_Key("enter");
    type("+");
    EXPECT_EQ(gCalcInput, "5+");
    // Backspace removes the "+". The other three keys leave the input alone, and ctrl+k leaves no
    // prefix pending.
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
    // Escape closes without inserting and clears the message. The next key then goes to the
    // document as typed text.
    Form_Key("esc");
    EXPECT_FALSE(gCalcOpen);
    EXPECT_EQ(gMessage, "");
    Form_Key("x");
    EXPECT_EQ(gLines[0], "Total: 14x");
}

}  // namespace
