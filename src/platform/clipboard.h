// The operating system's clipboard, reached through the desktop's own tools: wl-copy and
// wl-paste under Wayland, xclip or xsel under X11, pbcopy and pbpaste on macOS. Either direction
// can fail (no tool, a tool that fails or hangs); the caller then keeps to its own copy.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/status.h"

// Puts the whole text on the clipboard.
SysStatus systemClipboardWrite(const std::string& text);

// Reads the whole clipboard text into `text`, which a failure leaves as it was.
SysStatus systemClipboardRead(std::string& text);

// Tests run their own tools instead (argument lists; a program name without a slash is looked
// up in PATH) and may shorten the time-out. Two empty lists bring back the desktop's tools.
void setClipboardToolsForTest(std::vector<std::string> writeCmd, std::vector<std::string> readCmd,
                              std::chrono::milliseconds timeout = std::chrono::seconds(2));
