// For tests that change the process's working directory: the directory the test started in comes
// back when the guard goes out of scope, also when an assertion failed on the way.
#pragma once

#include <string>

class WorkingDirGuard {
   public:
    WorkingDirGuard();
    ~WorkingDirGuard();
    WorkingDirGuard(const WorkingDirGuard&) = delete;
    WorkingDirGuard& operator=(const WorkingDirGuard&) = delete;

    // Changes into `path` (throws when that fails, so a test never runs in the wrong place).
    void enter(const std::string& path) const;
    // The process's working directory now.
    static std::string current();

   private:
    std::string start_;
};
