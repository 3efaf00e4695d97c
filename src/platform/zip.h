// Zip packages built and read in memory: the container of the office formats, whose parts are XML
// files in one archive. Writing the result to disk is the caller's, through the crash-safe replace;
// reading never touches the disk at all, and an entry's name is only ever a key into the archive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

struct ZipEntry {
    std::string name;   // path inside the archive, "/" between folders
    std::string bytes;  // the file's content
    bool stored;        // kept uncompressed (an OpenDocument "mimetype" must be)
};

// The bytes of an archive that holds `entries` in their order. Fails only when the library
// does (out of memory); `archive` is then untouched.
SysStatus buildZip(const std::vector<ZipEntry>& entries, std::string& archive);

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
