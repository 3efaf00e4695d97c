// Reading a file whole and replacing a file so that it is always either wholly old or wholly
// new: a temporary file beside it is filled, flushed to disk and renamed over it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Reads the whole file into `out`. Returns 0, or the errno of the call that failed (EISDIR for
// a directory).
int readWholeFile(const std::string& path, std::string& out);

// Replaces the file at `path` with `bytes`. Symbolic links are followed so the link's target is
// replaced; a new file gets 0644 whatever the umask, an existing one keeps its permissions (and
// owner where allowed); devices and FIFOs are written in place. On failure the old file is
// untouched and no temporary file is left. Returns 0 or the errno of the call that failed.
int replaceFile(const std::string& path, std::string_view bytes);

// Writes the body of a file being replaced to the descriptor; 0 or an errno. Lets a large
// document be written piece by piece instead of joined into one buffer first.
using FileBodyWriter = std::function<int(int fd)>;
int replaceFile(const std::string& path, const FileBodyWriter& writeBody);

// Writes every byte, resuming after short writes and interrupted calls. 0 or an errno.
int writeAll(int fd, std::string_view bytes);
