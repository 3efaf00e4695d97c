// File bytes through WordStar recognition and decoding, and through opening them as a document
// whose name asks for the test: decoded text is 7-bit, holds no control byte but the print
// controls, tab and line feed, and the document it becomes is sound.
#include <cstdint>

#include "document/buffer.h"
#include "files/document_files.h"
#include "fuzz_check.h"
#include "fuzz_files.h"
#include "state/globals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = bytesOf(data, size);
    const bool wordStar = looksLikeWordStar(bytes);
    const std::string text = decodeWordStar(bytes);
    for (unsigned char c : text) {
        FUZZ_CHECK(c < 0x80, "a byte with its top bit left on");
        FUZZ_CHECK(c >= 0x20 || c == '\n' || c == '\t' || isPrintControlByte(c),
                   "a control byte decoding should have dropped");
    }
    FUZZ_CHECK(text.size() <= bytes.size(), "decoding made the text longer");

    resetGlobals();
    loadFile(scratchFile("doc.ws", bytes));
    FUZZ_CHECK(documentInvariantError().empty(), "an opened file broke the document");
    if (wordStar) FUZZ_CHECK(joinDoc() == text, "a WordStar file opened as other text");
    return 0;
}
