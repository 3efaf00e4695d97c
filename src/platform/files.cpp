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
#include <new>
#include <stdexcept>
#include <vector>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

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

// Writes every byte, resuming after short writes and interrupted calls. 0 or an errno.
static int writeAllBytes(int fd, std::string_view bytes) {
    constexpr size_t kMaxChunk = size_t{1} << 30;
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), std::min(bytes.size(), kMaxChunk));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<size_t>(n));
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

// The file a save replaces: symbolic links are followed so that the link stays a link and its
// target, even one that does not exist yet, receives the text. Returns 0 or an errno.
static int resolveSaveTarget(std::string path, std::string& target) {
    constexpr int kMaxLinkHops = 40;  // as the kernel's own limit, so a link cycle ends
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            target = path;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = path;
            return 0;
        }
        std::vector<char> buf(static_cast<size_t>(std::max<off_t>(st.st_size, 255)) + 1);
        ssize_t n;
        // A link can change length between lstat and readlink; a full buffer may be cut short.
        while ((n = readlink(path.c_str(), buf.data(), buf.size())) ==
               static_cast<ssize_t>(buf.size()))
            buf.resize(buf.size() * 2);
        if (n < 0) return errno;
        std::string link(buf.data(), static_cast<size_t>(n));
        path = link.starts_with('/') ? link : dirOf(path) + "/" + link;
    }
    return ELOOP;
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

// Sets the permissions, fills the temporary file and makes it durable, then closes it.
static SysStatus fillTemp(int fd, mode_t mode, const FileBodyWriter& writeBody) {
    // Explicitly, because the umask has shaped the mode open() gave; after fchown, which clears
    // set-id bits.
    SysStatus st = SysStatus::fromErrno(fchmod(fd, mode) != 0 ? errno : 0);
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
// file in its place.
static SysStatus writeToDevice(const std::string& path, const FileBodyWriter& writeBody) {
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return SysStatus::fromErrno(errno);
    SysStatus st = writeBody(fd);
    if (close(fd) != 0 && st) st = SysStatus::fromErrno(errno);
    return st;
}

// A regular file rewritten where it is: truncated, written and flushed. Only for files that a
// replacement would harm (hard links, another owner) or that sit in a folder taking no new names,
// since a failure part-way leaves the file cut short.
static SysStatus rewriteInPlace(const std::string& path, const FileBodyWriter& writeBody) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return SysStatus::fromErrno(errno);
    SysStatus st = SysStatus::fromErrno(ftruncate(fd, 0) != 0 ? errno : 0);
    if (st) st = writeBody(fd);
    if (st && fsync(fd) != 0) st = SysStatus::fromErrno(errno);
    if (close(fd) != 0 && st) st = SysStatus::fromErrno(errno);
    return st;
}

// Failures of creating or renaming the temporary file that say nothing about the target itself:
// the folder takes no new names or refuses this rename (a sticky folder, another user's file),
// or the target is a mount point. Writing in place may still work then. A full disk is not among
// them: rewriting in place would then destroy the old text too.
static bool folderRefused(int err) {
    return err == EACCES || err == EPERM || err == EBUSY || err == EXDEV;
}

// Replaces the file at `path` so that, whatever fails, the file is either wholly old or wholly
// new; where that cannot be done safely for an existing file, it is rewritten in place.
SysStatus replaceFile(const std::string& path, const FileBodyWriter& writeBody) {
    std::string target;
    if (int err = resolveSaveTarget(path, target); err != 0) return SysStatus::fromErrno(err);
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    const bool regular = exists && S_ISREG(old.st_mode);
    if (exists && !regular && !S_ISDIR(old.st_mode)) return writeToDevice(target, writeBody);
    removeStaleTemps(target);
    if (regular) {
        // What a plain write of the file would refuse (a read-only file, another user's file)
        // is refused here too, though the folder would let a new file take its place.
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return SysStatus::fromErrno(errno);
        // A new file would leave the other names with the old text.
        if (old.st_nlink > 1) return rewriteInPlace(target, writeBody);
    }

    std::string tmpPath;
    int fd = createTempBeside(target, regular ? (old.st_mode & 0777) : 0644, tmpPath);
    if (fd < 0) {
        const int err = errno;
        return regular && folderRefused(err) ? rewriteInPlace(target, writeBody)
                                             : SysStatus::fromErrno(err);
    }
    if (regular && !keepOwnership(fd, old)) {
        close(fd);
        unlink(tmpPath.c_str());
        return rewriteInPlace(target, writeBody);
    }
    SysStatus st = fillTemp(fd, regular ? (old.st_mode & 07777) : 0644, writeBody);
    if (!st) {
        unlink(tmpPath.c_str());
        return st;
    }
    if (rename(tmpPath.c_str(), target.c_str()) != 0) {
        const int err = errno;
        unlink(tmpPath.c_str());
        return regular && folderRefused(err) ? rewriteInPlace(target, writeBody)
                                             : SysStatus::fromErrno(err);
    }
    syncDirectory(dirOf(target));
    return st;
}

SysStatus replaceFile(const std::string& path, std::string_view bytes) {
    return replaceFile(path, [bytes](int fd) { return writeAll(fd, bytes); });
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
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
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
