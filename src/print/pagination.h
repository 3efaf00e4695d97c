// Pagination: the document cut into pages, and the finished output lines of every page with
// header, footnotes, footer or page number, index and table of contents.
#pragma once

#include <string>
#include <vector>

#include "state/globals.h"

// The first document line of every page, ascending; never empty, the first is 0.
std::vector<i64> paginate();

// The output lines of the whole document. Pages are separated by a drawn rule naming the next
// page (forScreen) or by a line holding only a form feed. Callers apply the dot commands first.
std::vector<std::string> buildPaginated(bool forScreen);
// The printed pages with the print controls kept in the text lines, for output that draws them.
std::vector<std::string> buildPaginatedStyled();

std::string subPageNum(const std::string& text, i64 page);
std::string centerText(const std::string& text, i64 width);
// The 1-based page that holds document line `line`.
i64 pageOfLine(i64 line, const std::vector<i64>& starts);
i64 printWrapWidth();
// Insertion sort on the lower-cased texts; equal keys keep their order.
void sortStrings(std::vector<std::string>& list);
std::string refLine(const std::string& entry, const std::string& tail);

// Moves the cursor to the first line of page p (held within the pages there are).
void gotoPage(i64 p);
