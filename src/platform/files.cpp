// Whole-file reading and crash-safe replacing of files, shared by everything that saves.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

// --- Reading and writing whole files --------------------------------------------------------

// Reads the whole file into `out`. Returns 0, or the errno of the call that failed. Opening a
// directory for reading succeeds, so it is reported as EISDIR here.
static int readAll(const std::string& path, std::string& out) {
    // Non-blocking, so that a FIFO without a writer cannot stall the event loop in open().
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        return err;
    }
    if (S_ISDIR(st.st_mode)) {
        close(fd);
        return EISDIR;
    }
    // One byte beyond the size lets the end-of-file read land without growing the buffer;
    // files whose size stat does not know (/proc, pipes) grow it as they go.
    size_t expected = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    out.resize(std::max<size_t>(expected + 1, 4096));
    size_t have = 0;
    for (;;) {
        if (have == out.size()) out.resize(out.size() * 2);
        ssize_t n = read(fd, out.data() + have, out.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            close(fd);
            out.clear();
            return err;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    close(fd);
    out.resize(have);
    return 0;
}

SysStatus readWholeFile(const std::string& path, std::string& out) {
    return SysStatus::fromErrno(readAll(path, out));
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

// Creates a file of a name no one else uses in the target's directory, so that the final rename
// stays within one file system. Returns the descriptor, or -1 with errno set.
static int createTempBeside(const std::string& target, mode_t mode, std::string& tmpPath) {
    static unsigned counter = 0;
    // Cut long names so the temporary name stays within the file system's name limit.
    std::string stem = dirOf(target) + "/." + baseOf(target).substr(0, 200) + ".qy-save-" +
                       std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmpPath = stem + std::to_string(++counter);
        int fd = open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives the temporary file the final owner and permissions, fills it and makes it durable, then
// closes it. `old` is the file being replaced, or null for a new file.
static SysStatus fillTemp(int fd, const struct stat* old, const FileBodyWriter& writeBody) {
    mode_t mode = 0644;
    if (old != nullptr) {
        // Only root may give a file away; anyone else can still keep its group when they belong
        // to it. Otherwise the new file is simply owned by whoever saved it.
        if (fchown(fd, old->st_uid, old->st_gid) != 0)
            (void)!fchown(fd, static_cast<uid_t>(-1), old->st_gid);
        mode = old->st_mode & 07777;
    }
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
static SysStatus writeInPlace(const std::string& path, const FileBodyWriter& writeBody) {
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return SysStatus::fromErrno(errno);
    SysStatus st = writeBody(fd);
    if (close(fd) != 0 && st) st = SysStatus::fromErrno(errno);
    return st;
}

// Replaces the file at `path` so that, whatever fails, the file is either wholly old or wholly
// new.
SysStatus replaceFile(const std::string& path, const FileBodyWriter& writeBody) {
    std::string target;
    if (int err = resolveSaveTarget(path, target); err != 0) return SysStatus::fromErrno(err);
    struct stat old {};
    bool exists = stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode))
        return writeInPlace(target, writeBody);

    std::string tmpPath;
    int fd = createTempBeside(target, exists ? (old.st_mode & 0777) : 0644, tmpPath);
    if (fd < 0) return SysStatus::fromErrno(errno);
    SysStatus st = fillTemp(fd, exists ? &old : nullptr, writeBody);
    if (st && rename(tmpPath.c_str(), target.c_str()) != 0) st = SysStatus::fromErrno(errno);
    if (!st) {
        unlink(tmpPath.c_str());
        return st;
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
