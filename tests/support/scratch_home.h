// A scratch directory standing in for the user's home: HOME points at it while the object
// lives, so tests never read or write the real home directory.
#pragma once

#include <optional>
#include <string>

#include "support/scratch_dir.h"

class ScratchHome : public ScratchDir {
   public:
    ScratchHome();
    ~ScratchHome();

   private:
    std::optional<std::string> oldHome_;
};
