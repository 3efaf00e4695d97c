// Start-up: what runs once before the event loop starts.
#pragma once

#include <string>
#include <vector>

void Form_Load(const std::vector<std::string>& args);
