// Text exchanged with the outside: pastes from the terminal.
#pragma once

#include <string>

void Form_Paste(const std::string& txt);
