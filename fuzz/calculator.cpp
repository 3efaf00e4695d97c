// Calculator input: the bytes as one expression, and as keys typed into the calculator box (a
// few letters stand for its commands). The parser must stay inside its text, and a result put
// into the document must leave it sound.
#include "tools/calculator.h"

#include <cmath>
#include <cstdint>

#include "document/buffer.h"
#include "fuzz_check.h"
#include "state/globals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetGlobals();
    const std::string expr(bytesOf(data, size));
    const CalcOutcome first = calcEvaluate(expr);
    FUZZ_CHECK(gCalcPos >= 0 && gCalcPos <= static_cast<i64>(expr.size()),
               "the parser left its text");
    FUZZ_CHECK(first.ok ? std::isfinite(first.value) : first.error.rfind("Error: ", 0) == 0,
               "neither a number nor an error");
    const CalcOutcome again = calcEvaluate(expr);
    FUZZ_CHECK(again.ok == first.ok && again.value == first.value && again.error == first.error,
               "the same text, another answer");

    setDoc("total: ");
    gCol = 7;
    ensureHardLen();
    openCalculator();
    for (char c : expr) {
        switch (c) {
            case '=':
                calcEnter();
                break;
            case 'b':
                calcBackspace();
                break;
            case 'c':
                calcClear();
                break;
            case 'i':
                calcInsertResult();
                openCalculator();
                break;
            default:
                if (std::string_view("0123456789+-*/().%eE ").find(c) != std::string_view::npos)
                    calcType(c);
        }
        FUZZ_CHECK(gCalcTape.size() <= 6, "the tape grew past six calculations");
    }
    FUZZ_CHECK(documentInvariantError().empty(), "a result broke the document");
    return 0;
}
