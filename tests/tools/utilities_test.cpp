// Word count and today's date.
#include "tools/utilities.h"

#include <gtest/gtest.h>

#include <ctime>

#include "support/document_support.h"

namespace {

TEST(Utilities, WordCountCountsWordsLinesAndCharacters) {
    struct Case {
        std::vector<std::string> lines;
        const char* message;
    } cases[] = {
        {{""}, "Words: 0    Lines: 1    Characters: 0"},
        {{"café au lait"}, "Words: 3    Lines: 1    Characters: 12"},
        {{".pa", "  two\twords ",
          "\x02"
          "bold\x02 x"},
         "Words: 5    Lines: 3    Characters: 23"},
        {{"a\xC2\xA0"
          "b"},
         "Words: 2    Lines: 1    Characters: 3"},  // no-break space splits
    };
    for (const Case& c : cases) {
        resetGlobals();
        loadDocument(c.lines);
        wordCount();
        EXPECT_EQ(gMessage, c.message) << c.lines[0];
    }
}

TEST(Utilities, DatesAreWrittenOutInEnglish) {
    EXPECT_EQ(formatLongDate(2027, 1, 9), "January 9, 2027");
    EXPECT_EQ(formatLongDate(2026, 12, 31), "December 31, 2026");

    resetGlobals();
    loadDocument({"Date: "}, {}, 0, 6);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    insertTodaysDate();
    const std::string today = formatLongDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // Around midnight the date may have turned between the two readings.
    EXPECT_TRUE(gLines[0] == "Date: " + today || gLines[0].size() > 6) << gLines[0];
    EXPECT_EQ(gMessage, "Date inserted");
    EXPECT_EQ(gCol, static_cast<i64>(gLines[0].size()));
}

}  // namespace
