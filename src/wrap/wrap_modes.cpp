// Wrap modes. Both reflows walk the paragraphs from the top and replace each one they change on
// its own, so lines between them are never copied, every line they leave keeps its hard-return
// flag, and undo's record grows at its end as the walk moves down. Neither starts a line with
// "." (the joined line starts as its paragraph did; re-wrapped lines come from wrapWords).
//
// A switch is not an edit: the joins of the soft switch are remembered (hardLayouts), and the
// way back to hard wrap puts back every paragraph nobody changed exactly as it stood, so a round
// of switches returns the same bytes. Through every switch the cursor stays on its character.
#include "wrap/wrap_modes.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/buffer.h"
#include "document/vis_rows.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "wrap/hard_wrap.h"

// The last line of the paragraph that starts at text line i: as ^B finds it.
static i64 paragraphEnd(i64 i) {
    while (!hardAt(i) && i < lastRow() && isTextLine(docLine(i + 1)) && !keptAt(i + 1)) ++i;
    return i;
}

static void cutCursor() {
    gRow = std::clamp<i64>(gRow, 0, lastRow());
    gCol = snapToRune(curLine(), std::clamp<i64>(gCol, 0, byteLen(curLine())));
}

// --- The cursor through a reflow ------------------------------------------------------------
// Joining, re-breaking and re-spacing a paragraph keep every character that is not a space, in
// order; the cursor is told by how many of them lie before it, and whether it stands on one.
namespace {
struct WordPos {
    i64 before = 0;
    bool onWord = false;
};
}  // namespace

static bool spaceAt(std::string_view line, i64 pos) {
    const i64 len = nextRuneStart(line, pos) - pos;
    const int32_t cp =
        decodeUtf8Char(line.substr(static_cast<size_t>(pos), static_cast<size_t>(len)));
    return cp >= 0 && isUnicodeSpace(cp);
}

static WordPos wordPosOfCursor(i64 first) {
    WordPos p;
    for (i64 r = first; r <= gRow; ++r) {
        const std::string_view line = docLine(r);
        const i64 end = r == gRow ? std::clamp<i64>(gCol, 0, byteLen(line)) : byteLen(line);
        for (i64 x = 0; x < end; x = nextRuneStart(line, x))
            if (!spaceAt(line, x)) ++p.before;
        if (r == gRow) p.onWord = end < byteLen(line) && !spaceAt(line, end);
    }
    return p;
}

// On the character `p` counted, or just after the last one before it, in lines first.. of the
// reflowed paragraph.
static void placeCursor(i64 first, i64 count, WordPos p) {
    gRow = first;
    gCol = 0;
    i64 seen = 0;
    for (i64 r = first; r < first + count; ++r) {
        const std::string_view line = docLine(r);
        for (i64 x = 0; x < byteLen(line); x = nextRuneStart(line, x)) {
            if (spaceAt(line, x)) continue;
            if (p.onWord && seen == p.before) {
                gRow = r;
                gCol = x;
                return;
            }
            ++seen;
            if (!p.onWord && seen == p.before) {
                gRow = r;
                gCol = nextRuneStart(line, x);
                return;
            }
        }
    }
    if (p.before > 0 || p.onWord) {
        gRow = first + count - 1;
        gCol = byteLen(docLine(gRow));
    }
}

// Lines first..last become `lines`, which end as the old ones did (the last takes their last
// flag); the cursor moves with its character, or with the lines below.
static void replaceParagraph(i64 first, i64 last, std::vector<std::string>&& lines) {
    const i64 oldCount = last - first + 1;
    const auto count = static_cast<i64>(lines.size());
    const bool inside = gRow >= first && gRow <= last;
    const WordPos pos = inside ? wordPosOfCursor(first) : WordPos{};
    replaceDocLines(first, oldCount, std::move(lines));
    hardReplaceAt(first, oldCount, count);
    if (inside)
        placeCursor(first, count, pos);
    else if (gRow > last)
        gRow += count - oldCount;
}

// --- Remembered layouts ---------------------------------------------------------------------
// How the hard-wrapped text stood before the soft switch: one entry per paragraph the switch
// joined (its lines and flags) or per single line wider than the margins that it kept, filed
// under the hash of the line it became, in document order. It belongs to the document it was
// taken from (by name): another document never gets its line breaks.
namespace {
struct HardLayout {
    std::vector<std::string> lines;   // empty: the line was kept as it stood
    std::vector<unsigned char> hard;  // the flag of each of those lines
    size_t bytes = 0;                 // the length of the line in soft wrap
};
struct HardLayouts {
    std::string fileName;
    std::unordered_map<uint64_t, std::vector<HardLayout>> byLine;
};
}  // namespace

static HardLayouts& hardLayouts() {
    static HardLayouts layouts;
    return layouts;
}

void forgetHardLayouts() {
    hardLayouts() = HardLayouts{};
}

static uint64_t layoutKey(std::string_view line) {
    return std::hash<std::string_view>{}(line);
}

static i64 wrapMaxWidth() {
    return std::max<i64>(
        std::clamp<i64>(gRightMargin, 0, kMaxMargin) - std::clamp<i64>(gLeftMargin, 0, kMaxMargin),
        1);
}

