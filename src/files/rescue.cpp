// Emergency files. Writing one may happen inside a signal handler while the program is dying, so
// that path allocates nothing and makes only async-signal-safe calls: the name is built in a
// fixed buffer and the lines go out through a fixed buffer with write(2). It reads the document
// as it stands; a crash in the middle of changing a line may give that line half-changed.
#include "files/rescue.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/files.h"
#include "platform/mapped_file.h"
#include "state/globals.h"

// How many numbered names (".save.1" ...) are tried before giving up on a folder.
static constexpr int kMaxRescueNumber = 999;

static char gRescuePath[PATH_MAX + 32];  // the name being tried, then the one written

// --- Writing (async-signal-safe) --------------------------------------------------------------

// Puts `text` into gRescuePath at `at`; false when it does not fit (with room for the suffix).
static bool putText(size_t& at, const char* text, size_t size) {
    if (size > PATH_MAX - at) return false;
    std::memcpy(gRescuePath + at, text, size);
    at += size;
    return true;
}

// ".save", or ".save.N" for N > 0, and the terminating zero, after the stem of `stemSize` bytes.
static void putSuffix(size_t stemSize, int number) {
    size_t at = stemSize;
    std::memcpy(gRescuePath + at, ".save", 5);
    at += 5;
    if (number > 0) {
        char digits[12];
        size_t count = 0;
        for (int n = number; n > 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
        gRescuePath[at++] = '.';
        while (count > 0) gRescuePath[at++] = digits[--count];
    }
    gRescuePath[at] = '\0';
}

static bool writeBytes(int fd, const char* data, size_t size) {
    bool repaired = false;  // once per stall, so a fault that stays cannot loop
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        // A long line on pages of a mapped file cut short: what is left of it is still rescued.
        if (n < 0 && errno == EFAULT && !repaired && repairMappedRange(data, size)) {
            repaired = true;
            continue;
        }
        if (n <= 0) return false;
        repaired = false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The lines joined by the document's line end, through a fixed buffer.
static bool writeDocument(int fd) {
    static char buffer[1 << 16];
    size_t used = 0;
    const std::string_view sep = gIsUnicode ? "\n" : "\r\n";
    auto put = [&](std::string_view bytes) {
        if (used + bytes.size() > sizeof buffer) {
            if (!writeBytes(fd, buffer, used)) return false;
            used = 0;
            if (bytes.size() > sizeof buffer) return writeBytes(fd, bytes.data(), bytes.size());
        }
        std::memcpy(buffer + used, bytes.data(), bytes.size());
        used += bytes.size();
        return true;
    };
    for (size_t i = 0; i < gLines.size(); ++i) {
        if ((i > 0 && !put(sep)) || !put(gLines[i])) return false;
    }
    return writeBytes(fd, buffer, used);
}

// Creates and fills the first free emergency name after the stem in gRescuePath.
static bool writeFromStem(size_t stemSize) {
    for (int number = 0; number <= kMaxRescueNumber; ++number) {
        putSuffix(stemSize, number);
        const int fd = open(gRescuePath,
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return false;
        bool written = fchmod(fd, 0600) == 0 && writeDocument(fd);
        if (written) (void)fsync(fd);
        if (close(fd) != 0) written = false;
        if (!written) unlink(gRescuePath);
        return written;
    }
    return false;
}

const char* writeRescueFile() {
    const std::string_view name = gFileName;
    size_t at = 0;
    if (putText(at, name.data(), name.size()) && writeFromStem(at)) return gRescuePath;
    // The environment is only read here, which a signal handler may do.
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return nullptr;
    const size_t slash = name.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    at = 0;
    if (putText(at, home, std::strlen(home)) && putText(at, "/", 1) &&
        putText(at, base.data(), base.size()) && writeFromStem(at))
        return gRescuePath;
    return nullptr;
}

// --- Noticing ---------------------------------------------------------------------------------

static std::string rescueName(const std::string& stem, int number) {
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "." + std::string.
    std::string name = stem;
    name += ".save";
    if (number > 0) {
        name += '.';
        name += std::to_string(number);
    }
    return name;
}

static bool newer(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

std::string rescueNotice(const std::string& path) {
    struct stat doc {};
    timespec newest = stat(path.c_str(), &doc) == 0 ? doc.st_mtim : timespec{};
    std::string found;
    const size_t slash = path.rfind('/');
    const std::string home =
        homeFilePath(slash == std::string::npos ? path : path.substr(slash + 1));
    for (const std::string& stem : {path, home}) {
        for (int number = 0; number <= kMaxRescueNumber; ++number) {
            const std::string name = rescueName(stem, number);
            struct stat st {};
            if (lstat(name.c_str(), &st) != 0) break;
            // Another user can leave a file of such a name in a shared folder; only the user's
            // own are announced, so that a planted one never passes for lost work.
            if (S_ISREG(st.st_mode) && st.st_uid == geteuid() && newer(st.st_mtim, newest)) {
                newest = st.st_mtim;
                found = name;
            }
        }
    }
    return found.empty() ? "" : found + " holds unsaved text from an earlier session";
}

// --- Recovery copies ----------------------------------------------------------------------------

bool writeDocumentTo(int fd) {
    return writeDocument(fd);
}

std::string recoveryCopyName(const std::string& docPath, bool inHome) {
    if (!inHome) return docPath + ".recover";
    const size_t slash = docPath.rfind('/');
    std::string base = slash == std::string::npos ? docPath : docPath.substr(slash + 1);
    base += ".recover";
    return homeFilePath(base);
}

std::string newerRecoveryCopy(const std::string& docPath) {
    struct stat doc {};
    timespec newest = stat(docPath.c_str(), &doc) == 0 ? doc.st_mtim : timespec{};
    std::string found;
    for (bool inHome : {false, true}) {
        const std::string name = recoveryCopyName(docPath, inHome);
        struct stat st {};
        // Another user's file of that name (planted in a shared folder) is not our text.
        if (lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
            continue;
        if (newer(st.st_mtim, newest)) {
            newest = st.st_mtim;
            found = name;
        }
    }
    return found;
}
