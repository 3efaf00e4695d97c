// Loading libraries on first use with the system's dynamic loader.
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <mutex>

void* loadSharedLibrary(const char* soname, std::string& error) {
    // dlerror's text is kept per thread; the lock keeps a load and its message together.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    // RTLD_LOCAL: the library's symbols stay its own and cannot stand in for another's.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : std::string(soname) + ": cannot be loaded";
    }
    return library;
}

std::string libraryMissing(const char* soname) {
    return std::string("the library ") + soname + " cannot be loaded";
}

void* librarySymbol(void* library, const char* name, std::string& error) {
    dlerror();
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) error = std::string("the library lacks ") + name;
    return symbol;
}