bool softCollapseWouldChange() {
    ensureHardLen();
    for (i64 i = 0; i < lastRow(); ++i)
        if (!hardAt(i) && isTextLine(docLine(i)) && isTextLine(docLine(i + 1))) return true;
    return false;
}

// Lines of a paragraph as one line: the first without its trailing spaces, each of the others
// trimmed, one space between them (none where the break fell between characters of a script
// written without spaces).
template <class LineAt>
static std::string joinLines(i64 count, LineAt lineAt) {
    std::string_view head = lineAt(0);
    while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
    std::string joined(head);
    for (i64 k = 1; k < count; ++k) {
        const std::string_view next = trimSpace(lineAt(k));
        if (!joinsWithoutSpace(lineAt(k - 1), lineAt(k))) joined += ' ';
        joined += next;
    }
    return joined;
}

static std::string joinParagraph(i64 first, i64 last) {
    return joinLines(last - first + 1, [first](i64 k) { return docLine(first + k); });
}

// The layout paragraph i..last stood in before the soft switch, taken from the memory, when the
// paragraph still holds the same text (as one line, or as its old lines again after an undo);
// nothing when it was edited or never remembered.
static std::optional<HardLayout> takeLayout(i64 i, i64 last) {
    HardLayouts& memory = hardLayouts();
    if (memory.fileName != gFileName || memory.byLine.empty()) return std::nullopt;
    const std::string joined = last == i ? std::string() : joinParagraph(i, last);
    const std::string_view line = last == i ? docLine(i) : std::string_view(joined);
    const auto found = memory.byLine.find(layoutKey(line));
    if (found == memory.byLine.end()) return std::nullopt;
    std::vector<HardLayout>& candidates = found->second;  // reversed: the next one last
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        if (it->bytes != line.size()) continue;
        const std::vector<std::string>& old = it->lines;
        if (old.empty() ? last != i : joinLines(static_cast<i64>(old.size()), [&old](i64 k) {
                                          return std::string_view(old[static_cast<size_t>(k)]);
                                      }) != line)
            continue;
        HardLayout layout = std::move(*it);
        candidates.erase(std::next(it).base());
        return layout;
    }
    return std::nullopt;
}

// Whether lines first.. are the lines of `layout` already.
static bool standsAs(i64 first, const HardLayout& layout) {
    if (first + static_cast<i64>(layout.lines.size()) > lineCount()) return false;
    for (size_t k = 0; k < layout.lines.size(); ++k)
        if (docLine(first + static_cast<i64>(k)) != layout.lines[k]) return false;
    return true;
}

void collapseSoftParagraphs() {
    ensureHardLen();
    forgetHardLayouts();
    HardLayouts& memory = hardLayouts();
    memory.fileName = gFileName;
    const i64 maxW = wrapMaxWidth();
    for (i64 i = 0; i < lineCount(); ++i) {
        if (!isTextLine(docLine(i)) || keptAt(i)) continue;
        const i64 j = paragraphEnd(i);
        HardLayout layout;
        if (j == i) {
            // The way back would re-wrap a line this wide; remembered, it stays as it is.
            if (dispWidth(docLine(i)) <= maxW) continue;
            layout.bytes = docLine(i).size();
            memory.byLine[layoutKey(docLine(i))].push_back(std::move(layout));
            continue;
        }
        for (i64 k = i; k <= j; ++k) {
            layout.lines.emplace_back(docLine(k));
            layout.hard.push_back(hardAt(k) ? 1 : 0);
        }
        std::string joined = joinParagraph(i, j);
        layout.bytes = joined.size();
        const uint64_t key = layoutKey(joined);
        replaceParagraph(i, j, std::vector<std::string>{std::move(joined)});
        memory.byLine[key].push_back(std::move(layout));
    }
    cutCursor();
    gModified = true;
}

// Puts back the lines of a remembered paragraph in place of line i; the flags are the old ones
// but for the last, which is the line's own.
static i64 restoreLayout(i64 i, HardLayout& layout) {
    if (layout.lines.empty()) return 1;
    const auto count = static_cast<i64>(layout.lines.size());
    replaceParagraph(i, i, std::move(layout.lines));
    layout.hard.back() = hardAt(i + count - 1) ? 1 : 0;
    gHard.replace(static_cast<size_t>(i), static_cast<size_t>(count), std::move(layout.hard));
    return count;
}

void wrapAllParagraphs() {
    ensureHardLen();
    const i64 maxW = wrapMaxWidth();
    // Taken in document order, from the back of each list.
    for (auto& entry : hardLayouts().byLine) std::reverse(entry.second.begin(), entry.second.end());
    for (i64 i = 0; i < lineCount();) {
        if (!isTextLine(docLine(i)) || keptAt(i)) {
            ++i;
            continue;
        }
        const i64 j = paragraphEnd(i);
        if (std::optional<HardLayout> layout = takeLayout(i, j)) {
            if (j == i) {
                i += restoreLayout(i, *layout);
                continue;
            }
            if (standsAs(i, *layout)) {
                i = j + 1;
                continue;
            }
        }
        if (j == i && dispWidth(docLine(i)) <= maxW) {
            ++i;
            continue;
        }
        std::vector<std::string> lines = wrapWords(joinParagraph(i, j), maxW);
        const auto count = static_cast<i64>(lines.size());
        replaceParagraph(i, j, std::move(lines));
        i += count;
    }
    forgetHardLayouts();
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
