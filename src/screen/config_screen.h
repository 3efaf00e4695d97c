// The configuration screen: every setting under its letter, drawn while gMode is "config".
#pragma once

#include <string>

#include "platform/styled.h"
#include "state/globals.h"

Screen renderConfig(i64 w, i64 h);

// One setting row: "  A   Label " with full stops to 30 bytes, a space, then the value; padded
// with spaces to w but never cut.
StyledRow cfgRow(const std::string& letter, const std::string& label, const std::string& value,
                 i64 w);
