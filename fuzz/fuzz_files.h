// A scratch file per fuzzing process, for the parsers that read their input from a path.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

// Writes `bytes` to a file of this process named `name` in the temporary folder and returns its
// path. Written plainly: a crash-safe replace would sync the disk on every run.
inline std::string scratchFile(const std::string& name, std::string_view bytes) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/qy-fuzz-" +
                             std::to_string(getpid()) + "-" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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
