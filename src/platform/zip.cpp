// The archive is written into a libzip memory source and read back out of it, so nothing touches
// the disk here and a failure leaves no half-written file anywhere.
#include "platform/zip.h"

#include <zip.h>

#include <memory>

namespace {
struct SourceFree {
    void operator()(zip_source_t* src) const { zip_source_free(src); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;
}  // namespace

static SysStatus zipFailure(zip_error_t* err) {
    return SysStatus::failure(std::string("zip: ") + zip_error_strerror(err));
}

// Adds every entry; false with the archive's error when one cannot be added.
static bool addEntries(zip_t* za, const std::vector<ZipEntry>& entries) {
    for (const ZipEntry& entry : entries) {
        zip_source_t* src = zip_source_buffer(za, entry.bytes.data(), entry.bytes.size(), 0);
        if (src == nullptr) return false;
        const zip_int64_t idx =
            zip_file_add(za, entry.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(src);
            return false;
        }
        const zip_int32_t method = entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), method, 0) != 0)
            return false;
    }
    return true;
}

// The whole content of a closed memory source.
static SysStatus readSource(zip_source_t* src, std::string& out) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(src, &st) != 0 || zip_source_open(src) != 0)
        return zipFailure(zip_source_error(src));
    std::string bytes(static_cast<size_t>(st.size), '\0');
    const zip_int64_t got = zip_source_read(src, bytes.data(), st.size);
    zip_source_close(src);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
        return zipFailure(zip_source_error(src));
    out.swap(bytes);
    return SysStatus::ok();
}

SysStatus buildZip(const std::vector<ZipEntry>& entries, std::string& archive) {
    zip_error_t err;
    zip_error_init(&err);
    SourcePtr src(zip_source_buffer_create(nullptr, 0, 0, &err));
    if (!src) {
        const SysStatus st = zipFailure(&err);
        zip_error_fini(&err);
        return st;
    }
    // The archive takes a reference of its own; ours keeps the bytes after zip_close.
    zip_source_keep(src.get());
    zip_t* za = zip_open_from_source(src.get(), ZIP_TRUNCATE, &err);
    if (za == nullptr) {
        zip_source_free(src.get());  // the reference the archive would have taken
        const SysStatus st = zipFailure(&err);
        zip_error_fini(&err);
        return st;
    }
    zip_error_fini(&err);
    if (!addEntries(za, entries) || zip_close(za) != 0) {
        const SysStatus st = zipFailure(zip_get_error(za));
        zip_discard(za);
        return st;
    }
    return readSource(src.get(), archive);
}
