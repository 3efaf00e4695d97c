// ODT import on any bytes: an archive as it stands, anything else as the content.xml of one.
#include <cstdint>

#include "import_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkImported(odtToLines(archiveOf(bytesOf(data, size), "content.xml")));
    return 0;
}
