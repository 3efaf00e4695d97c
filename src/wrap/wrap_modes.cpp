// Wrap modes. Both reflows walk the paragraphs from the top and replace each one they change on
// its own, so lines between them are never copied, every line they leave keeps its hard-return
// flag, and undo's record grows at its end as the walk moves down. Neither starts a line with
// "." (the joined line starts as its paragraph did; re-wrapped lines come from wrapWords).
#include "wrap/wrap_modes.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "document/buffer.h"
#include "document/vis_rows.h"
#include "platform/numbers.h"
#include "wrap/hard_wrap.h"

// The last line of the paragraph that starts at text line i: as ^B finds it.
static i64 paragraphEnd(i64 i) {
    while (!hardAt(i) && i < lastRow() && isTextLine(docLine(i + 1))) ++i;
    return i;
}

// After a reflow the cursor keeps its line number and byte offset, held inside the document.
static void cutCursor() {
    gRow = std::clamp<i64>(gRow, 0, lastRow());
    gCol = snapToRune(curLine(), std::clamp<i64>(gCol, 0, byteLen(curLine())));
}

bool softCollapseWouldChange() {
    ensureHardLen();
    for (i64 i = 0; i < lastRow(); ++i)
        if (!hardAt(i) && isTextLine(docLine(i)) && isTextLine(docLine(i + 1))) return true;
    return false;
}

// Lines first..last of a paragraph as one line.
static std::string joinParagraph(i64 first, i64 last) {
    std::string_view head = docLine(first);
    while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
    std::string joined(head);
    for (i64 k = first + 1; k <= last; ++k) {
        const std::string_view next = trimSpace(docLine(k));
        if (!joinsWithoutSpace(docLine(k - 1), docLine(k))) joined += ' ';
        joined += next;
    }
    return joined;
}

void collapseSoftParagraphs() {
    ensureHardLen();
    for (i64 i = 0; i < lineCount(); ++i) {
        if (!isTextLine(docLine(i))) continue;
        const i64 j = paragraphEnd(i);
        if (j == i) continue;
        replaceDocLines(i, j - i + 1, std::vector<std::string>{joinParagraph(i, j)});
        hardReplaceAt(i, j - i + 1, 1);
    }
    cutCursor();
    gModified = true;
}

void wrapAllParagraphs() {
    ensureHardLen();
    const i64 maxW = std::max<i64>(
        std::clamp<i64>(gRightMargin, 0, kMaxMargin) - std::clamp<i64>(gLeftMargin, 0, kMaxMargin),
        1);
    for (i64 i = 0; i < lineCount();) {
        if (!isTextLine(docLine(i))) {
            ++i;
            continue;
        }
        const i64 j = paragraphEnd(i);
        if (j == i && dispWidth(docLine(i)) <= maxW) {
            ++i;
            continue;
        }
        std::vector<std::string> lines = wrapWords(joinParagraph(i, j), maxW);
        const auto count = static_cast<i64>(lines.size());
        replaceDocLines(i, j - i + 1, std::move(lines));
        hardReplaceAt(i, j - i + 1, count);
        i += count;
    }
    cutCursor();
    gModified = true;
}

void applySoftSwitch() {
    // The rows are wrapped once for the joined text, at the next drawing.
    dropVisRows();
    gWrapMode = "soft";
    gWordWrap = false;
    if (!changeWithinMemory("Soft word wrap", collapseSoftParagraphs)) return;
    gMessage = "Soft word wrap — paragraphs reflowed (Edit > Undo reverts)";
}

void cycleWrapMode() {
    if (gWrapMode == "hard") {
        if (softCollapseWouldChange() && !gSoftWrapWarned) {
            gDialog = "softwrap";
            gDialogSel = 0;
        } else {
            applySoftSwitch();
        }
    } else if (gWrapMode == "soft") {
        dropVisRows();  // not kept outside soft wrap
        gWrapMode = "off";
        gWordWrap = false;
        gMessage = "Word wrap off";
    } else {
        gWrapMode = "hard";
        gWordWrap = true;
        if (!changeWithinMemory("Hard word wrap", wrapAllParagraphs)) return;
        gMessage = "Hard word wrap — paragraphs re-wrapped to the margin";
    }
}

void cycleWrapSetting() {
    if (gWrapMode == "hard")
        gWrapMode = "soft";
    else if (gWrapMode == "soft")
        gWrapMode = "off";
    else
        gWrapMode = "hard";
    gWordWrap = gWrapMode == "hard";
}
