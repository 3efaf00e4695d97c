// Zip packages, the container of the office formats, whose parts are XML files in one archive.
// They are built in memory or written to a descriptor the caller opened (the crash-safe replace
// owns the file); reading never touches the disk at all, and an entry's name is only ever a key
// into the archive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

// "" once libzip is loaded (by the first call), else the message that names it. Every function
// here loads it as well and fails with that message.
std::string loadLibzip();

// The content of an entry too large to hold whole: produced piece by piece while the archive is
// written, so that only a piece is in memory at a time.
class ZipPieces {
   public:
    virtual ~ZipPieces() = default;
    // Every byte the pieces make from the start. Announced in the entry's header, which keeps the
    // archive the same as one built from the whole content (no zip64 fields for unknown sizes).
    virtual std::uint64_t size() = 0;
    // Back to the first piece.
    virtual void rewind() = 0;
    // Appends the next piece to `out`; false when there is none left.
    virtual bool next(std::string& out) = 0;
};

struct ZipEntry {
    std::string name;   // path inside the archive, "/" between folders
    std::string bytes;  // the file's content, unless `pieces` makes it
    bool stored;        // kept uncompressed (an OpenDocument "mimetype" must be)
    std::shared_ptr<ZipPieces> pieces = nullptr;
};

// The bytes of an archive that holds `entries` in their order. Fails only when the library
// does (out of memory); `archive` is then untouched.
SysStatus buildZip(const std::vector<ZipEntry>& entries, std::string& archive);

// The same archive written to `fd` from where it stands, a piece at a time. A descriptor that
// cannot seek (a pipe) gets the archive built in memory first. Fails with the system's reason
// when a write does, or the library's.
SysStatus writeZip(int fd, const std::vector<ZipEntry>& entries);

// An archive read from bytes the caller keeps alive. Parts are looked up by their exact name.
class ZipReader {
   public:
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Fails with the library's reason when `bytes` are no zip archive or a damaged one.
    SysStatus open(std::string_view bytes);
    bool has(const std::string& name) const;
    // The part's bytes. Refused before any byte is inflated when the archive says the part is
    // larger than `cap`, and while inflating when it turns out larger after all (a directory that
    // lies about sizes); a missing part fails as well. `out` is untouched on failure.
    SysStatus read(const std::string& name, std::uint64_t cap, std::string& out) const;

   private:
    struct State;
    std::unique_ptr<State> state_;
};
