// A self-removing temporary directory for tests.
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    // When no temporary directory can be found, /tmp is used.
    if (ec) base = "/tmp";
    std::string tmpl = (base / "quillory-test-XXXXXX").string();
    // mkdtemp replaces the trailing X's in the buffer and creates the directory, so path_ is taken
    // from tmpl only once that succeeds.
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + tmpl);
    path_ = tmpl;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // A test may have taken away permissions to provoke failures; give them back first so that
    // nothing stays behind.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    // The walk visits a parent before its children, so each directory gets its owner permissions
    // back before the iterator tries to enter it. Any error ends the walk quietly, and remove_all
    // still tries.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Symlinked directories are skipped so that permissions outside the scratch directory are
        // never changed.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

std::string ScratchDir::file(std::string_view name) const {
    return path_ + "/" + std::string(name);
}

std::string ScratchDir::write(std::string_view name, std::string_view bytes) const {
    std::string p = file(name);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // This one check covers both a failed open and a failed write. An existing file is truncated
    // first.
    if (!out) throw std::runtime_error("cannot write " + p);
    return p;
}

std::string ScratchDir::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty stream and therefore "".
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
