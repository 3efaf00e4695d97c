// The shell: the model the event loop carries, turning loop events into handler calls, the
// window frame around the content, and the window-size popup's timer. Handlers reach the shell
// through state/requests.h, never through this header.
#pragma once

#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/styled.h"
#include "state/globals.h"

struct Model {
    i64 Width = 0;      // terminal columns from the last window-size event
    i64 Height = 0;     // terminal rows, likewise
    i64 Focus = 0;      // the window's one control
    i64 Hover = -1;     // 0 while the pointer is inside the frame's content area
    i64 HoverTab = -1;  // every motion event sets it to -1
    i64 formW = 0;      // frame width in columns
    i64 formH = 0;      // frame height in rows
    bool maximized = false;
    bool minimized = false;  // collapses the frame to its top row; nothing sets it
};

extern Model gModel;  // the model of the running (or next) loop

// The handlers Update hands events to. Tests put recorders in their place to see exactly which
// handler an event reaches; resetShell puts the real ones back.
struct ShellHandlers {
    void (*key)(const std::string& key);
    void (*mouse)(const std::string& kind, const std::string& button, i64 x, i64 y);
    void (*click)(i64 x, i64 y);
    void (*paste)(const std::string& text);
};
extern ShellHandlers gHandlers;

enum class Command { None, Quit };

int Main(int argc, char** argv);
void applyRequestedSize(const std::vector<std::string>& args, std::string& out);
// A quit from outside (SIGTERM, SIGINT, SIGQUIT) while the document holds unsaved changes writes
// the emergency file at once (a KILL often follows a TERM within seconds) and becomes the exit
// question; once that has been shown, the next quit ends the program.
Event dlgQuitFilter(Model& model, const Event& msg);
// Called once a frame has reached the terminal: an open exit question has now been seen.
void noteFrameShown();
void Terminal_Resize(i64 w, i64 h);
void resizePopupTimer(i64 gen);
// The frame fills the terminal (80 x 24 until its size is known).
void formSize(Model& model);
// The terminal is smaller than the smallest frame the editor draws in (20 x 7): the window
// shows a notice, and the mouse has nothing to act on.
bool frameTooSmall(const Model& model);
std::string formBox(i64 fw, i64 fh, const std::string& horizontal, const std::string& vertical,
                    const std::string& topLeft, const std::string& topRight,
                    const std::string& bottomLeft, const std::string& bottomRight,
                    std::string caption, const std::string& glyphs);
std::string blankCanvas(i64 w, i64 h);
Model initialModel();
Command Update(Model& model, const Event& msg);
// The window: the frame with the content inside it. The canvas is kept from frame to frame and
// only what changed is drawn again; the reference stays valid until the next call.
const Canvas& View(const Model& model);

// Wake step: what the loop does for a wake message.
void Form_Wake();

// Update and View as the running loop calls them: an exception that escapes a handler becomes a
// message (after the unsaved text went to an emergency file) instead of ending the program.
Command guardedUpdate(Model& model, const Event& msg);
const Canvas& guardedView(const Model& model);

// Writes the emergency file when the document holds unsaved changes that no emergency file of
// this run holds yet; returns its path, or null when none was written. Async-signal-safe: it is
// also what a fatal signal does before the program dies.
const char* rescueUnsavedText();

// After every event the loop handed over: the recovery copy's clock, and the offer of a newer
// recovery copy of a document just opened.
void afterEvent(std::chrono::steady_clock::time_point now);
// The loop's timer: the recovery copy's work, and when it is next due (-1: not at all).
long msUntilShellTimer(std::chrono::steady_clock::time_point now);
void shellTimer(std::chrono::steady_clock::time_point now);

// Resets the shell's own state (model, flags) as well as every global; for tests.
void resetShell();
