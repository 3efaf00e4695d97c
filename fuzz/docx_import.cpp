// DOCX import on any bytes: an archive as it stands, anything else as the word/document.xml of one.
#include <cstdint>

#include "import_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkImported(docxToLines(archiveOf(bytesOf(data, size), "word/document.xml")));
    return 0;
}
