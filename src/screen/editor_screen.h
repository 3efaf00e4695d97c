// The editor screen: menu bar, status line, ruler, text rows, message line and the overlays,
// rebuilt from the globals on every frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/styled.h"
#include "state/globals.h"

// The whole content area for the current state. The rows are kept and rebuilt in place from
// frame to frame; the reference stays valid until the next call.
const Screen& qy_Render(i64 w, i64 h);
// A version for each row of the last qy_Render: a row's version changes whenever its content
// does and is never reused, so a row with the version of an earlier frame's row (the same or
// another position) holds that row's content.
const std::vector<uint64_t>& qy_RowVersions();
std::string flagChar(i64 i);
std::vector<std::string> prefixMenuLines(const std::string& prefix);
