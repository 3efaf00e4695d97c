// A temporary directory for tests that touch the file system. It is removed with everything in
// it when the object goes out of scope, also when an assertion failed on the way.
#pragma once

#include <string>
#include <string_view>

class ScratchDir {
   public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The directory's absolute path.
    const std::string& path() const { return path_; }
    // The path of `name` inside the directory.
    std::string file(std::string_view name) const;
    // Writes `bytes` to `name` inside the directory and returns its path.
    std::string write(std::string_view name, std::string_view bytes) const;
    // The whole content of a file; "" when it cannot be read.
    static std::string read(const std::string& path);

   private:
    std::string path_;
};
