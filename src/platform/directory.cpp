// Directory listing and the file operations of the opening menu, straight onto the system calls.
#include "platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

// Whether an entry is a directory, asking the file system only when readdir could not tell.
static bool entryIsDir(const std::string& dirPath, const dirent* d) {
    if (d->d_type != DT_UNKNOWN) return d->d_type == DT_DIR;
    struct stat st {};
    const std::string full = dirPath + "/" + d->d_name;
    return lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

SysStatus listDirectory(const std::string& path, std::vector<DirEntry>& out) {
    out.clear();
    DIR* dir = opendir(path.empty() ? "." : path.c_str());
    if (dir == nullptr) return SysStatus::fromErrno(errno);
    const std::string base = path.empty() ? "." : path;
    for (;;) {
        errno = 0;
        const dirent* d = readdir(dir);
        if (d == nullptr) break;
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        out.push_back({name, entryIsDir(base, d)});
    }
    const int err = errno;
    closedir(dir);
    if (err != 0) {
        out.clear();
        return SysStatus::fromErrno(err);
    }
    // std::string compares as unsigned bytes, so capitals come before small letters.
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return SysStatus::ok();
}

SysStatus renamePath(const std::string& from, const std::string& to) {
    return SysStatus::fromErrno(std::rename(from.c_str(), to.c_str()) != 0 ? errno : 0);
}

SysStatus removeFile(const std::string& path) {
    return SysStatus::fromErrno(unlink(path.c_str()) != 0 ? errno : 0);
}

SysStatus changeDirectory(const std::string& path) {
    return SysStatus::fromErrno(chdir(path.c_str()) != 0 ? errno : 0);
}

NameKind nameKind(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return NameKind::None;
    return S_ISDIR(st.st_mode) ? NameKind::Directory : NameKind::Other;
}
