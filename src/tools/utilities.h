// Small writing utilities: the word count and today's date.
#pragma once

#include <string>

// Counts words, lines and characters of the whole document into the message line.
void wordCount();

// A date written out in English: "March 5, 2026" (month 1-12).
std::string formatLongDate(int year, int month, int day);

// Inserts today's local date at the cursor.
void insertTodaysDate();
