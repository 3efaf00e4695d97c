// The three wrap modes, "hard", "soft" and "off", and the switches between them: ^O W reflows the
// text into the mode it enters (one change, which one undo takes back); the configuration
// screen's entry only sets the mode.
#pragma once

// Whether entering soft wrap would change the text: some paragraph spans more than one line.
bool softCollapseWouldChange();
// Joins the lines of every paragraph into one; the joined line keeps the first line's
// indentation and the paragraph's last hard-return flag. Every other line and flag stays. The
// layout it replaced is remembered for wrapAllParagraphs.
void collapseSoftParagraphs();
// Wraps every paragraph of several lines, and every line wider than the margins, between the
// margins as ^B does; lines that fit stay as they are, indentation included. A line the last
// collapse made, or kept though it was wider, and that was not edited since, gets its old lines
// back instead. The cursor stays on its character in both.
void wrapAllParagraphs();
// Drops what the last collapse remembered: the next switch to hard wrap re-wraps every paragraph
// of several lines and every line wider than the margins.
void forgetHardLayouts();
// ^O W: hard, soft, off, hard. Entering soft wrap asks first (the soft-wrap dialog) when it
// would join lines and the question was never accepted.
void cycleWrapMode();
// Soft wrap on, the paragraphs joined; also what accepting the soft-wrap dialog runs.
void applySoftSwitch();
// The configuration screen's wrap entry: hard, soft, off, hard (anything else becomes hard);
// typing wraps only in hard mode. The text is not reflowed.
void cycleWrapSetting();
