// Configuration text through the settings reader: whatever it takes, the file written from the
// settings it leaves reads back without a skipped line to the very same settings.
#include <cstdint>

#include "config/settings.h"
#include "fuzz_check.h"
#include "state/globals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetGlobals();
    (void)applyConfigText(bytesOf(data, size));
    FUZZ_CHECK(gWrapMode == "hard" || gWrapMode == "soft" || gWrapMode == "off",
               "an unknown wrap mode");
    FUZZ_CHECK(gRightMargin >= 1 && gRightMargin <= kMaxMargin, "a right margin out of range");
    FUZZ_CHECK(gLeftMargin >= 0 && gLeftMargin <= kMaxMargin, "a left margin out of range");
    FUZZ_CHECK(gTabWidth >= 1 && gPageLength >= 1, "a tab width or page length below one");
    const std::string written = serializeConfig();

    resetGlobals();
    FUZZ_CHECK(applyConfigText(written).empty(), "the written file has a line it cannot read");
    FUZZ_CHECK(serializeConfig() == written, "the written file reads back to other settings");
    return 0;
}
