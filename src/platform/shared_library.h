// Libraries that only a rarely used command needs (downloads, PDF output, import and export,
// Hunspell dictionaries, files in legacy code pages) are loaded when that command first runs, not
// at start-up, so an editing session that never uses them does not pay for them and their own
// dependencies in memory and start-up time. A command whose library cannot be loaded fails with a
// message naming it; the editor goes on.
#pragma once

#include <string>

// The library of that name as the dynamic loader finds it, loaded once for the whole run and
// never unloaded (their threads and exit handlers may outlive any use of them). nullptr with
// `error` set when it cannot be loaded. Safe to call from any thread.
void* loadSharedLibrary(const char* soname, std::string& error);

// What a command says when its library cannot be loaded: "the library libcairo.so.2 cannot be
// loaded", short enough for the message line after the command's own words. The loader's reason
// (a path, an ELF detail) means little to a user.
std::string libraryMissing(const char* soname);

// The address of `name` in `library`, or nullptr with `error` set.
void* librarySymbol(void* library, const char* name, std::string& error);

// Fills `fn` with the symbol `name`, typed as the caller declared it; false with `error` set
// when the library lacks it.
template <class Fn>
bool bindSymbol(void* library, const char* name, Fn*& fn, std::string& error) {
    fn = reinterpret_cast<Fn*>(librarySymbol(library, name, error));
    return fn != nullptr;
}
