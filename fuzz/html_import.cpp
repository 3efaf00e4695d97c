// HTML import on any bytes: tag soup, broken encodings and deep nesting alike.
#include <cstdint>

#include "import_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkImported(htmlToLines(bytesOf(data, size)));
    return 0;
}
