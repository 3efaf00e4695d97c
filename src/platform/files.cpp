// Whole-file reading and crash-safe replacing of files, shared by everything that saves.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include "platform/mapped_file.h"

// --- Reading and writing whole files --------------------------------------------------------

// Devices and sockets have no end to read to (/dev/zero, a terminal) or are no documents at all;
// they are refused before they are opened, since opening some devices acts on them.
static bool readableKind(mode_t mode) {
    return S_ISREG(mode) || S_ISDIR(mode) || S_ISFIFO(mode);
}

static SysStatus notRegular() {
    return SysStatus{ENODEV, "not a regular file"};
}

static SysStatus outOfMemory() {
    return SysStatus{ENOMEM, "not enough memory"};
}

// Reads what the descriptor holds to its end into memory from `room`; 0 or an errno. `expected`
// is the size stat reported, which files of /proc and pipes do not know.
static int readToEnd(int fd, size_t expected, const RoomFor& room, size_t& have) {
    // One byte beyond the size lets the end-of-file read land without growing the buffer.
    size_t size = std::max<size_t>(expected + 1, 4096);
    char* bytes = room(size);
    have = 0;
    for (;;) {
        if (have == size) {
            if (size > SIZE_MAX / 2) throw std::length_error("file too big");
            size *= 2;
            bytes = room(size);
        }
        ssize_t n = read(fd, bytes + have, size - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    return 0;
}

SysStatus readWholeFile(const std::string& path, std::string& out) {
    size_t length = 0;
    const SysStatus result = readWholeFile(
        path,
        [&out](size_t size) {
            out.resize(size);
            return out.data();
        },
        length);
    if (result) {
        out.resize(length);
    } else {
        std::string().swap(out);
    }
    return result;
}

SysStatus readWholeFile(const std::string& path, const RoomFor& room, size_t& length) {
    length = 0;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return SysStatus::fromErrno(errno);
    if (!readableKind(st.st_mode)) return notRegular();
    // Non-blocking, so that a FIFO without a writer cannot stall the event loop in open().
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return SysStatus::fromErrno(errno);
    // The name may have been given to something else between stat and open.
    int err = fstat(fd, &st) != 0 ? errno : 0;
    SysStatus result;
    if (err == 0 && S_ISDIR(st.st_mode)) err = EISDIR;  // opening one for reading succeeds
    if (err == 0 && !readableKind(st.st_mode)) result = notRegular();
    if (err == 0 && result) {
        const size_t expected =
            S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
        try {
            err = readToEnd(fd, expected, room, length);
        } catch (const std::bad_alloc&) {
            result = outOfMemory();
        } catch (const std::length_error&) {
            result = outOfMemory();
        }
    }
    close(fd);
    if (err != 0) result = SysStatus::fromErrno(err);
    if (!result) length = 0;
    return result;
}

// Writes left before injected failures begin; negative when none are injected.
static long gWritesBeforeFailure = -1;

void failWriteAfterForTesting(long writes) {
    gWritesBeforeFailure = writes;
}

// One write(2), or pwrite(2) at `offset` when that is not negative; or the failure a test asked
// for in its place.
static ssize_t writeOnce(int fd, const char* data, size_t size, off_t offset) {
    if (gWritesBeforeFailure == 0) {
        errno = EIO;
        return -1;
    }
    if (gWritesBeforeFailure > 0) --gWritesBeforeFailure;
    return offset < 0 ? write(fd, data, size) : pwrite(fd, data, size, offset);
}

// Writes every byte, resuming after short writes and interrupted calls; at `offset` when that is
// not negative. 0 or an errno.
static int writeAllBytes(int fd, std::string_view bytes, off_t offset = -1) {
    constexpr size_t kMaxChunk = size_t{1} << 30;
    bool repaired = false;  // once per stall, so a fault that stays cannot loop
    while (!bytes.empty()) {
        const size_t chunk = std::min(bytes.size(), kMaxChunk);
        ssize_t n = writeOnce(fd, bytes.data(), chunk, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Text on pages of a mapped file cut short: what is left of it is still written.
            if (errno == EFAULT && !repaired && repairMappedRange(bytes.data(), chunk)) {
                repaired = true;
                continue;
            }
            return errno;
        }
        if (n == 0) return EIO;
        repaired = false;
        bytes.remove_prefix(static_cast<size_t>(n));
        if (offset >= 0) offset += n;
    }
    return 0;
}

SysStatus writeAll(int fd, std::string_view bytes) {
    return SysStatus::fromErrno(writeAllBytes(fd, bytes));
}

// --- Saving safely --------------------------------------------------------------------------

static std::string dirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

static std::string baseOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporary files are named ".NAME.qy-save-PID-N" beside the target; the name is cut so the
// temporary name stays within the file system's name limit.
static std::string tempPrefix(const std::string& target) {
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "." + std::string.
    std::string prefix(1, '.');
    prefix += baseOf(target).substr(0, 200);
    prefix += ".qy-save-";
    return prefix;
}

// Creates a file of a name no one else uses in the target's directory, so that the final rename
// stays within one file system. Returns the descriptor, or -1 with errno set.
static int createTempBeside(const std::string& target, mode_t mode, std::string& tmpPath) {
    static unsigned counter = 0;
    std::string stem = dirOf(target) + "/" + tempPrefix(target) + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmpPath = stem + std::to_string(++counter);
        int fd = open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The process id in a temporary file's name after its prefix ("PID-N"), or 0 when the rest of
// the name is not of that form.
static pid_t tempOwner(std::string_view rest) {
    size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == rest.size())
        return 0;
    for (size_t i = 0; i < rest.size(); ++i)
        if (i != dash && (rest[i] < '0' || rest[i] > '9')) return 0;
    return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
}

// A save killed half-way leaves its temporary file behind, up to the document's size. Those of
// processes that no longer run are removed; one whose process runs may still be renamed.
static void removeStaleTemps(const std::string& target) {
    const std::string prefix = tempPrefix(target);
    DIR* dir = opendir(dirOf(target).c_str());
    if (dir == nullptr) return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (!name.starts_with(prefix)) continue;
        const pid_t owner = tempOwner(name.substr(prefix.size()));
        if (owner <= 0 || owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            unlinkat(dirFd, entry->d_name, 0);
    }
    closedir(dir);
}

// Gives the temporary file the owner and group of the file it replaces. False when they cannot
// be kept (only root may give a file away, and a group is kept only by its members).
static bool keepOwnership(int fd, const struct stat& old) {
    if (fchown(fd, old.st_uid, old.st_gid) == 0) return true;
    struct stat now {};
    return fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid;
}

// Fills the temporary file and makes it durable, then closes it. An existing file's mode is set
// explicitly, because the umask has shaped the mode open() gave, and after fchown, which clears
// set-id bits; a new file keeps what open() and the umask made of 0666, as a plain write would.
static SysStatus fillTemp(int fd, const mode_t* keptMode, const FileBodyWriter& writeBody) {
    SysStatus st;
    if (keptMode != nullptr && fchmod(fd, *keptMode) != 0) st = SysStatus::fromErrno(errno);
    if (st) st = writeBody(fd);
    if (st && fsync(fd) != 0) st = SysStatus::fromErrno(errno);
    if (close(fd) != 0 && st) st = SysStatus::fromErrno(errno);
    return st;
}

// Makes the rename itself durable. A file system that cannot sync directories has still
// renamed, so failures are not reported.
static void syncDirectory(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    close(fd);
}

// Devices and FIFOs are written to rather than replaced: renaming over one would put a regular
// file in its place. Takes the descriptor and closes it.
static SysStatus writeToOpenDevice(int fd, const FileBodyWriter& writeBody) {
    SysStatus st = writeBody(fd);
    if (close(fd) != 0 && st) st = SysStatus::fromErrno(errno);
    return st;
}

// --- Writing in place behind a copy -----------------------------------------------------------

// How many numbered names (".save.1" ...) a copy of the new text tries before giving up on a
// folder; the same names the emergency files take, so that opening the document points it out.
static constexpr int kMaxCopyNumber = 999;

// Writes the whole new text to a file of the user's own, mode 0600, never through a link:
// "PATH.save" (".save.N" when taken) beside the file, else the same name in the home folder,
// else in the folder for temporary files (files written in place are often in folders that take
// no new file, and the user may have no home of their own). Returns the copy's descriptor, open
// for reading, with its path; or -1 and the reason the first place refused.
static int writeGuardCopy(const std::string& path, const FileBodyWriter& writeBody,
                          std::string& copyPath, SysStatus& why) {
    std::vector<std::string> stems{path};
    const char* const folders[] = {std::getenv("HOME"), std::getenv("TMPDIR"), "/tmp"};
    for (const char* folder : folders) {
        if (folder != nullptr && *folder != '\0')
            stems.push_back(std::string(folder) + "/" + baseOf(path));
    }
    why = SysStatus::fromErrno(EEXIST);
    for (const std::string& stem : stems) {
        for (int number = 0; number <= kMaxCopyNumber; ++number) {
            copyPath = stem + ".save";
            if (number > 0) {
                copyPath += '.';
                copyPath += std::to_string(number);
            }
            const int fd = open(copyPath.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) {
                if (&stem == &stems.front()) why = SysStatus::fromErrno(errno);
                break;
            }
            SysStatus st = writeBody(fd);
            if (st && fsync(fd) != 0) st = SysStatus::fromErrno(errno);
            if (st) return fd;
            if (&stem == &stems.front() || why.err == EEXIST) why = st;
            close(fd);
            unlink(copyPath.c_str());
            break;
        }
    }
    copyPath.clear();
    return -1;
}

// Copies the copy's `size` bytes over the start of the open file, cuts the file to that size and
// makes it durable. 0 or an errno.
static int overwriteFromCopy(int fd, int copyFd, off_t size) {
    constexpr size_t kBlock = size_t{1} << 16;
    std::vector<char> block(kBlock);
    for (off_t at = 0; at < size;) {
        const size_t want = static_cast<size_t>(std::min<off_t>(size - at, kBlock));
        const ssize_t got = pread(copyFd, block.data(), want, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got < 0 ? errno : EIO;
        if (int err = writeAllBytes(fd, {block.data(), static_cast<size_t>(got)}, at); err != 0)
            return err;
        at += got;
    }
    if (ftruncate(fd, size) != 0) return errno;
    return fsync(fd) != 0 ? errno : 0;
}

// Reserves `size` bytes for the open file without changing what it holds, so that a full disk
// shows before the first old byte is overwritten. 0, or the errno of a refusal; a file system
// that cannot reserve says nothing, and the copy alone guards the write.
static int reserveSpace(int fd, off_t size) {
#ifdef __linux__
    if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
        const int err = errno;
        return err == EOPNOTSUPP || err == ENOSYS || err == EINVAL || err == ENODEV ? 0 : err;
    }
#else
    (void)fd;
    (void)size;
#endif
    return 0;
}

// A regular file rewritten where it is, for files a replacement would harm (hard links, another
// owner, a link's target) or in folders that take no new name. Overwriting in place cannot be
// undone half-way, so the complete new text is first made durable in a copy, and the new size
// is reserved: at every instant either the file is whole or the copy holds all of the new text,
// and a failure after the first overwritten byte names the copy. Takes the descriptor and closes
// it.
static SysStatus rewriteInPlace(const std::string& path, int fd, const FileBodyWriter& writeBody) {
    std::string copyPath;
    SysStatus why;
    const int copyFd = writeGuardCopy(path, writeBody, copyPath, why);
    if (copyFd < 0) {
        close(fd);
        return SysStatus{why.err, why.reason + "; no room for a safe copy, " + path +
                                      " left unchanged"};
    }
    struct stat copy {};
    int err = fstat(copyFd, &copy) != 0 ? errno : reserveSpace(fd, copy.st_size);
    if (err != 0) {
        // Nothing of the file was touched: the document still holds the text.
        close(fd);
        close(copyFd);
        unlink(copyPath.c_str());
        return SysStatus::fromErrno(err);
    }
    err = overwriteFromCopy(fd, copyFd, copy.st_size);
    if (close(fd) != 0 && err == 0) err = errno;
    if (err == 0) {
        close(copyFd);
        unlink(copyPath.c_str());
        return SysStatus::ok();
    }
    // Newer than the half-written file, so that opening the document again points the copy out.
    (void)futimens(copyFd, nullptr);
    close(copyFd);
    return SysStatus{err, std::strerror(err) + std::string("; the new text is in ") + copyPath};
}

// Opens the existing regular file for writing in place.
static SysStatus rewriteInPlace(const std::string& path, const FileBodyWriter& writeBody) {
    // A file the document maps would wait on our own lease and change under the text. A file
    // replaced by a rename needs none of this: the mapping keeps the old one.
    copyMappedFilesIntoMemory();
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return SysStatus::fromErrno(errno);
    return rewriteInPlace(path, fd, writeBody);
}

// A path that is a symbolic link is opened as a plain write opens it, so that the kernel's rules
// on following links (fs.protected_symlinks in sticky folders) decide, and a dangling link makes
// its target as a plain write would. Resolving the link here and replacing its target instead
// would write where another user's link points, past those rules.
static SysStatus writeThroughLink(const std::string& path, const FileBodyWriter& writeBody) {
    copyMappedFilesIntoMemory();
    // Non-blocking, so that a FIFO without a reader fails instead of stalling the event loop.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) return SysStatus::fromErrno(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        return SysStatus::fromErrno(err);
    }
    if (S_ISREG(st.st_mode)) {
        (void)fcntl(fd, F_SETFL, 0);
        return rewriteInPlace(path, fd, writeBody);
    }
    return writeToOpenDevice(fd, writeBody);
}

// Failures of creating or renaming the temporary file that say nothing about the target itself:
// the folder takes no new names or refuses this rename (a sticky folder, another user's file),
// or the target is a mount point. Writing in place may still work then. A full disk is not among
// them: there the in-place write would fail as well, after the copy it makes first.
static bool folderRefused(int err) {
    return err == EACCES || err == EPERM || err == EBUSY || err == EXDEV;
}

// Replaces the file at `path` so that, whatever fails, the file is either wholly old or wholly
// new; where a replacement would do what a plain write would not, it is written in place.
SysStatus replaceFile(const std::string& path, const FileBodyWriter& writeBody) {
    struct stat old {};
    const bool exists = lstat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return SysStatus::fromErrno(errno);
    if (exists && S_ISLNK(old.st_mode)) return writeThroughLink(path, writeBody);
    const bool regular = exists && S_ISREG(old.st_mode);
    if (exists && S_ISDIR(old.st_mode)) return SysStatus::fromErrno(EISDIR);
    if (exists && !regular) {
        const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        return fd < 0 ? SysStatus::fromErrno(errno) : writeToOpenDevice(fd, writeBody);
    }
    removeStaleTemps(path);
    if (regular) {
        // What a plain write of the file would refuse (a read-only file, another user's file)
        // is refused here too, though the folder would let a new file take its place.
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            return SysStatus::fromErrno(errno);
        // A new file would leave the other names with the old text.
        if (old.st_nlink > 1) return rewriteInPlace(path, writeBody);
    }

    std::string tmpPath;
    int fd = createTempBeside(path, regular ? (old.st_mode & 0777) : 0666, tmpPath);
    if (fd < 0) {
        const int err = errno;
        return regular && folderRefused(err) ? rewriteInPlace(path, writeBody)
                                             : SysStatus::fromErrno(err);
    }
    if (regular && !keepOwnership(fd, old)) {
        close(fd);
        unlink(tmpPath.c_str());
        return rewriteInPlace(path, writeBody);
    }
    const mode_t keptMode = old.st_mode & 07777;
    SysStatus st = fillTemp(fd, regular ? &keptMode : nullptr, writeBody);
    if (!st) {
        unlink(tmpPath.c_str());
        return st;
    }
    if (rename(tmpPath.c_str(), path.c_str()) != 0) {
        const int err = errno;
        unlink(tmpPath.c_str());
        return regular && folderRefused(err) ? rewriteInPlace(path, writeBody)
                                             : SysStatus::fromErrno(err);
    }
    syncDirectory(dirOf(path));
    return st;
}

SysStatus replaceFile(const std::string& path, std::string_view bytes) {
    return replaceFile(path, [bytes](int fd) { return writeAll(fd, bytes); });
}

// --- Questions before writing -----------------------------------------------------------------

WriteRisk writeRisk(const std::string& path, const FileId& own) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return WriteRisk::None;
    const bool link = S_ISLNK(st.st_mode);
    const FileId now = fileIdOf(path);
    if (own.exists()) {
        if (now == own) return WriteRisk::None;
        if (!link || now.sameFile(own)) return WriteRisk::Changed;
    }
    return link ? WriteRisk::Link : WriteRisk::Exists;
}

