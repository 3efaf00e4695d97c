// The clipboard commands and inserting pasted text. The internal copy gClip is always kept, so
// that copy and paste work inside the editor when the desktop has no clipboard tool or it fails.
#include "document/clipboard.h"

#include <string_view>
#include <vector>

#include "document/blocks.h"
#include "document/buffer.h"
#include "platform/clipboard.h"
#include "state/globals.h"

static std::string charCount(std::string_view text) {
    return std::to_string(runeIndexOf(text, static_cast<i64>(text.size())));
}

// The text a copy or cut hands over. A column cut removes the rectangle, so in column mode the
// cut hands over the rectangle too (its rows joined with LF): what goes to the clipboard is what
// left the document. A copy hands over the stream text between the marks in either mode.
static std::string clipboardText(bool forCut) {
    if (!forCut || !gColumnMode) return blockText();
    std::string text;
    std::vector<std::string> rows = columnText();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) text += '\n';
        text += rows[i];
    }
    return text;
}

// Sets gClip and offers the text to the system clipboard; the message part that says where it
// went.
static std::string storeClip(bool forCut) {
    gClip = clipboardText(forCut);
    const bool shared = static_cast<bool>(systemClipboardWrite(gClip));
    return charCount(gClip) +
           (shared ? " chars to clipboard" : " chars (internal \u2014 OS clipboard unavailable)");
}

void clipCopy() {
    if (!blockMarked()) {
        gMessage = "No block marked (^KB begin, ^KK end)";
        return;
    }
    gMessage = "Copied " + storeClip(false);
}

void clipCut() {
    if (!blockMarked()) {
        gMessage = "No block marked (^KB begin, ^KK end)";
        return;
    }
    std::string stored = storeClip(true);
    blockDelete();
    gMessage = "Cut " + stored;
}

void clipPaste() {
    std::string text;
    if (!systemClipboardRead(text)) text = gClip;
    if (text.empty()) {
        gMessage = "Clipboard is empty";
        return;
    }
    pasteString(text);
}

// CR LF and lone CR become LF.
static std::string withLfLineEnds(std::string_view txt) {
    std::string out;
    out.reserve(txt.size());
    for (size_t i = 0; i < txt.size(); ++i) {
        if (txt[i] != '\r') {
            out += txt[i];
            continue;
        }
        out += '\n';
        if (i + 1 < txt.size() && txt[i + 1] == '\n') ++i;
    }
    return out;
}

void pasteString(const std::string& txt) {
    if (txt.empty()) {
        gMessage = "Nothing to paste";
        return;
    }
    changeWithinMemory("Cannot paste", [&] {
        std::string text = withLfLineEnds(txt);
        insertStreamText(gRow, gCol, text);
        gModified = true;
        gMessage = "Pasted " + charCount(text) + " chars";
    });
}
