// Keeping a test's changes of the working directory from leaking into the next test.
#include "support/working_dir.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

WorkingDirGuard::WorkingDirGuard() : start_(current()) {}

WorkingDirGuard::~WorkingDirGuard() {
    (void)!chdir(start_.c_str());
}

void WorkingDirGuard::enter(const std::string& path) const {
    if (chdir(path.c_str()) != 0) throw std::runtime_error("cannot change into " + path);
}

std::string WorkingDirGuard::current() {
    return std::filesystem::current_path().string();
}
