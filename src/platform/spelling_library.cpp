// libhunspell loaded with the system's dynamic loader on the first Hunspell dictionary.
#include "platform/spelling_library.h"

#include <string>

#include "platform/shared_library.h"

const LibHunspell* loadLibHunspell() {
    // The lambda runs only on the first call, with thread-safe static initialisation, so a failed
    // load is never retried and every later call returns the same pointer or nullptr.
    static const LibHunspell* loaded = []() -> const LibHunspell* {
        // Static, so the returned pointer outlives the lambda.
        static LibHunspell h;
        std::string why;
        void* lib = loadSharedLibrary(QY_HUNSPELL_SONAME, why);
        // The chain stops at the first symbol missing, and any one missing makes the library count
        // as unavailable.
        const bool bound = lib != nullptr &&
                           bindSymbol(lib, "Hunspell_create", h.Hunspell_create, why) &&
                           bindSymbol(lib, "Hunspell_destroy", h.Hunspell_destroy, why) &&
                           bindSymbol(lib, "Hunspell_spell", h.Hunspell_spell, why) &&
                           bindSymbol(lib, "Hunspell_suggest", h.Hunspell_suggest, why) &&
                           bindSymbol(lib, "Hunspell_free_list", h.Hunspell_free_list, why) &&
                           bindSymbol(lib, "Hunspell_add", h.Hunspell_add, why);
        return bound ? &h : nullptr;
    }();
    return loaded;
}
