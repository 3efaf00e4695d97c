// libhunspell, the engine of spelling dictionaries in Hunspell form. Most sessions check with a
// plain word list or not at all, so it is loaded by the first Hunspell dictionary instead of at
// start-up. The functions keep the library's names and types.
#pragma once

#include <hunspell.h>

struct LibHunspell {
    decltype(&::Hunspell_create) Hunspell_create;
    decltype(&::Hunspell_destroy) Hunspell_destroy;
    decltype(&::Hunspell_spell) Hunspell_spell;
    decltype(&::Hunspell_suggest) Hunspell_suggest;
    decltype(&::Hunspell_free_list) Hunspell_free_list;
    decltype(&::Hunspell_add) Hunspell_add;
};

// The library, loaded by the first call; nullptr when it cannot be.
const LibHunspell* loadLibHunspell();
