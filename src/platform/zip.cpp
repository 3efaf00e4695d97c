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

// --- Reading --------------------------------------------------------------------------------

struct ZipReader::State {
    zip_t* archive = nullptr;
};

ZipReader::ZipReader() : state_(std::make_unique<State>()) {}

ZipReader::~ZipReader() {
    if (state_->archive != nullptr) zip_discard(state_->archive);
}

SysStatus ZipReader::open(std::string_view bytes) {
    if (state_->archive != nullptr) {
        zip_discard(state_->archive);
        state_->archive = nullptr;
    }
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (src == nullptr) {
        const SysStatus st = zipFailure(&err);
        zip_error_fini(&err);
        return st;
    }
    // The consistency check catches a truncated archive at once instead of part-way through.
    state_->archive = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (state_->archive == nullptr) {
        zip_source_free(src);
        const SysStatus st = zipFailure(&err);
        zip_error_fini(&err);
        return st;
    }
    zip_error_fini(&err);
    return SysStatus::ok();
}

bool ZipReader::has(const std::string& name) const {
    return state_->archive != nullptr && zip_name_locate(state_->archive, name.c_str(), 0) >= 0;
}

SysStatus ZipReader::read(const std::string& name, std::uint64_t cap, std::string& out) const {
    if (state_->archive == nullptr) return SysStatus::failure("zip: no archive");
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(state_->archive, name.c_str(), 0, &st) != 0)
        return SysStatus::failure(name + " is missing");
    if ((st.valid & ZIP_STAT_SIZE) == 0 || st.size > cap)
        return SysStatus::failure(name + " is too large to import");
    zip_file_t* file = zip_fopen_index(state_->archive, st.index, 0);
    if (file == nullptr) return zipFailure(zip_get_error(state_->archive));
    std::string bytes;
    bytes.resize(static_cast<size_t>(st.size));
    // One byte more than announced: a part that yields it lied about its size.
    std::string extra(1, '\0');
    zip_int64_t got = zip_fread(file, bytes.data(), st.size);
    const zip_int64_t more = got >= 0 ? zip_fread(file, extra.data(), 1) : 0;
    SysStatus status = SysStatus::ok();
    if (got < 0 || more < 0)
        status = zipFailure(zip_file_get_error(file));
    else if (static_cast<zip_uint64_t>(got) != st.size || more > 0)
        status = SysStatus::failure(name + " is damaged: its size is not what the archive says");
    zip_fclose(file);
    if (status) out.swap(bytes);
    return status;
}
