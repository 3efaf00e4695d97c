// Reading a file whole and replacing a file so that it is always either wholly old or wholly
// new: a temporary file beside it is filled, flushed to disk and renamed over it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/status.h"

// Reads the whole file into `out`. A directory fails with EISDIR.
SysStatus readWholeFile(const std::string& path, std::string& out);

// Replaces the file at `path` with `bytes`. Symbolic links are followed so the link's target is
// replaced; a new file gets 0644 whatever the umask, an existing one keeps its permissions (and
// owner where allowed); devices and FIFOs are written in place. On failure the old file is
// untouched and no temporary file is left.
SysStatus replaceFile(const std::string& path, std::string_view bytes);

// Writes the body of a file being replaced to the descriptor. Lets a large document be written
// piece by piece instead of joined into one buffer first.
using FileBodyWriter = std::function<SysStatus(int fd)>;
SysStatus replaceFile(const std::string& path, const FileBodyWriter& writeBody);

// Writes every byte, resuming after short writes and interrupted calls.
SysStatus writeAll(int fd, std::string_view bytes);

// `name` inside the user's home directory (the HOME variable), or `name` alone, in the current
// directory, when HOME is unset or empty.
std::string homeFilePath(std::string_view name);

// Creates the directory and any missing parents with permissions `mode` (subject to nothing:
// the umask is not applied); succeeds when it exists afterwards.
SysStatus makeDirs(const std::string& path, unsigned mode);

// True when something (a file, a directory, a link's target) exists at `path`.
bool pathExists(const std::string& path);

// `name` made absolute against the current directory (unchanged when already absolute, or when
// the current directory cannot be found).
std::string absolutePath(const std::string& name);

// The absolute path of the running program's executable, or "" when the system cannot say.
std::string executablePath();
