// Hard wrap: the text-width measure every wrapping mode uses, the text-line test, the line
// builder that spreads spaces for justification, the paragraph reformat (^B) and the cut made
// while typing past the right margin.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/globals.h"

// Terminal cells the characters of s take: print controls none, a wide character two, a
// character with its marks one.
TextWidth dispWidth(std::string_view s);
// Whether two lines of a paragraph join without a space between them: the one ends and the
// other starts (after its margin) with a character of a script written without spaces, so the
// wrap between them dropped none.
bool joinsWithoutSpace(std::string_view before, std::string_view after);
// False for an empty or white-space-only line and for a dot-command line.
bool isTextLine(std::string_view s);
// One output line: gLeftMargin spaces, then the words, justified to maxW unless isLast or
// justification is off.
std::string buildWrapLine(const std::vector<std::string>& words, TextWidth maxW, bool isLast);
// The words of `text` filled into lines as ^B lays out a paragraph, for a width of maxW after
// the gLeftMargin spaces each line starts with. At least one line; none but the first starts
// with ".", and the first only after a space.
std::vector<std::string> wrapWords(std::string_view text, TextWidth maxW);
// Lines ps..pe inclusive become newLines (any count). gHard is left to the caller.
void replaceLines(i64 ps, i64 pe, std::vector<std::string> newLines);
void reformatParagraph();
// Called right after a typed character or space went in at the cursor. An ordinary line loses
// one head past the margin; a very long one (a paste, an inserted file) is cut through at once.
void wrapInsertIfNeeded();
