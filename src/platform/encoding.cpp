// Encodings through uchardet (the guess) and iconv (the conversion). A guess is only taken when
// the file's bytes survive the trip to UTF-8 and back unchanged: a document opened and saved
// without an edit must be the same file, whatever the guess was.
#include "platform/encoding.h"

#include <iconv.h>
#include <uchardet.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/shared_library.h"
#include "platform/text.h"

Utf8Census utf8Census(std::string_view bytes) {
    Utf8Census census;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        // Text is mostly ASCII: eight bytes at a time while no top bit is set.
        if (i + 8 <= bytes.size()) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int len = utf8CharLen(p + i, bytes.size() - i);
        if (len == 1)
            ++census.stray;
        else
            ++census.multiByte;
        i += static_cast<size_t>(len);
    }
    return census;
}

namespace {
struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using Iconv = std::unique_ptr<void, IconvCloser>;

Iconv openIconv(const std::string& to, const std::string& from) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    return Iconv(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}
}  // namespace

// The whole input through `cd`; on failure `stoppedAt` is the input offset it could not pass.
static bool convertAll(const Iconv& cd, std::string_view in, std::string& out, size_t& stoppedAt) {
    out.clear();
    out.resize(in.size() * 2 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    size_t done = 0;
    for (;;) {
        char* outPtr = out.data() + done;
        size_t outLeft = out.size() - done;
        const size_t r = iconv(static_cast<iconv_t>(cd.get()), inLeft > 0 ? &inPtr : nullptr,
                               &inLeft, &outPtr, &outLeft);
        done = static_cast<size_t>(outPtr - out.data());
        if (r != static_cast<size_t>(-1) && inLeft == 0) break;
        if (r == static_cast<size_t>(-1) && errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        if (r == static_cast<size_t>(-1)) {
            stoppedAt = in.size() - inLeft;
            return false;
        }
    }
    // Some encodings hold state to be closed at the end.
    for (;;) {
        char* outPtr = out.data() + done;
        size_t outLeft = out.size() - done;
        if (iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, &outPtr, &outLeft) !=
            static_cast<size_t>(-1)) {
            done = static_cast<size_t>(outPtr - out.data());
            break;
        }
        if (errno != E2BIG) return false;
        out.resize(out.size() * 2);
    }
    out.resize(done);
    return true;
}

bool legacyToUtf8(std::string_view bytes, const std::string& encoding, std::string& out) {
    const Iconv in = openIconv("UTF-8", encoding);
    const Iconv back = openIconv(encoding, "UTF-8");
    if (!in || !back) return false;
    size_t stoppedAt = 0;
    std::string again;
    return convertAll(in, bytes, out, stoppedAt) && convertAll(back, out, again, stoppedAt) &&
           again == bytes;
}

bool utf8ToLegacy(std::string_view text, const std::string& encoding, std::string& out,
                  size_t& badAt) {
    badAt = 0;
    const Iconv cd = openIconv(encoding, "UTF-8");
    if (!cd) return false;
    return convertAll(cd, text, out, badAt);
}

namespace {

// uchardet is only asked about files that are not UTF-8, so it is loaded by the first of those.
struct Uchardet {
    decltype(&::uchardet_new) uchardet_new;
    decltype(&::uchardet_delete) uchardet_delete;
    decltype(&::uchardet_handle_data) uchardet_handle_data;
    decltype(&::uchardet_data_end) uchardet_data_end;
    decltype(&::uchardet_get_charset) uchardet_get_charset;
};

// The library, loaded by the first call; nullptr when it cannot be, which leaves the guess to the
// common Western code pages.
const Uchardet* loadUchardet() {
    static const Uchardet* loaded = []() -> const Uchardet* {
        static Uchardet u;
        std::string why;
        void* lib = loadSharedLibrary(QY_UCHARDET_SONAME, why);
        const bool bound = lib != nullptr && bindSymbol(lib, "uchardet_new", u.uchardet_new, why) &&
                           bindSymbol(lib, "uchardet_delete", u.uchardet_delete, why) &&
                           bindSymbol(lib, "uchardet_handle_data", u.uchardet_handle_data, why) &&
                           bindSymbol(lib, "uchardet_data_end", u.uchardet_data_end, why) &&
                           bindSymbol(lib, "uchardet_get_charset", u.uchardet_get_charset, why);
        return bound ? &u : nullptr;
    }();
    return loaded;
}

}  // namespace

// uchardet's answer for the bytes, "" when it has none.
static std::string uchardetGuess(std::string_view bytes) {
    const Uchardet* lib = loadUchardet();
    if (lib == nullptr) return "";
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> det(
        lib->uchardet_new(), lib->uchardet_delete);
    if (!det) return "";
    if (lib->uchardet_handle_data(det.get(), bytes.data(), bytes.size()) != 0) return "";
    lib->uchardet_data_end(det.get());
    const char* name = lib->uchardet_get_charset(det.get());
    return name == nullptr ? "" : name;
}

std::string guessLegacyEncoding(std::string_view bytes) {
    std::string western;
    const std::string westernName =
        legacyToUtf8(bytes, "WINDOWS-1252", western) ? "WINDOWS-1252" : "ISO-8859-1";
    if (westernName == "ISO-8859-1") legacyToUtf8(bytes, westernName, western);
    // A guess from a handful of top-bit bytes is noise.
    const Utf8Census census = utf8Census(bytes);
    if (census.stray + census.multiByte < 16) return westernName;
    // Unicode forms are not legacy text: a file taken for one would be written back with a
    // byte-order mark of iconv's choosing. On short texts uchardet also wavers between the Latin
    // code pages (smart quotes alone read as Windows-1250): where the common one reads the bytes
    // the same, it is the one named.
    const std::string guess = uchardetGuess(bytes);
    std::string out;
    if (!guess.empty() && guess.rfind("UTF", 0) != 0 && guess != "ASCII" &&
        legacyToUtf8(bytes, guess, out) && out != western)
        return guess;
    return westernName;
}

std::string encodingDisplayName(const std::string& encoding) {
    if (encoding.rfind("WINDOWS-", 0) == 0) return "Windows-" + encoding.substr(8);
    return encoding;
}
