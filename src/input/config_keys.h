// The configuration screen's keys: a letter per setting, S to save, Esc to keep the changes for
// this run, Q to abandon them.
#pragma once

#include <string>

void handleConfigKey(const std::string& key);
