// Periodic recovery copies: while the document has unsaved changes, a copy of it is written a
// few seconds after typing pauses and at least once a minute while typing goes on, so that a
// kill -9, an out-of-memory kill or a power cut costs seconds of work, not everything since the
// last save. The copy is taken a bounded piece per turn of the loop while no key waits and
// written by a thread of its own: a key never waits for more than one piece, however long the
// document, and a copy always holds the text of one instant. It is removed once the document is
// saved or the program quits cleanly, and offered when the document is opened again.
#pragma once

#include <chrono>
#include <string>

#include "state/globals.h"

// How long typing must pause before a copy is written, and the longest a change waits for one
// while typing goes on.
inline constexpr std::chrono::milliseconds kRecoveryIdle{3000};
inline constexpr std::chrono::milliseconds kRecoveryLongest{60000};

// After every event: notes a change of the text, and gives up this run's copy once its document
// has no unsaved changes any more (saved, or another document opened in its place).
void recoveryAfterEvent(MonoTime now);

// Milliseconds until recoveryTick has work to do (a copy due, a piece to take, or a writer to
// collect); -1 when there is none.
long recoveryMsUntilDue(MonoTime now);

// One step of the copy: starts it when it is due, takes its next piece of the text (or gives it
// up when the text has changed since it began), or collects a writer that has finished.
void recoveryTick(MonoTime now);

// A copy is being taken or written.
bool recoveryWriterActive();

// A clean end of the program: a copy still at work is given up and this run's copy removed.
void recoveryQuit();

// Replaces the document's text by the recovery copy at `copyPath`, keeping the document's name,
// and marks it as changed. A copy that cannot be read leaves everything as it was and the message
// says why.
void openRecoveryCopy(const std::string& copyPath);
