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

// Replaces the file at `path` with `bytes` as a plain write of that path would, only safely. The
// kernel alone decides whether a symbolic link is followed (a link is written through with an
// ordinary open, so the rules that protect sticky folders hold); a new file gets 0666 narrowed
// by the umask, an existing one keeps its permissions and owner. A file a plain write would
// refuse is refused. Files with other names (hard links), files whose owner a new file could not
// keep, files in folders that take no new file and files reached through a link are rewritten
// in place, behind a complete copy of the new text (see rewriteInPlace in the .cpp); devices and
// FIFOs are written to. Otherwise, on failure, the old file is untouched and no temporary file
// is left; those of earlier saves killed half-way are removed.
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

// Which file a path names, links followed: its device and inode, and its size and modification
// time as they were looked at, which tell whether someone else changed it since. Zero for none.
struct FileId {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileId&) const = default;
    bool exists() const { return device != 0 || inode != 0; }
    bool sameFile(const FileId& other) const {
        return device == other.device && inode == other.inode;
    }
};
FileId fileIdOf(const std::string& path);

// What a write to `path` would replace that the user has not agreed to lose, given `own`, the
// file as this program last read or wrote it there (zero when it never did): nothing (no file,
// or `own` unchanged); a file that exists; a symbolic link, dangling or not; or `own` changed on
// disk since (another size, time or inode).
enum class WriteRisk { None, Exists, Link, Changed };
WriteRisk writeRisk(const std::string& path, const FileId& own = {});

// Where the link at `path` leads in the end, for a question: the chain followed as far as it
// goes, relative steps taken from the link's folder, the home folder shown as "~".
std::string linkTargetShown(const std::string& path);

// Fault injection for tests of the writes above: once `writes` more write calls have succeeded,
// every later one fails with EIO, until this is called with a negative number. Counts the
// writes of every file being replaced, its temporary file and its copy.
void failWriteAfterForTesting(long writes);

// How a write that may need the user's yes first ended: written, failed (the message says why),
// or not written because it would replace an existing file the user has not agreed to lose.
// CannotEncode: the file's encoding cannot hold a character of the text; nothing was written.
enum class WriteOutcome { Written, Failed, AskFirst, CannotEncode };
// `name` made absolute against the current directory (unchanged when already absolute, or when
// the current directory cannot be found).
std::string absolutePath(const std::string& name);

// The absolute path of the running program's executable, or "" when the system cannot say.
std::string executablePath();
