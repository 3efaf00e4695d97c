// The archive is written into a libzip memory source and read back out of it, or straight into a
// descriptor the caller opened and cleans up after a failure: never to a file of its own, so a
// failure leaves no half-written file anywhere. Large entries are read from their pieces as the
// library compresses them.
#include "platform/zip.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "platform/files.h"
#include "platform/shared_library.h"

// libzip is loaded by the first archive read or written: with libcrypto behind it, it is a large
// part of an editing session's memory that only the office formats need. The functions are typed
// by the library's own header.
// clang-format off
#define QY_LIBZIP_FUNCTIONS(X) \
    X(zip_close) X(zip_discard) X(zip_error_fini) X(zip_error_init) X(zip_error_set) \
    X(zip_error_strerror) X(zip_error_to_data) X(zip_fclose) X(zip_file_add) \
    X(zip_file_get_error) X(zip_fopen_index) X(zip_fread) X(zip_get_error) X(zip_name_locate) \
    X(zip_open_from_source) X(zip_set_file_compression) X(zip_source_buffer) \
    X(zip_source_buffer_create) X(zip_source_close) X(zip_source_error) X(zip_source_free) \
    X(zip_source_function) X(zip_source_function_create) X(zip_source_keep) X(zip_source_open) \
    X(zip_source_read) X(zip_source_seek_compute_offset) X(zip_source_stat) X(zip_stat) \
    X(zip_stat_init)
// clang-format on

namespace {

struct Libzip {
#define QY_DECLARE(name) decltype(&::name) name;
    QY_LIBZIP_FUNCTIONS(QY_DECLARE)
#undef QY_DECLARE
};

// Filled once by loadLibzip(), which every way into this module passes first.
Libzip lib;

}  // namespace

std::string loadLibzip() {
    // Asked once for the run: a library missing now stays missing until the editor restarts.
    static const std::string failure = [] {
        std::string why;
        void* libzip = loadSharedLibrary(QY_LIBZIP_SONAME, why);
        if (libzip == nullptr) return libraryMissing(QY_LIBZIP_SONAME);
        bool bound = true;
#define QY_BIND(name) bound = bound && bindSymbol(libzip, #name, lib.name, why);
        QY_LIBZIP_FUNCTIONS(QY_BIND)
#undef QY_BIND
        return bound ? std::string() : "zip: " + why;
    }();
    return failure;
}

// The stat record a source callback fills, or null with `error` set when the library's buffer is
// too small for it.
static zip_stat_t* statArgument(void* data, zip_uint64_t len, zip_error_t* error) {
    if (len < sizeof(zip_stat_t)) {
        lib.zip_error_set(error, ZIP_ER_INVAL, 0);
        return nullptr;
    }
    return static_cast<zip_stat_t*>(data);
}

namespace {
struct SourceFree {
    void operator()(zip_source_t* src) const { lib.zip_source_free(src); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;
}  // namespace

static SysStatus zipFailure(zip_error_t* err) {
    return SysStatus::failure(std::string("zip: ") + lib.zip_error_strerror(err));
}

namespace {

// Hands an entry's pieces to the library as it reads them, and holds them to the size announced.
struct PiecesFeed {
    ZipPieces& pieces;
    std::uint64_t size;
    time_t mtime;
    std::string buffer;
    size_t taken = 0;  // bytes of the buffer already handed over
    std::uint64_t given = 0;
    bool ended = false;
    zip_error_t error;

    PiecesFeed(ZipPieces& p, std::uint64_t n) : pieces(p), size(n), mtime(time(nullptr)) {
        lib.zip_error_init(&error);
    }
    ~PiecesFeed() { lib.zip_error_fini(&error); }

