/*
 * Builds zip archives and checks them from outside: buildZip makes an archive in a string,
 * writeZip streams one to a file descriptor, and both libzip and ZipReader read the entries back.
 * Entries come either as bytes held in the ZipEntry or from a ZipPieces source, which announces a
 * size and then yields its content one piece at a time. Each archive is checked for entry order,
 * for a stored first entry placed straight after the first local header, and for content that
 * reads back byte for byte. A piece source whose announced size is wrong must make building fail
 * and leave the output string as it was.
 */
#include "platform/zip.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_dir.h"

namespace {

TEST(Zip, ArchiveHoldsTheEntriesInOrderStoredOrDeflatedAsAsked) {
    const std::string big(100000, 'x');
    const std::vector<ZipEntry> entries = {
        {"mimetype", "application/vnd.oasis.opendocument.text", true},
        {"dir/big.xml", big, false},
        {"empty", "", false},
    };
    std::string archive;
    ASSERT_TRUE(buildZip(entries, archive));
    // The stored first entry sits at a fixed place, where file-type sniffers look for it.
    EXPECT_EQ(archive.substr(30, 8), "mimetype");
    // The name follows the 30-byte local header, so with no extra field in between, the 39 stored
    // bytes start at 30 + 8 = 38.
    EXPECT_EQ(archive.substr(38, 39), "application/vnd.oasis.opendocument.text");
    // 100000 repeated bytes must deflate to under 10000, which could not happen if big.xml were
    // left stored.
    EXPECT_LT(archive.size(), big.size() / 10);

    zip_error_t err;
    zip_error_init(&err);
    // Passing 0 as freep keeps ownership of the buffer here, so archive must outlive src and za;
    // on success za owns src, and zip_close releases both.
    zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &err);
    ASSERT_NE(src, nullptr);
    // ZIP_CHECKCONS has libzip compare the central directory with the local headers, so an
    // inconsistent archive fails to open here.
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    ASSERT_NE(za, nullptr) << zip_error_strerror(&err);
    ASSERT_EQ(zip_get_num_entries(za, 0), 3);
    for (zip_uint64_t i = 0; i < entries.size(); ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(za, i, 0, &st), 0);
        EXPECT_EQ(st.name, entries[i].name);
        // Entries not asked to be stored are not checked for their method, so the builder may
        // deflate or store them.
        if (entries[i].stored) {
            EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
        }
        // st.size is the uncompressed size; one zip_fread must return all of it, which is zero
        // bytes for the empty entry.
        std::string content(static_cast<size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(za, i, 0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(zip_fread(f, content.data(), st.size), static_cast<zip_int64_t>(st.size));
        zip_fclose(f);
        EXPECT_EQ(content, entries[i].bytes) << entries[i].name;
    }
    zip_close(za);
    zip_error_fini(&err);
}

// Numbered lines in pieces of `lines` lines each; `announced` is the size it claims.
class NumberedPieces : public ZipPieces {
   public:
    NumberedPieces(int pieces, int lines, std::uint64_t announced)
        : pieces_(pieces), lines_(lines), announced_(announced) {}
    static std::string text(int pieces, int lines) {
        std::string all;
        for (int k = 0; k < pieces * lines; ++k) all += "line " + std::to_string(k) + "\n";
        return all;
    }
    // Returns the announced size, not the real length, so a test can make the source claim a wrong
    // size.
    std::uint64_t size() override { return announced_; }
    // Lets next() start again from piece 0, so the content can be read more than once.
    void rewind() override { at_ = 0; }
    // Appends piece at_ to out without clearing it, lines at_ * lines_ up to (at_ + 1) * lines_ -
    // 1, then returns false once pieces_ pieces have been given.
    bool next(std::string& out) override {
        if (at_ == pieces_) return false;
        for (int k = at_ * lines_; k < (at_ + 1) * lines_; ++k)
            out += "line " + std::to_string(k) + "\n";
        ++at_;
        return true;
    }

   private:
    int pieces_, lines_, at_ = 0;
    std::uint64_t announced_;
};

// The big entry's bytes field is empty; its content comes only from the piece source, 40 pieces of
// 2000 lines, announcing the given size.
std::vector<ZipEntry> piecesEntries(std::uint64_t announced) {
    return {{"mimetype", "text/plain", true},
            {"big.txt", "", false, std::make_shared<NumberedPieces>(40, 2000, announced)}};
}

// Reads one entry with a limit of 64 << 20 bytes; failures count as test failures and the result
// is whatever read left in got.
std::string entryOf(const std::string& archive, const std::string& name) {
    ZipReader reader;
    std::string got;
    EXPECT_TRUE(reader.open(archive));
    EXPECT_TRUE(reader.read(name, 64 << 20, got)) << name;
    return got;
}

// An entry made in pieces reads back whole, whether the archive is built in memory, written to
// a file or to a pipe; a size announced wrongly fails instead of leaving a damaged archive.
TEST(Zip, EntryMadeInPiecesReadsBackWhole) {
    const std::string want = NumberedPieces::text(40, 2000);
    // The text must come to more than 1 << 19 = 524288 bytes.
    ASSERT_GT(want.size(), size_t{1} << 19);

    std::string inMemory;
    ASSERT_TRUE(buildZip(piecesEntries(want.size()), inMemory));
    EXPECT_EQ(entryOf(inMemory, "big.txt"), want);
    EXPECT_EQ(inMemory.substr(30, 8), "mimetype");

    ScratchDir dir;
    const std::string path = dir.write("out.zip", std::string(3 << 20, 'x'));  // longer: cut off
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(writeZip(fd, piecesEntries(want.size())));
    close(fd);
    // The file held 3 << 20 bytes of 'x' before, so writeZip must cut it down to the archive's
    // length, the same as the build in memory.
    EXPECT_EQ(ScratchDir::read(path).size(), inMemory.size());
    EXPECT_EQ(entryOf(ScratchDir::read(path), "big.txt"), want);

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::string piped;
    // A pipe holds only so much, so this thread drains it while writeZip writes; without it the
    // write could block forever.
    std::thread reader([&] {
        char buf[65536];
        for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) piped.append(buf, n);
    });
    const SysStatus toPipe = writeZip(pipeFds[1], piecesEntries(want.size()));
    // Closing the write end gives the reader end of file, so the thread can be joined.
    close(pipeFds[1]);
    reader.join();
    close(pipeFds[0]);
    ASSERT_TRUE(toPipe);
    EXPECT_EQ(entryOf(piped, "big.txt"), want);

    // Sizes one short and one over the real length must both fail without touching the output
    // string.
    for (const std::uint64_t wrong : {want.size() - 1, want.size() + 1}) {
        std::string archive = "untouched";
        EXPECT_FALSE(buildZip(piecesEntries(wrong), archive)) << wrong;
        EXPECT_EQ(archive, "untouched");
    }
}

}  // namespace
