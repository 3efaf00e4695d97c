// Dictionary word breaks through ICU's line break iterator. ICU, its iterator and its word lists
// cost a few megabytes, so the library is loaded at the first run of these scripts that needs
// breaking, and kept: an editor that never shows them never pays for them. The headers give the
// functions' types and their versioned names; the library is found by its soname.
#include "platform/word_breaks.h"

#include <dlfcn.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <mutex>

#ifndef QY_ICU_SONAME
#define QY_ICU_SONAME "libicuuc.so." U_ICU_VERSION_SHORT
#endif

// The characters of line-break class SA ("complex context"), as ICU 72 (Unicode 15) has them.
// Kept here rather than asked of ICU so that telling whether a line needs the library does not
// load it.
static constexpr int32_t kComplexContext[][2] = {
    {0x0E01, 0x0E3A},   {0x0E40, 0x0E4E},   {0x0E81, 0x0E82},   {0x0E84, 0x0E84},
    {0x0E86, 0x0E8A},   {0x0E8C, 0x0EA3},   {0x0EA5, 0x0EA5},   {0x0EA7, 0x0EBD},
    {0x0EC0, 0x0EC4},   {0x0EC6, 0x0EC6},   {0x0EC8, 0x0ECE},   {0x0EDC, 0x0EDF},
    {0x1000, 0x103F},   {0x1050, 0x108F},   {0x109A, 0x109F},   {0x1780, 0x17D3},
    {0x17D7, 0x17D7},   {0x17DC, 0x17DD},   {0x1950, 0x196D},   {0x1970, 0x1974},
    {0x1980, 0x19AB},   {0x19B0, 0x19C9},   {0x19DA, 0x19DA},   {0x19DE, 0x19DF},
    {0x1A20, 0x1A5E},   {0x1A60, 0x1A7C},   {0x1AA0, 0x1AAD},   {0xA9E0, 0xA9EF},
    {0xA9FA, 0xA9FE},   {0xAA60, 0xAAC2},   {0xAADB, 0xAADF},   {0x11700, 0x1171A},
    {0x1171D, 0x1172B}, {0x1173A, 0x1173B}, {0x1173F, 0x11746},
};

bool isDictionaryScriptChar(int32_t cp) {
    if (cp < kComplexContext[0][0] || cp > std::prev(std::end(kComplexContext))[0][1]) return false;
    const auto* after = std::upper_bound(std::begin(kComplexContext), std::end(kComplexContext), cp,
                                         [](int32_t c, const int32_t(&r)[2]) { return c < r[0]; });
    return after != std::begin(kComplexContext) && cp <= (after - 1)[0][1];
}

#define QY_ICU_NAME(fn) QY_ICU_QUOTE(fn)
#define QY_ICU_QUOTE(fn) #fn

namespace {
// The functions of ICU this module calls, bound by their versioned names.
struct Icu {
    decltype(&ubrk_open) open = nullptr;
    decltype(&ubrk_close) close = nullptr;
    decltype(&ubrk_setUText) setUText = nullptr;
    decltype(&ubrk_setText) setText = nullptr;
    decltype(&ubrk_next) next = nullptr;
    decltype(&utext_openUTF8) openUtf8 = nullptr;
    decltype(&utext_close) closeText = nullptr;
    UBreakIterator* breaker = nullptr;
};
}  // namespace

template <class Fn>
static bool bind(void* library, const char* name, Fn*& fn) {
    fn = reinterpret_cast<Fn*>(dlsym(library, name));
    return fn != nullptr;
}

// ICU with its iterator open, or null when it cannot be had (not installed, missing data): these
// scripts then break at their spaces only, as they would without it.
static const Icu* loadIcu() {
    static const Icu* const loaded = []() -> const Icu* {
        void* library = dlopen(QY_ICU_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static Icu fns;
        if (!bind(library, QY_ICU_NAME(ubrk_open), fns.open) ||
            !bind(library, QY_ICU_NAME(ubrk_close), fns.close) ||
            !bind(library, QY_ICU_NAME(ubrk_setUText), fns.setUText) ||
            !bind(library, QY_ICU_NAME(ubrk_setText), fns.setText) ||
            !bind(library, QY_ICU_NAME(ubrk_next), fns.next) ||
            !bind(library, QY_ICU_NAME(utext_openUTF8), fns.openUtf8) ||
            !bind(library, QY_ICU_NAME(utext_close), fns.closeText))
            return nullptr;
        UErrorCode err = U_ZERO_ERROR;
        // The root locale: the word list is chosen by each character's script, not the locale.
        fns.breaker = fns.open(UBRK_LINE, "", nullptr, 0, &err);
        if (U_FAILURE(err)) {
            if (fns.breaker != nullptr) fns.close(fns.breaker);
            return nullptr;
        }
        return &fns;
    }();
    return loaded;
}

// One iterator serves every caller; the lock keeps a print or export running beside the editor
// from sharing its position.
static std::mutex breakerLock;

void dictionaryWordBreaks(std::string_view run, std::vector<size_t>& out) {
    if (run.size() < 2 || run.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return;
    const std::lock_guard<std::mutex> hold(breakerLock);
    const Icu* lib = loadIcu();
    if (lib == nullptr) return;
    UErrorCode err = U_ZERO_ERROR;
    UText text = UTEXT_INITIALIZER;
    // Read in place as UTF-8, so the offsets the iterator gives are byte offsets of `run`.
    lib->openUtf8(&text, run.data(), static_cast<int64_t>(run.size()), &err);
    lib->setUText(lib->breaker, &text, &err);
    if (U_SUCCESS(err)) {
        for (int32_t pos = lib->next(lib->breaker); pos != UBRK_DONE; pos = lib->next(lib->breaker))
            if (pos > 0 && static_cast<size_t>(pos) < run.size())
                out.push_back(static_cast<size_t>(pos));
    }
    // The iterator keeps its own shallow copy of the text; leave it on nothing rather than on
    // bytes the caller may free.
    UErrorCode resetErr = U_ZERO_ERROR;
    lib->setText(lib->breaker, nullptr, 0, &resetErr);
    lib->closeText(&text);
}
