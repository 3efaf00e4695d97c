// Child processes for tests.
#include "support/child_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

// Forks and runs body in the child, whose returned string comes back through a pipe. The parent
// reads until end of file, which arrives only once every write end is closed, so it closes its own
// copy first. If pipe or fork fails, the ChildResult comes back untouched.
ChildResult runInChild(const std::function<std::string()>& body) {
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    const pid_t child = fork();
    if (child < 0) return result;
    if (child == 0) {
        close(fds[0]);
        const std::string report = body();
        const char* at = report.data();
        size_t left = report.size();
        while (left > 0) {
            const ssize_t n = write(fds[1], at, left);
            if (n <= 0) break;
            at += n;
            left -= static_cast<size_t>(n);
        }
        // _exit ends the child with code 0 without running exit handlers or flushing stdio buffers
        // copied from the parent, unless body ended the process itself.
        _exit(0);
    }
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    // A read interrupted by a signal returns -1 with EINTR; it is retried rather than taken as the
    // end of the report.
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) result.report.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The exit code is filled only after a normal exit, and the signal only when one killed the
    // child; otherwise each stays 0.
    result.exited = WIFEXITED(status);
    result.code = result.exited ? WEXITSTATUS(status) : 0;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

std::string whyNoOtherUser() {
    if (geteuid() != 0) return "acting as another user needs root";
    if (getpwnam("nobody") == nullptr) return "there is no user nobody";
    return "";
}

std::string becomeNobody() {
    const passwd* pw = getpwnam("nobody");
    if (pw == nullptr) return "no user nobody";
    const gid_t gid = pw->pw_gid;
    const uid_t uid = pw->pw_uid;
    // Order matters: groups are dropped while still root, since after setuid the process could no
    // longer change them.
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
        return std::string("cannot become nobody: ") + std::strerror(errno);
    return "";
}

std::string mountSmallTmpfs(const std::string& dir, unsigned long bytes) {
    // Mounts are made private recursively in a new namespace, so the tmpfs stays within this
    // process. Each failing step returns a message with errno's text; an empty string means
    // success.
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("no mount namespace: ") + std::strerror(errno);
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make mounts private: ") + std::strerror(errno);
    const std::string options = "size=" + std::to_string(bytes);
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return "";
}

bool limitAddressSpace(unsigned long extraBytes) {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return false;
    unsigned long pages = 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    if (!read) return false;
    // Example: 5000 pages of 4096 bytes plus 1048576 extra gives a soft limit of 21528576 bytes,
    // so only about extraBytes more can be mapped.
    const rlimit limit{pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + extraBytes,
                       RLIM_INFINITY};
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

long ownerOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_uid) : -1;
}

bool allocationFailureKillsProcess() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// readlink gives no terminating null, hence the view of length n; entries such as "." fail it and
// are skipped. Returns how many read leases on descriptors naming path were released.
int dropLeaseSilently(const std::string& path) {
    int dropped = 0;
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return 0;
    while (const dirent* entry = readdir(fds)) {
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[4096];
        const ssize_t n = readlink(link.c_str(), target, sizeof target);
        if (n <= 0 || std::string_view(target, static_cast<size_t>(n)) != path) continue;
        const int fd = std::atoi(entry->d_name);
        if (fcntl(fd, F_GETLEASE) == F_RDLCK && fcntl(fd, F_SETLEASE, F_UNLCK) == 0) ++dropped;
    }
    closedir(fds);
    return dropped;
}
