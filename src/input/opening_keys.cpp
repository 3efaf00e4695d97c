// Keys of the opening menu. Named keys move and open; letters, in either case, are commands.
// Questions go to the prompt line, whose mode table says what each answer does.
#include "input/opening_keys.h"

#include <algorithm>
#include <string_view>

#include "config/settings.h"
#include "files/opening_menu.h"
#include "input/prompt.h"
#include "platform/text.h"
#include "state/globals.h"
#include "state/requests.h"

static i64 lastEntry() {
    return static_cast<i64>(gOpenFiles.size()) - 1;
}

static void selectBy(i64 delta) {
    if (gOpenFiles.empty()) return;
    gOpenSel = std::clamp<i64>(gOpenSel + delta, 0, lastEntry());
}

// Up and Down go round: past either end the selection comes in at the other.
static void selectRound(i64 delta) {
    if (gOpenFiles.empty()) return;
    const i64 n = lastEntry() + 1;
    gOpenSel = ((gOpenSel + delta) % n + n) % n;
}

static const std::string& selectedName() {
    return gOpenFiles[static_cast<size_t>(gOpenSel)];
}

// E, O and Y work on a file; with ".." or a directory selected they only say so.
static bool fileSelected() {
    if (validFileTarget()) return true;
    gMessage = "Select a file first";
    return false;
}

// The selected file becomes the one the prompt's answer works on.
static void startFileOp(const std::string& mode, const std::string& label) {
    gOpFile = selectedName();
    openPrompt(mode, label);
}

static void exitKey() {
    if (gModified) {
        gDialog = "exit";
        gDialogSel = 0;
    } else {
        RequestQuit();
    }
}

struct OpenKey {
    std::string_view key;
    void (*action)();
};

static const OpenKey kNamedKeys[] = {
    {"up", [] { selectRound(-1); }}, {"down", [] { selectRound(1); }},
    {"pgup", [] { selectBy(-10); }}, {"pgdown", [] { selectBy(10); }},
    {"enter", openSelected},         {"esc", [] { gMode = "edit"; }},
};

static const OpenKey kLetterKeys[] = {
    {"d", [] { openPrompt("open", "Open file: "); }},
    {"n", newDoc},
    {"l", [] { openPrompt("opendir", "Directory: "); }},
    {"c", enterConfig},
    {"e",
     [] {
         if (fileSelected()) startFileOp("renameto", "Rename to: ");
     }},
    {"o",
     [] {
         if (fileSelected()) startFileOp("copyto", "Copy to: ");
     }},
    {"y",
     [] {
         if (fileSelected())
             startFileOp("deleteconfirm", "Delete '" + selectedName() + "'? (Y/N): ");
     }},
    {"x", exitKey},
};

static bool runFrom(const auto& table, std::string_view key) {
    for (const OpenKey& k : table) {
        if (k.key == key) {
            k.action();
            return true;
        }
    }
    return false;
}

void handleOpenKey(const std::string& key) {
    if (runFrom(kNamedKeys, key)) return;
    const std::string letter = utf8Lower(key);
    if (letter.size() == 1) runFrom(kLetterKeys, letter);
}
