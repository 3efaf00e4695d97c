// Drawing the menu bar: the titles on the top row, the open one highlighted, and the lines of the
// open menu's drop-down box, each item's hot letter lit.
#include "screen/menu_bar.h"

#include "input/menus.h"
#include "platform/text.h"
#include "screen/fit.h"
#include "state/globals.h"

static const Style kBarStyle = makeStyle("#cfe0ff", "#21305c");
static const Style kBarHotStyle = makeStyle("#ffd166", "#21305c", true);
static const Style kActStyle = makeStyle("#10204a", "#ffd166", true);
static const Style kBoxStyle = makeStyle("#9cc1ff", "#14336e");
static const Style kTxtStyle = makeStyle("#e6eeff", "#14336e");
static const Style kBoxHotStyle = makeStyle("#ffd166", "#14336e", true);
static const Style kSelStyle = makeStyle("#10204a", "#8ad0ff", true);

static i64 charCount(std::string_view s) {
    i64 n = 0;
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

StyledRow renderMenuBar(i64 w) {
    StyledRow row;
    row.add(" ", kBarStyle);
    for (i64 i = 0; i < 8; ++i) {
        std::string title = menuTitle(i);
        if (i == gMenuOpen) {
            row.add(title, kActStyle);
        } else {
            row.add(title.substr(0, 1), kBarHotStyle);
            row.add(title.substr(1), kBarStyle);
        }
        row.add("  ", kBarStyle);
    }
    const i64 barWidth = menuTitleX(7) + 4 + 2;
    if (w > barWidth) row.add(std::string(static_cast<size_t>(w - barWidth), ' '), kBarStyle);
    return row;
}

StyledRow menuBoxLine(i64 menuIdx, i64 lineIdx, i64 inner, i64 selIdx) {
    StyledRow row;
    const std::vector<std::string> items = menuItems(menuIdx);
    const i64 n = static_cast<i64>(items.size());
    if (lineIdx <= 0 || lineIdx >= n + 1) {
        const bool top = lineIdx <= 0;
        row.add((top ? "╭" : "╰") + repeatText("─", inner + 2) + (top ? "╮" : "╯"), kBoxStyle);
        return row;
    }
    const std::string& it = items[static_cast<size_t>(lineIdx - 1)];
    const std::string lbl = itemField(it, 1), acc = itemField(it, 2);
    // Counted in characters, so that a label with "…" still fills the box to its border.
    i64 gap = inner - charCount(lbl) - charCount(acc);
    if (gap < 1) gap = 1;
    const std::string content =
        fitChars(lbl + std::string(static_cast<size_t>(gap), ' ') + acc, inner);

    row.add("│", kBoxStyle);
    if (lineIdx == selIdx + 1) {
        row.add(" " + content + " ", kSelStyle);
    } else {
        const std::string hk = itemField(it, 0);
        const size_t hpos = hk.empty() ? std::string::npos : content.find(hk);
        row.add(" ", kTxtStyle);
        if (hpos == std::string::npos) {
            row.add(content, kTxtStyle);
        } else {
            // The letter is one byte of an ASCII label; the cell it starts is what gets the
            // highlight.
            size_t len = static_cast<size_t>(utf8SeqLen(static_cast<unsigned char>(content[hpos])));
            if (len > content.size() - hpos) len = content.size() - hpos;
            row.add(content.substr(0, hpos), kTxtStyle);
            row.add(content.substr(hpos, len), kBoxHotStyle);
            row.add(content.substr(hpos + len), kTxtStyle);
        }
        row.add(" ", kTxtStyle);
    }
    row.add("│", kBoxStyle);
    return row;
}