std::string linkTargetShown(const std::string& path) {
    constexpr int kMaxLinkHops = 40;  // as the kernel's own limit, so a link cycle ends
    std::string at = absolutePath(path);
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::vector<char> buf(static_cast<size_t>(std::max<off_t>(st.st_size, 255)) + 1);
        const ssize_t n = readlink(at.c_str(), buf.data(), buf.size());
        if (n < 0) break;
        const std::string link(buf.data(), static_cast<size_t>(n));
        at = link.starts_with('/') ? link : dirOf(at) + "/" + link;
    }
    const char* home = std::getenv("HOME");
    const std::string_view homeDir = home == nullptr ? "" : home;
    if (homeDir.size() > 1 && at.starts_with(homeDir) && at.size() > homeDir.size() &&
        at[homeDir.size()] == '/') {
        std::string shown = "~";
        shown.append(at, homeDir.size());
        return shown;
    }
    return at;
}

// --- Locations ------------------------------------------------------------------------------

std::string homeFilePath(std::string_view name) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return std::string(name);
    std::string path = home;
    if (path.back() != '/') path += '/';
    path += name;
    return path;
}

SysStatus makeDirs(const std::string& path, unsigned mode) {
    if (path.empty()) return SysStatus::fromErrno(ENOENT);
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return SysStatus::fromErrno(S_ISDIR(st.st_mode) ? 0 : ENOTDIR);
    const std::string parent = dirOf(path);
    if (parent != path && parent != "." && parent != "/") {
        if (SysStatus up = makeDirs(parent, mode); !up) return up;
    }
    if (mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0)
        return SysStatus::fromErrno(errno == EEXIST ? 0 : errno);
    // mkdir applied the umask; the mode asked for is the one the directory gets.
    (void)chmod(path.c_str(), static_cast<mode_t>(mode));
    return SysStatus::ok();
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

FileId fileIdOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
            static_cast<long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

// --- Paths ------------------------------------------------------------------------------------

std::string absolutePath(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return name;
    return std::string(cwd) + "/" + name;
}

std::string executablePath() {
    char buf[PATH_MAX];
#ifdef __APPLE__
    uint32_t size = sizeof buf;
    if (_NSGetExecutablePath(buf, &size) != 0) return "";
    // The path may be relative to the directory the program started in; resolving it before
    // any change of directory keeps it right.
    char resolved[PATH_MAX];
    return realpath(buf, resolved) != nullptr ? std::string(resolved) : "";
#else
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    return std::string(buf, static_cast<size_t>(n));
#endif
}
