// Moving the cursor and the view without changing the text: characters, lines, words, pages,
// scrolling, the previous position, the last find, place markers and go-to.
#pragma once

#include <string_view>

#include "state/globals.h"

// Text rows on screen: the content height gH less the menu bar, status line, ruler and message
// line; at least one.
i64 textRowCount();

// --- Characters, lines, words, pages --------------------------------------------------------
void moveLeft();
void moveRight();
void moveUp();
void moveDown();
void wordLeft();
void wordRight();
void pageUp();
void pageDown();
// Up, Down and the page keys move by lines, in soft wrap by visual rows, keeping the column.
// The Home and End keys: start and end of the cursor line, in soft wrap of its visual row.
void homeKey();
void endKey();

// ^Q E and ^Q X: the first and the last line on the screen (the column carried over); in soft
// wrap the start of the first and of the last visual row shown.
void gotoScreenTop();
void gotoScreenBottom();

// After a vertical move the byte column carries over, cut to the cursor line and moved back onto
// the start of the character it falls into.
void bringColumnOntoLine();
// Scrolls the view by delta rows (visual rows in soft wrap) and pulls the cursor into it; also
// the auto-scroll wake step and the mouse wheel.
void scrollView(i64 delta);

// --- Remembered positions -------------------------------------------------------------------
void savePrevPos();
void gotoPrevPos();
void gotoLastFind();
void setPlaceMarker(i64 d);
void gotoPlaceMarker(i64 d);
// 0-9 for the one-character strings "0" to "9", else -1.
i64 digitOf(std::string_view s);

// --- Go to ----------------------------------------------------------------------------------
void gotoLine(i64 n);
// The answer of the go-to prompt: a line number, or "p" and a page number, which goes to
// gotoPageFn (pages are found by the print layer above this one).
void doGoto(std::string_view text, void (*gotoPageFn)(i64 page));
