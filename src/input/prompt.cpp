// The prompt line's state and the editing of its answer.
#include "input/prompt.h"

#include "document/buffer.h"
#include "input/key_names.h"
#include "state/globals.h"

// Each open starts with an empty answer, so a prompt opened from another prompt's completion (find
// then findopts) never inherits the earlier answer.
void openPrompt(const std::string& mode, const std::string& label) {
    gPromptMode = mode;
    gPromptLabel = label;
    gPromptText.clear();
}

void closePrompt() {
    gPromptMode.clear();
    gPromptLabel.clear();
    gPromptText.clear();
}

void editPromptAnswer(const std::string& key) {
    if (key == "backspace" || key == "ctrl+h") {
        if (!gPromptText.empty()) {
            // The cut is made at the start of the last UTF-8 character, so a multi-byte character
            // is removed whole. An empty answer stays empty.
            gPromptText.resize(static_cast<size_t>(
                prevRuneStart(gPromptText, static_cast<i64>(gPromptText.size()))));
        }
        return;
    }
    if (key == "space") {
        gPromptText += " ";
        return;
    }
    if (isTextKey(key)) gPromptText += key;
}

void promptPaste(const std::string& text) {
    // Bytes are copied one at a time and only CR and LF are dropped, so "a\r\nb" joins the answer
    // as "ab".
    for (char c : text) {
        if (c != '\r' && c != '\n') gPromptText += c;
    }
}
