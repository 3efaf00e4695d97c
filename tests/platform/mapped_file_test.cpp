// Mapped files on the two ways out of their lease: the copy into the program's own memory (made
// before ^Z stops the program and before a save writes the file in place) and a page that
// vanished because the lease went without the copy having run.
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "support/child_run.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));

// Pages that each hold a letter of their own, so a page lost or read from the wrong place shows.
std::string pagedBytes(size_t pages) {
    std::string bytes;
    for (size_t i = 0; i < pages; ++i) bytes.append(kPage, static_cast<char>('a' + i % 26));
    return bytes;
}

bool mapsFile(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= path.size() &&
            line.compare(line.size() - path.size(), path.size(), path) == 0)
            return true;
    return false;
}

// After the copy the text is the program's own: the file can be opened for writing without
// waiting on a lease, cut short and rewritten, and the text stays as it was, also when the pages
// are handed back (a page of our own handed back would come back as zeros). The caller's header
// before the text is kept.
TEST(MappedFile, CopyIntoMemoryKeepsTheTextAndGivesTheFileBack) {
    ScratchDir dir;
    const std::string original = pagedBytes(5) + "tail";
    const std::string path = fs::canonical(dir.write("mapped.txt", original)).string();
    size_t size = 0;
    char* bytes = mapFileBytes(path, 16, 0, size);
    ASSERT_NE(bytes, nullptr) << "no lease on " << path;
    ASSERT_EQ(size, original.size());
    std::memset(bytes - 16, 0x5a, 16);
    ASSERT_TRUE(mapsFile(path));

    copyMappedFilesIntoMemory();
    releaseMappedPages(bytes, bytes + size);
    EXPECT_FALSE(mapsFile(path));
    // Under a lease this open fails at once with EWOULDBLOCK.
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(write(fd, "rewritten\n", 10), 10);
    close(fd);

    EXPECT_TRUE(std::string_view(bytes, size) == original);
    EXPECT_EQ(std::string(bytes - 16, 16), std::string(16, '\x5a'));
    EXPECT_EQ(ScratchDir::read(path), "rewritten\n");
    unmapFileBytes(bytes);
}

// A file cut short behind the program's back after its lease went: the pages past the new end
// read as NUL bytes and the program goes on; the pages still in the file read as they are.
TEST(MappedFile, VanishedPagesReadAsZerosInsteadOfEndingTheProgram) {
    ScratchDir dir;
    const std::string original = pagedBytes(6);
    const std::string path = fs::canonical(dir.write("cut.txt", original)).string();
    const ChildResult run = runInChild([&]() -> std::string {
        size_t size = 0;
        const char* bytes = mapFileBytes(path, 16, 0, size);
        if (bytes == nullptr) return "not mapped";
        if (dropLeaseSilently(path) != 1) return "no lease to drop";
        if (truncate(path.c_str(), static_cast<off_t>(2 * kPage)) != 0)
            return std::string("truncate: ") + std::strerror(errno);
        const std::string seen(bytes, size);
        const std::string expected = original.substr(0, 2 * kPage) + std::string(4 * kPage, '\0');
        return seen == expected ? "read" : "wrong bytes";
    });
    EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(run.report, "read");
}

}  // namespace
