// Dictionary word breaks through ICU's line break iterator. The iterator and its word lists cost
// a few megabytes, so they are opened at the first run that needs them and kept: an editor that
// never shows these scripts never pays for them.
#include "platform/word_breaks.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <limits>
#include <mutex>

bool isDictionaryScriptChar(int32_t cp) {
    // Every such character lies above U+0E00; the property look-up is a table read of ICU's
    // built-in data and loads nothing.
    return cp >= 0x0E00 && u_getIntPropertyValue(cp, UCHAR_LINE_BREAK) == U_LB_COMPLEX_CONTEXT;
}

// One iterator serves every caller; the lock keeps a print or export running beside the editor
// from sharing its position.
static std::mutex breakerLock;

// The iterator, opened on first use; null when ICU could not give one (missing data), in which
// case these scripts break at their spaces only, as they did without it.
static UBreakIterator* breaker() {
    static UBreakIterator* const it = [] {
        UErrorCode err = U_ZERO_ERROR;
        // The root locale: the word list is chosen by each character's script, not the locale.
        UBreakIterator* opened = ubrk_open(UBRK_LINE, "", nullptr, 0, &err);
        if (U_FAILURE(err)) {
            if (opened != nullptr) ubrk_close(opened);
            return static_cast<UBreakIterator*>(nullptr);
        }
        return opened;
    }();
    return it;
}

void dictionaryWordBreaks(std::string_view run, std::vector<size_t>& out) {
    if (run.size() < 2 || run.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return;
    const std::lock_guard<std::mutex> hold(breakerLock);
    UBreakIterator* it = breaker();
    if (it == nullptr) return;
    UErrorCode err = U_ZERO_ERROR;
    UText text = UTEXT_INITIALIZER;
    // Read in place as UTF-8, so the offsets the iterator gives are byte offsets of `run`.
    utext_openUTF8(&text, run.data(), static_cast<int64_t>(run.size()), &err);
    ubrk_setUText(it, &text, &err);
    if (U_SUCCESS(err)) {
        for (int32_t pos = ubrk_next(it); pos != UBRK_DONE; pos = ubrk_next(it))
            if (pos > 0 && static_cast<size_t>(pos) < run.size())
                out.push_back(static_cast<size_t>(pos));
    }
    // The iterator keeps its own shallow copy of the text; leave it on nothing rather than on
    // bytes the caller may free.
    UErrorCode resetErr = U_ZERO_ERROR;
    ubrk_setText(it, nullptr, 0, &resetErr);
    utext_close(&text);
}
