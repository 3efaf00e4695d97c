// Owning the terminal: raw mode, the alternate screen, mouse and paste reporting, and putting
// everything back on every way out (normal end, signals from outside, crashes).
#pragma once

#include "platform/status.h"

struct TermSize {
    int cols = 80;
    int rows = 24;
};

// Raw mode, alternate screen, hidden cursor, all-motion SGR mouse, bracketed paste. Installs the
// restoring handlers for fatal signals. Fails when standard input/output is not a terminal.
SysStatus terminalEnter();

// Every signal whose default would end the process (but those the event loop handles) ends it
// through `hook`, then the terminal's restore, then the signal's own default action; SIGPIPE
// and SIGXFSZ are ignored, so the write that met them fails instead. `hook` must be
// async-signal-safe. Also done, without a hook, by terminalEnter.
void setFatalSignalHook(void (*hook)());

// Undoes everything terminalEnter did; harmless to call twice. Async-signal-safe.
void terminalLeave();

// terminalLeave for a terminal that may have hung up: gives up on the modes the terminal has not
// taken within `ms` milliseconds instead of waiting for it.
void terminalLeaveWithin(int ms);

// After SIGCONT: takes the terminal over again; when it was never given up, only the raw mode is
// set again.
void terminalReenter();

// The terminal's size; 0 from the kernel counts as 80x24.
TermSize terminalSize();

// Writes all of `data` to the terminal, coping with short writes and EAGAIN. Fails once the
// terminal is gone.
SysStatus terminalWrite(const char* data, unsigned long size);

// After a hang-up nothing may be written to the terminal any more.
void terminalMarkGone();
