// The dialogs share one frame: background rows, then a box of a title row, body rows, a button
// row and a bottom border. The editor is not drawn behind them.
#include "screen/dialogs.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "document/buffer.h"
#include "platform/text.h"
#include "screen/fit.h"

static const Style kBg = makeStyle("#8aa0d8", "#0f2350");
static const Style kBox = makeStyle("#cfe0ff", "#14336e");
static const Style kTtl = makeStyle("#ffffff", "#3b6fe0", true);
static const Style kSel = makeStyle("#10204a", "#ffd166", true);
static const Style kNameSty = makeStyle("#ffffff", "#14336e", true);
static const Style kKeySty = makeStyle("#ffd166", "#14336e", true);

static std::string spaces(i64 n) {
    return n > 0 ? std::string(static_cast<size_t>(n), ' ') : "";
}

static i64 charCount(const std::string& s) {
    return runeIndexOf(s, byteLen(s));
}

std::string dlgCenter(const std::string& s, i64 width) {
    const i64 len = charCount(s);
    if (len >= width) return fitChars(s, width);
    const i64 lead = (width - len) / 2;
    return spaces(lead) + s + spaces(width - len - lead);
}

// --- The common frame -------------------------------------------------------------------------

namespace {

// A dialog being drawn: `h` rows of background, the box `inner` cells wide inside its borders,
// placed at (boxX, boxY).
struct DialogCanvas {
    i64 w = 0;
    i64 inner = 0;
    i64 boxX = 0;
    i64 boxY = 0;
    Screen rows;
};

struct Button {
    const char* key;   // drawn in the key style unless highlighted ("" for none)
    const char* word;  // the rest of the button's text
};

}  // namespace

// The box is centred in the top-left 78 x 22 cells; `boxRows` is its height.
static DialogCanvas startDialog(i64 w, i64 h, i64 inner, i64 boxRows) {
    const i64 wc = std::min<i64>(w, 78);
    const i64 hc = std::min<i64>(h, 22);
    DialogCanvas d;
    d.w = w;
    d.inner = std::max<i64>(inner, 0);
    d.boxX = std::max<i64>((wc - d.inner - 2) / 2, 0);
    d.boxY = std::max<i64>((hc - boxRows) / 2, 1);
    StyledRow blank;
    blank.add(spaces(w), kBg);
    d.rows.assign(static_cast<size_t>(std::max<i64>(h, 0)), blank);
    return d;
}

// Puts `part` (the box's cells of one row) on box row `boxRow`, background to either side.
// With `rightBorder` the row's right border follows in its own cell, so a name of wide
// characters is cut there rather than pushing the border out of line.
static void putBoxRow(DialogCanvas& d, i64 boxRow, const StyledRow& part,
                      bool rightBorder = false) {
    const i64 y = d.boxY + boxRow;
    if (y < 0 || y >= static_cast<i64>(d.rows.size())) return;
    StyledRow row;
    row.add(spaces(d.boxX), kBg);
    row.append(part);
    if (rightBorder) row.addAt(static_cast<int>(d.boxX + d.inner + 1), "│", kBox);
    row.add(spaces(d.w - d.boxX - d.inner - 2), kBg);
    d.rows[static_cast<size_t>(y)] = row;
}

static void putTitle(DialogCanvas& d, const std::string& fitted) {
    StyledRow part;
    part.add(fitted, kTtl);
    putBoxRow(d, 0, part);
}

static void putBody(DialogCanvas& d, i64 boxRow, const std::string& content, const Style& st) {
    StyledRow part;
    part.add("│", kBox);
    part.add(content, st);
    putBoxRow(d, boxRow, part, true);
}

static void putBottom(DialogCanvas& d, i64 boxRow) {
    StyledRow part;
    part.add("╰" + repeatText("─", d.inner) + "╯", kBox);
    putBoxRow(d, boxRow, part);
}

