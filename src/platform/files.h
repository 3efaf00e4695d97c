// Reading a file whole and replacing a file so that it is always either wholly old or wholly
// new: a temporary file beside it is filled, flushed to disk and renamed over it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/status.h"

// Reads the whole file into `out`. A directory fails with EISDIR; devices and sockets are refused
// ("not a regular file"), and a file too big for memory fails with "not enough memory".
SysStatus readWholeFile(const std::string& path, std::string& out);
// The same into memory the caller keeps: room(size) makes room for `size` bytes, keeping the ones
// read so far, and returns where they start (or throws std::bad_alloc); `length` gets the number
// of bytes read. Lets a document be read straight into the block its lines will share.
using RoomFor = std::function<char*(size_t size)>;
SysStatus readWholeFile(const std::string& path, const RoomFor& room, size_t& length);

// Replaces the file at `path` with `bytes`. Symbolic links are followed so the link's target is
// replaced; a new file gets 0644 whatever the umask, an existing one keeps its permissions and
// owner. A file a plain write would refuse is refused. Files with other names (hard links),
// files whose owner a new file could not keep and files in folders that take no new file are
// rewritten in place; devices and FIFOs are written to. Otherwise, on failure, the old file is
// untouched and no temporary file is left; those of earlier saves killed half-way are removed.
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

// Which file a path names, links followed: its device and inode. Zero for none.
struct FileId {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileId&) const = default;
};
FileId fileIdOf(const std::string& path);

// How a write that may need the user's yes first ended: written, failed (the message says why),
// or not written because it would replace an existing file the user has not agreed to lose.
// CannotEncode: the file's encoding cannot hold a character of the text; nothing was written.
enum class WriteOutcome { Written, Failed, AskFirst, CannotEncode };
// `name` made absolute against the current directory (unchanged when already absolute, or when
// the current directory cannot be found).
std::string absolutePath(const std::string& name);

// The absolute path of the running program's executable, or "" when the system cannot say.
std::string executablePath();
