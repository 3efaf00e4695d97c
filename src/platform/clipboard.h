// The operating system's clipboard, reached through the desktop's own tools: wl-copy and
// wl-paste under Wayland, xclip or xsel under X11, pbcopy and pbpaste on macOS. Either direction
// can fail (no tool, a tool that fails or hangs); the caller then keeps to its own copy.
#pragma once

#include <chrono>
#include <string>
#include <vector>

// Puts the whole text on the clipboard. false with a short reason in `error` on failure.
bool systemClipboardWrite(const std::string& text, std::string& error);

// Reads the whole clipboard text. false with a short reason in `error` on failure.
bool systemClipboardRead(std::string& text, std::string& error);

// Tests run their own tools instead (argument lists; a program name without a slash is looked
// up in PATH) and may shorten the time-out. Two empty lists bring back the desktop's tools.
void setClipboardToolsForTest(std::vector<std::string> writeCmd, std::vector<std::string> readCmd,
                              std::chrono::milliseconds timeout = std::chrono::seconds(2));
