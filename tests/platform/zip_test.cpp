#include "platform/zip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <vector>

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
    EXPECT_EQ(archive.substr(38, 39), "application/vnd.oasis.opendocument.text");
    EXPECT_LT(archive.size(), big.size() / 10);

    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &err);
    ASSERT_NE(src, nullptr);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    ASSERT_NE(za, nullptr) << zip_error_strerror(&err);
    ASSERT_EQ(zip_get_num_entries(za, 0), 3);
    for (zip_uint64_t i = 0; i < entries.size(); ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(za, i, 0, &st), 0);
        EXPECT_EQ(st.name, entries[i].name);
        if (entries[i].stored) {
            EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
        }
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

}  // namespace
