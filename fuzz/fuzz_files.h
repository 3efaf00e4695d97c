// A scratch file per fuzzing process, for the parsers that read their input from a path.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

// Writes `bytes` to a file of this process named `name` in the temporary folder and returns its
// path. Written plainly: a crash-safe replace would sync the disk on every run.
inline std::string scratchFile(const std::string& name, std::string_view bytes) {
    // A folder of its own: opening a document looks around it for rescue files.
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::string dir = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") +
                                "/qy-fuzz-" + std::to_string(getpid());
        mkdir(dir.c_str(), 0700);
        return dir;
    }();
    const std::string path = folder + "/" + name;
    // Made anew rather than truncated, which some file systems answer with a flush to disk.
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(fd);
    }
    return path;
}
