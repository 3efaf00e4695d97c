// Start-up: what runs once before the event loop starts, and the command-line modes that print
// something and end the program instead.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Reads the command line (args[0] is the program) and sets up the start state. When the
// command line asks for help, printing or merging, the output goes to `out`, messages about
// failures to `err`, and the result is the exit status the process should end with.
std::optional<int> Form_Load(const std::vector<std::string>& args, std::FILE* out = stdout,
                             std::FILE* err = stderr);

void printUsage(std::FILE* out);
// "Quillory" and the version, on one line.
void printVersion(std::FILE* out);