// The button row: `lead` spaces, the buttons `gap` spaces apart, then spaces up to the box's
// width (none when the buttons do not leave room). Records the row and each button's columns.
static void putButtons(DialogCanvas& d, i64 boxRow, i64 lead, i64 gap,
                       const std::vector<Button>& buttons, i64 selected) {
    StyledRow interior;
    interior.add(spaces(lead), kBox);
    i64 used = lead;
    gDlgBtnRow = d.boxY + boxRow;
    gDlgBtnLo.clear();
    gDlgBtnHi.clear();
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (i > 0) {
            interior.add(spaces(gap), kBox);
            used += gap;
        }
        const std::string key = buttons[i].key, word = buttons[i].word;
        if (static_cast<i64>(i) == selected) {
            interior.add(key + word, kSel);
        } else {
            interior.add(key, kKeySty);
            interior.add(word, kBox);
        }
        const i64 width = charCount(key) + charCount(word);
        gDlgBtnLo.push_back(d.boxX + 1 + used);
        gDlgBtnHi.push_back(d.boxX + 1 + used + width);
        used += width;
    }
    interior.add(spaces(d.inner - used), kBox);
    StyledRow part;
    part.add("│", kBox);
    part.append(interior);
    putBoxRow(d, boxRow, part, true);
}

// --- The three dialogs ------------------------------------------------------------------------

Screen renderExitDialog(i64 w, i64 h) {
    const std::string& nm = gFileName;
    const i64 boxW = std::max<i64>(charCount(nm) + 4, 52);
    const i64 inner = std::min<i64>(std::min<i64>(w, 78) - 2, boxW);
    DialogCanvas d = startDialog(w, h, inner, 8);
    putTitle(d, qyFit("  Quillory  -  Exit", d.inner + 2));
    putBody(d, 1, dlgCenter("This document has unsaved changes:", d.inner), kBox);
    putBody(d, 2, dlgCenter(nm, d.inner), kNameSty);
    putBody(d, 3, spaces(d.inner), kBox);
    putBody(d, 4, dlgCenter("Save before leaving Quillory?", d.inner), kBox);
    putBody(d, 5, spaces(d.inner), kBox);
    const i64 gapW = std::max<i64>((d.inner - 9 - 6 - 10 - 10) / 2, 1);
    putButtons(d, 6, gapW, 5, {{"S", " Save"}, {"A", " Abandon"}, {"Esc", " Cancel"}}, gDialogSel);
    putBottom(d, 7);
    return d.rows;
}

// A box 52 cells wide (less on a narrow screen), `boxRows` high, with a centred title and the
// `body` lines centred from box row `firstBodyRow`.
static DialogCanvas textDialog(i64 w, i64 h, i64 boxRows, const char* title,
                               std::initializer_list<std::string> body, i64 firstBodyRow) {
    const i64 inner = std::min<i64>(std::min<i64>(w, 78) - 2, 52);
    DialogCanvas d = startDialog(w, h, inner, boxRows);
    putTitle(d, dlgCenter(title, d.inner + 2));
    i64 boxRow = firstBodyRow;
    for (const std::string& line : body) putBody(d, boxRow++, dlgCenter(line, d.inner), kBox);
    return d;
}

Screen renderAboutDialog(i64 w, i64 h) {
    DialogCanvas d = textDialog(w, h, 13, "About Quillory",
                                {
                                    "A word processor for the text terminal",
                                    std::string("Version ") + kQuilloryVersion,
                                    "",
                                    "Written by the Quillory authors, 2026",
                                    "Bug reports: the project's issue tracker",
                                    "",
                                    "Spelling from word lists and Hunspell data,",
                                    "synonyms from MyThes, PDF through libHaru",
                                    "",
                                },
                                2);
    putBody(d, 1, dlgCenter("Quillory", d.inner), kNameSty);
    const i64 okLead = std::max<i64>((d.inner - 6) / 2, 0);
    putButtons(d, 11, okLead, 0, {{"", "[ OK ]"}}, 0);
    putBottom(d, 12);
    return d.rows;
}

Screen renderSoftWrapDialog(i64 w, i64 h) {
    DialogCanvas d = textDialog(w, h, 9, "Soft Word Wrap",
                                {
                                    "Switch to soft word wrap?",
                                    "",
                                    "Wrapped line breaks inside paragraphs will be",
                                    "joined and reflowed to the margin. Enter breaks",
                                    "and blank lines are kept. Edit > Undo reverts it.",
                                    "",
                                },
                                1);
    const i64 off0 = std::max<i64>((d.inner - 15) / 2, 1);
    putButtons(d, 7, off0, 6, {{"Y", " Yes"}, {"N", " No"}}, gDialogSel);
    putBottom(d, 8);
    return d.rows;
}
