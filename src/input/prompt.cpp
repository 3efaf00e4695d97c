// The prompt line's keys and the completion of every prompt mode whose command exists.
#include "input/prompt.h"

#include <algorithm>

#include "document/blocks.h"
#include "document/buffer.h"
#include "document/find.h"
#include "document/movement.h"
#include "files/document_files.h"
#include "input/key_names.h"
#include "input/replace.h"
#include "platform/numbers.h"
#include "print/dot_commands.h"
#include "print/pagination.h"
#include "shell/globals.h"

static constexpr const char* kConfirmReplaceLabel = "Replace? (Y / N / A=all / Esc=stop): ";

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

static i64 answerNumber(const std::string& answer) {
    return Int(Val(answer));
}

static void openIfAnswered(const std::string& answer, void (*action)(const std::string&)) {
    if (!answer.empty()) action(answer);
}

struct PromptMode {
    const char* mode;
    void (*complete)(const std::string& answer);
};

static const PromptMode kPromptModes[] = {
    {"find",
     [](const std::string& a) {
         gFindStr = a;
         openPrompt("findopts", "Find options (W=word U=ignore-case B=back, Enter=none): ");
     }},
    {"findopts",
     [](const std::string& a) {
         parseFindOpts(a);
         doFind();
     }},
    {"rfind",
     [](const std::string& a) {
         gFindStr = a;
         openPrompt("rwith", "Replace with: ");
     }},
    {"rwith",
     [](const std::string& a) {
         gReplaceStr = a;
         openPrompt("replopts", "Replace options (W U B  N=all  G=global): ");
     }},
    {"replopts",
     [](const std::string& a) {
         if (replaceOptsAnswered(a)) openPrompt("confirmrepl", kConfirmReplaceLabel);
     }},
    {"goto", [](const std::string& a) { doGoto(a, gotoPage); }},
    {"repeatcount",
     [](const std::string& a) {
         gRepeatNext = std::clamp<i64>(answerNumber(a), 1, 9999);
         gMessage = "Repeat next command " + std::to_string(gRepeatNext) + " times…";
     }},
    {"saveas",
     [](const std::string& a) {
         gFileName = a;
         gIsUnicode = detectUnicode(a);
         saveFile();
     }},
    {"open",
     [](const std::string& a) {
         if (a.empty()) return;
         std::string path = a;
         if (gMode == "open" && !gOpenDir.empty() && gOpenDir != ".") path = gOpenDir + "/" + a;
         loadFile(path);
         gMode = "edit";
     }},
    {"blockwrite", [](const std::string& a) { writeBlockToFile(a); }},
    {"insfile", [](const std::string& a) { openIfAnswered(a, doInsertFile); }},
    {"insfn",
     [](const std::string& a) {
         if (!a.empty()) insertDotLine(".fn " + a, "Footnote inserted");
     }},
    {"insix",
     [](const std::string& a) {
         if (!a.empty()) insertDotLine(".ix " + a, "Index entry inserted");
     }},
    {"instc",
     [](const std::string& a) {
         if (!a.empty()) insertDotLine(".tc " + a, "Contents entry inserted");
     }},
    {"lmargin",
     [](const std::string& a) {
         const i64 n = answerNumber(a);
         if (n >= 0) gLeftMargin = n;
         gMessage = "Left margin = " + std::to_string(gLeftMargin);
     }},
    {"rmargin",
     [](const std::string& a) {
         const i64 n = answerNumber(a);
         if (n > 0) gRightMargin = n;
         gMessage = "Right margin = " + std::to_string(gRightMargin);
     }},
    {"pagelen",
     [](const std::string& a) {
         const i64 n = answerNumber(a);
         if (n > 0) gPageLength = n;
         gMessage = "Page length = " + std::to_string(gPageLength);
     }},
    {"linespacing",
     [](const std::string& a) {
         gLineSpacing = std::max<i64>(answerNumber(a), 1);
         gMessage = "Line spacing = " + std::to_string(gLineSpacing);
     }},
};

static void completePrompt(const std::string& mode, const std::string& answer) {
    for (const PromptMode& pm : kPromptModes) {
        if (mode == pm.mode) {
            pm.complete(answer);
            return;
        }
    }
}

void handlePrompt(const std::string& key) {
    if (gPromptMode == "confirmrepl") {
        if (!handleConfirmRepl(key)) closePrompt();
        return;
    }
    if (key == "esc") {
        closePrompt();
        gMessage = "Cancelled";
        return;
    }
    if (key == "enter") {
        const std::string answer = gPromptText;
        const std::string mode = gPromptMode;
        closePrompt();
        completePrompt(mode, answer);
        return;
    }
    if (key == "backspace" || key == "ctrl+h") {
        if (!gPromptText.empty()) {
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
    for (char c : text) {
        if (c != '\r' && c != '\n') gPromptText += c;
    }
}