    zip_int64_t read(char* data, zip_uint64_t len) {
        zip_uint64_t done = 0;
        while (done < len) {
            if (taken == buffer.size()) {
                buffer.clear();
                taken = 0;
                if (ended || !pieces.next(buffer)) {
                    ended = true;
                    break;
                }
                continue;
            }
            const size_t n =
                static_cast<size_t>(std::min<zip_uint64_t>(len - done, buffer.size() - taken));
            std::memcpy(data + done, buffer.data() + taken, n);
            taken += n;
            done += n;
        }
        given += done;
        // A size announced wrongly would leave a damaged archive behind.
        if (given > size || (ended && given != size)) {
            lib.zip_error_set(&error, ZIP_ER_INCONS, 0);
            return -1;
        }
        return static_cast<zip_int64_t>(done);
    }
};

}  // namespace

static zip_int64_t feedPieces(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* feed = static_cast<PiecesFeed*>(userdata);
    try {
        switch (cmd) {
            case ZIP_SOURCE_OPEN:
                feed->pieces.rewind();
                feed->buffer.clear();
                feed->taken = 0;
                feed->given = 0;
                feed->ended = false;
                return 0;
            case ZIP_SOURCE_READ:
                return feed->read(static_cast<char*>(data), len);
            case ZIP_SOURCE_CLOSE:
                std::string().swap(feed->buffer);
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* st = statArgument(data, len, &feed->error);
                if (st == nullptr) return -1;
                lib.zip_stat_init(st);
                st->size = feed->size;
                st->mtime = feed->mtime;
                st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return lib.zip_error_to_data(&feed->error, data, len);
            case ZIP_SOURCE_FREE:
                delete feed;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return ZIP_SOURCE_SUPPORTS_READABLE;
            default:
                lib.zip_error_set(&feed->error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    } catch (const std::bad_alloc&) {
        lib.zip_error_set(&feed->error, ZIP_ER_MEMORY, 0);
        return -1;
    } catch (...) {  // nothing may unwind through the library's C frames
        lib.zip_error_set(&feed->error, ZIP_ER_INTERNAL, 0);
        return -1;
    }
}

// The source of one entry's content; null with the archive's error when it cannot be made.
static zip_source_t* entrySource(zip_t* za, const ZipEntry& entry) {
    if (!entry.pieces) return lib.zip_source_buffer(za, entry.bytes.data(), entry.bytes.size(), 0);
    auto* feed = new PiecesFeed(*entry.pieces, entry.pieces->size());
    zip_source_t* src = lib.zip_source_function(za, feedPieces, feed);
    if (src == nullptr) delete feed;
    return src;
}

// Adds every entry; false with the archive's error when one cannot be added.
static bool addEntries(zip_t* za, const std::vector<ZipEntry>& entries) {
    for (const ZipEntry& entry : entries) {
        zip_source_t* src = entrySource(za, entry);
        if (src == nullptr) return false;
        const zip_int64_t idx =
            lib.zip_file_add(za, entry.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            lib.zip_source_free(src);
            return false;
        }
        const zip_int32_t method = entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (lib.zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), method, 0) != 0)
            return false;
    }
    return true;
}

// Writes the entries into `target`, which the archive takes over whatever happens.
static SysStatus writeArchive(zip_source_t* target, const std::vector<ZipEntry>& entries) {
    zip_error_t err;
    lib.zip_error_init(&err);
    zip_t* za = lib.zip_open_from_source(target, ZIP_TRUNCATE, &err);
    if (za == nullptr) {
        lib.zip_source_free(target);
        const SysStatus st = zipFailure(&err);
        lib.zip_error_fini(&err);
        return st;
    }
    lib.zip_error_fini(&err);
    try {
        if (addEntries(za, entries) && lib.zip_close(za) == 0) return SysStatus::ok();
    } catch (const std::bad_alloc&) {  // a piece's size counted before the archive is written
        lib.zip_discard(za);
        return SysStatus::failure("not enough memory");
    }
    const SysStatus st = zipFailure(lib.zip_get_error(za));
    lib.zip_discard(za);
    return st;
}

// The whole content of a closed memory source.
static SysStatus readSource(zip_source_t* src, std::string& out) {
    zip_stat_t st;
    lib.zip_stat_init(&st);
    if (lib.zip_source_stat(src, &st) != 0 || lib.zip_source_open(src) != 0)
        return zipFailure(lib.zip_source_error(src));
    std::string bytes(static_cast<size_t>(st.size), '\0');
    const zip_int64_t got = lib.zip_source_read(src, bytes.data(), st.size);
    lib.zip_source_close(src);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
        return zipFailure(lib.zip_source_error(src));
    out.swap(bytes);
    return SysStatus::ok();
}

SysStatus buildZip(const std::vector<ZipEntry>& entries, std::string& archive) {
    if (std::string missing = loadLibzip(); !missing.empty()) return SysStatus::failure(missing);
    zip_error_t err;
    lib.zip_error_init(&err);
    SourcePtr src(lib.zip_source_buffer_create(nullptr, 0, 0, &err));
    if (!src) {
        const SysStatus st = zipFailure(&err);
        lib.zip_error_fini(&err);
        return st;
    }
    lib.zip_error_fini(&err);
    // The archive takes a reference of its own; ours keeps the bytes after zip_close.
    lib.zip_source_keep(src.get());
    if (SysStatus st = writeArchive(src.get(), entries); !st) return st;
    return readSource(src.get(), archive);
}

// --- Writing to a descriptor ------------------------------------------------------------------

namespace {

// The archive's bytes going to an open file from where it stood, the library seeking back to
// complete each entry's header. Offsets are the archive's own, from that start.
struct FileTarget {
    int fd;
    off_t start = 0;
    off_t at = 0;   // where the next write goes
    off_t end = 0;  // the bytes written so far
    SysStatus failure;
    zip_error_t error;

