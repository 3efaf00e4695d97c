// A document's dot commands and its pagination, printed as for the printer and for the preview,
// and merged with a data file: the input is the document, a line "====" and the data file's
// text; its first byte picks the wrap mode. Pages must start in order inside the document, the
// printout must hold no line feed inside a line, and merging must give the document back.
#include "print/pagination.h"

#include <cstdint>

#include "document/buffer.h"
#include "fuzz_check.h"
#include "fuzz_files.h"
#include "print/dot_commands.h"
#include "print/mail_merge.h"
#include "state/globals.h"

static void checkLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        FUZZ_CHECK(line.find('\n') == std::string::npos, "a printed line holds a line feed");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const kWrapModes[] = {"hard", "soft", "off"};
    const std::string_view input = bytesOf(data + 1, size - 1);
    const size_t cut = input.find("\n====\n");
    const std::string_view doc = input.substr(0, cut);
    const std::string_view records =
        cut == std::string_view::npos ? std::string_view() : input.substr(cut + 6);

    resetGlobals();
    gWrapMode = kWrapModes[data[0] % 3];
    setDoc(".df " + scratchFile("data.csv", records) + "\n" + std::string(doc));
    ensureHardLen();
    applyDotCommands();

    const std::vector<i64> starts = paginate();
    FUZZ_CHECK(!starts.empty() && starts[0] == 0, "pages do not start at the first line");
    for (size_t p = 1; p < starts.size(); ++p)
        FUZZ_CHECK(starts[p] > starts[p - 1] && starts[p] < lineCount(), "a page out of order");
    for (i64 line = 0; line < lineCount(); ++line) {
        const i64 page = pageOfLine(line, starts);
        FUZZ_CHECK(page >= 1 && page <= static_cast<i64>(starts.size()), "a line on no page");
    }
    checkLines(buildPaginated(false));
    checkLines(buildPaginated(true));
    gotoPage(data[0]);
    FUZZ_CHECK(documentInvariantError().empty(), "going to a page broke the document");

    const std::string before = joinDoc();
    checkLines(mergePrintLines());
    FUZZ_CHECK(joinDoc() == before, "merging changed the document");
    return 0;
}
