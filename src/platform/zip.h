// Zip packages built in memory: the container of the office formats, whose parts are XML files
// in one archive. Writing the result to disk is the caller's, through the crash-safe replace.
#pragma once

#include <string>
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
