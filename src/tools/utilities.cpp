// Word count and date insertion.
#include "tools/utilities.h"

#include <algorithm>
#include <ctime>

#include "document/buffer.h"
#include "document/editing.h"
#include "platform/text.h"
#include "shell/globals.h"

void wordCount() {
    i64 words = 0;
    i64 chars = 0;
    for (const std::string& line : gLines) {
        bool inWord = false;
        for (i64 i = 0; i < byteLen(line);) {
            const i64 next = nextRuneStart(line, i);
            const int32_t cp = decodeUtf8Char(std::string_view(line).substr(
                static_cast<size_t>(i), static_cast<size_t>(next - i)));
            const bool space = cp >= 0 && isUnicodeSpace(cp);
            if (!space && !inWord) ++words;
            inWord = !space;
            ++chars;
            i = next;
        }
    }
    const i64 lines = std::max<i64>(static_cast<i64>(gLines.size()), 1);
    gMessage = "Words: " + std::to_string(words) + "    Lines: " + std::to_string(lines) +
               "    Characters: " + std::to_string(chars);
}

std::string formatLongDate(int year, int month, int day) {
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    const char* name = month >= 1 && month <= 12 ? kMonths[month - 1] : "?";
    return std::string(name) + " " + std::to_string(day) + ", " + std::to_string(year);
}

void insertTodaysDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    insertTextAtCursor(formatLongDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
    gMessage = "Date inserted";
}
