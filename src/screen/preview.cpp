// The preview is built afresh on every frame from the document, so a change of the page layout
// shows at once; it holds no state but gPrevTop.
#include "screen/preview.h"

#include <algorithm>

#include "print/dot_commands.h"
#include "print/pagination.h"
#include "screen/fit.h"

static const Style kHdrStyle = makeStyle("#10204a", "#ffd166", true);
static const Style kPageStyle = makeStyle("#101010", "#f4f4f4");

void openPreview() {
    gMode = "preview";
    gPrevTop = 0;
    gMessage.clear();
}

Screen renderPreview(i64 w, i64 h) {
    applyDotCommands();
    const std::vector<std::string> body = buildPaginated(true);
    const i64 count = static_cast<i64>(body.size());
    gPrevTop = std::max<i64>(std::min(gPrevTop, count - 1), 0);

    Screen rows;
    rows.reserve(static_cast<size_t>(std::max<i64>(h, 0)));
    StyledRow header;
    header.add(
        fitChars(" PREVIEW  -  " + gFileName + "    line " + std::to_string(gPrevTop + 1) + "/" +
                     std::to_string(count) + "    (arrows/PgUp/PgDn scroll, Esc exits)",
                 w),
        kHdrStyle);
    rows.push_back(std::move(header));
    for (i64 i = 0; i < h - 1; ++i) {
        const i64 line = gPrevTop + i;
        StyledRow row;
        row.add(fitChars(line < count ? body[static_cast<size_t>(line)] : "", w), kPageStyle);
        rows.push_back(std::move(row));
    }
    return rows;
}
