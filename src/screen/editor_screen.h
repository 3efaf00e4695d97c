// The editor screen: menu bar, status line, ruler, text rows, message line and the overlays,
// rebuilt from the globals on every frame.
#pragma once

#include <string>
#include <vector>

#include "platform/styled.h"
#include "shell/globals.h"

Screen qy_Render(i64 w, i64 h);
std::string flagChar(i64 i);
std::vector<std::string> prefixMenuLines(const std::string& prefix);
