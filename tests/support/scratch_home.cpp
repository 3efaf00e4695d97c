/*
 * Points HOME at the scratch directory while the object lives, then restores the old value or
 * unsets it.
 */
#include "support/scratch_home.h"

#include <stdlib.h>

ScratchHome::ScratchHome() {
    if (const char* home = getenv("HOME")) oldHome_ = home;
    setenv("HOME", path().c_str(), 1);
}

ScratchHome::~ScratchHome() {
    if (oldHome_)
        setenv("HOME", oldHome_->c_str(), 1);
    else
        unsetenv("HOME");
}