    explicit FileTarget(int f) : fd(f) { lib.zip_error_init(&error); }
    ~FileTarget() { lib.zip_error_fini(&error); }

    zip_int64_t fail(int zipError, int err) {
        if (failure) failure = SysStatus::fromErrno(err);
        lib.zip_error_set(&error, zipError, err);
        return -1;
    }

    zip_int64_t seek(void* data, zip_uint64_t len) {
        const zip_int64_t to = lib.zip_source_seek_compute_offset(
            static_cast<zip_uint64_t>(at), static_cast<zip_uint64_t>(end), data, len, &error);
        if (to < 0) return -1;
        if (lseek(fd, start + static_cast<off_t>(to), SEEK_SET) < 0)
            return fail(ZIP_ER_SEEK, errno);
        at = static_cast<off_t>(to);
        return 0;
    }

    zip_int64_t write(const void* data, zip_uint64_t len) {
        if (SysStatus st = writeAll(fd, {static_cast<const char*>(data), len}); !st) {
            failure = st;
            lib.zip_error_set(&error, ZIP_ER_WRITE, st.err);
            return -1;
        }
        at += static_cast<off_t>(len);
        end = std::max(end, at);
        return static_cast<zip_int64_t>(len);
    }
};

}  // namespace

static zip_int64_t writeToFile(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* target = static_cast<FileTarget*>(userdata);
    switch (cmd) {
        case ZIP_SOURCE_STAT: {  // nothing there yet: the archive starts empty
            auto* st = statArgument(data, len, &target->error);
            if (st == nullptr) return -1;
            lib.zip_stat_init(st);
            st->size = 0;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_TELL:
        case ZIP_SOURCE_SEEK:
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_BEGIN_WRITE:
            target->start = lseek(target->fd, 0, SEEK_CUR);
            if (target->start < 0) return target->fail(ZIP_ER_SEEK, errno);
            target->at = target->end = 0;
            return 0;
        case ZIP_SOURCE_WRITE:
            return target->write(data, len);
        case ZIP_SOURCE_SEEK_WRITE:
            return target->seek(data, len);
        case ZIP_SOURCE_TELL_WRITE:
            return target->at;
        case ZIP_SOURCE_COMMIT_WRITE: {
            // Whatever stood in a file past the archive is no part of it; a device has no end.
            struct stat st {};
            if (fstat(target->fd, &st) == 0 && S_ISREG(st.st_mode) &&
                ftruncate(target->fd, target->start + target->end) != 0)
                return target->fail(ZIP_ER_WRITE, errno);
            return 0;
        }
        case ZIP_SOURCE_ERROR:
            return lib.zip_error_to_data(&target->error, data, len);
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        default:
            lib.zip_error_set(&target->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

SysStatus writeZip(int fd, const std::vector<ZipEntry>& entries) {
    if (std::string missing = loadLibzip(); !missing.empty()) return SysStatus::failure(missing);
    if (lseek(fd, 0, SEEK_CUR) < 0) {  // a pipe or a terminal: no going back to a header
        std::string archive;
        SysStatus st = buildZip(entries, archive);
        return st ? writeAll(fd, archive) : st;
    }
    FileTarget target(fd);
    zip_error_t err;
    lib.zip_error_init(&err);
    zip_source_t* src = lib.zip_source_function_create(writeToFile, &target, &err);
    if (src == nullptr) {
        const SysStatus st = zipFailure(&err);
        lib.zip_error_fini(&err);
        return st;
    }
    lib.zip_error_fini(&err);
    const SysStatus st = writeArchive(src, entries);
    // The system's own reason says more than the library's "write error".
    return !target.failure ? target.failure : st;
}

// --- Reading --------------------------------------------------------------------------------

struct ZipReader::State {
    zip_t* archive = nullptr;
};

ZipReader::ZipReader() : state_(std::make_unique<State>()) {}

ZipReader::~ZipReader() {
    if (state_->archive != nullptr) lib.zip_discard(state_->archive);
}

SysStatus ZipReader::open(std::string_view bytes) {
    if (std::string missing = loadLibzip(); !missing.empty()) return SysStatus::failure(missing);
    if (state_->archive != nullptr) {
        lib.zip_discard(state_->archive);
        state_->archive = nullptr;
    }
    zip_error_t err;
    lib.zip_error_init(&err);
    zip_source_t* src = lib.zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (src == nullptr) {
        const SysStatus st = zipFailure(&err);
        lib.zip_error_fini(&err);
        return st;
    }
    // The consistency check catches a truncated archive at once instead of part-way through.
    state_->archive = lib.zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (state_->archive == nullptr) {
        lib.zip_source_free(src);
        const SysStatus st = zipFailure(&err);
        lib.zip_error_fini(&err);
        return st;
    }
    lib.zip_error_fini(&err);
    return SysStatus::ok();
}

bool ZipReader::has(const std::string& name) const {
    return state_->archive != nullptr && lib.zip_name_locate(state_->archive, name.c_str(), 0) >= 0;
}

SysStatus ZipReader::read(const std::string& name, std::uint64_t cap, std::string& out) const {
    if (state_->archive == nullptr) return SysStatus::failure("zip: no archive");
    zip_stat_t st;
    lib.zip_stat_init(&st);
    if (lib.zip_stat(state_->archive, name.c_str(), 0, &st) != 0)
        return SysStatus::failure(name + " is missing");
    if ((st.valid & ZIP_STAT_SIZE) == 0 || st.size > cap)
        return SysStatus::failure(name + " is too large to import");
    zip_file_t* file = lib.zip_fopen_index(state_->archive, st.index, 0);
    if (file == nullptr) return zipFailure(lib.zip_get_error(state_->archive));
    std::string bytes;
    bytes.resize(static_cast<size_t>(st.size));
    // One byte more than announced: a part that yields it lied about its size.
    std::string extra(1, '\0');
    zip_int64_t got = lib.zip_fread(file, bytes.data(), st.size);
    const zip_int64_t more = got >= 0 ? lib.zip_fread(file, extra.data(), 1) : 0;
    SysStatus status = SysStatus::ok();
    if (got < 0 || more < 0)
        status = zipFailure(lib.zip_file_get_error(file));
    else if (static_cast<zip_uint64_t>(got) != st.size || more > 0)
        status = SysStatus::failure(name + " is damaged: its size is not what the archive says");
    lib.zip_fclose(file);
    if (status) out.swap(bytes);
    return status;
}
