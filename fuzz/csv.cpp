// A data-file line through the merge's field splitter, and its fields through the &name&
// substitution: one field more than the commas outside quotes, none with space at its ends,
// and substitution of known names never leaves their markers behind.
#include <cstdint>

#include "fuzz_check.h"
#include "platform/numbers.h"
#include "print/mail_merge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(bytesOf(data, size));
    const std::vector<std::string> fields = splitCSV(line);
    size_t commas = 0;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) ++commas;
    }
    FUZZ_CHECK(fields.size() == commas + 1, "fields and commas disagree");
    for (const std::string& f : fields) FUZZ_CHECK(trimSpace(f) == f, "a field with space left on");

    MergeVars vars;
    for (size_t i = 0; i < fields.size(); ++i) vars["f" + std::to_string(i)] = fields[i];
    std::string form;
    for (size_t i = 0; i < fields.size(); ++i) form += "<&f" + std::to_string(i) + "&>";
    std::string expected;
    for (const std::string& f : fields) expected += "<" + f + ">";
    FUZZ_CHECK(substVars(form, vars) == expected, "a known name not replaced by its value");
    (void)substVars(line, vars);
    return 0;
}
