// Directories and the names in them: listing a directory, renaming and removing a file, and the
// process's working directory. Names are passed to the system calls as paths, never to a shell.
#pragma once

#include <string>
#include <vector>

#include "platform/status.h"

struct DirEntry {
    std::string name;
    bool isDir = false;  // a directory itself; a symbolic link never counts, whatever it points to
};

// The entries of the directory, "." and ".." left out, in ascending byte order of their names.
SysStatus listDirectory(const std::string& path, std::vector<DirEntry>& out);

// Renames `from` to `to`, replacing a file already called `to`.
SysStatus renamePath(const std::string& from, const std::string& to);

// Removes the name of a file (a link itself, not its target); never a directory.
SysStatus removeFile(const std::string& path);

// Makes `path` the process's working directory.
SysStatus changeDirectory(const std::string& path);

// What a name stands for, the name itself looked at (a symbolic link is Other, whatever its
// target, and so is a link whose target is gone).
enum class NameKind { None, Directory, Other };
NameKind nameKind(const std::string& path);
