// Saving with the overwrite question. The file code says whether a write needs the question; the
// question and what follows a yes live here, so the lower layers know nothing of prompts.
#include "input/save_commands.h"

#include "document/blocks.h"
#include "files/document_files.h"
#include "files/opening_menu.h"
#include "input/prompt.h"
#include "shell/globals.h"
#include "shell/requests.h"

// Opens the question; `then` names what a yes does (see gOverwriteThen).
static void askOverwrite(const char* then, const std::string& path) {
    gOverwriteThen = then;
    gOverwritePath = path;
    openPrompt("overwrite", path + " exists \u2014 overwrite? (Y/N)");
}

static void followSave(WriteOutcome saved, AfterSave after) {
    if (saved != WriteOutcome::Written || gModified) return;
    if (after == AfterSave::Quit) RequestQuit();
    if (after == AfterSave::OpeningMenu) enterOpeningMenu();
}

void saveDocument(AfterSave after) {
    const WriteOutcome saved = saveFile();
    if (saved == WriteOutcome::AskFirst) {
        const char* then = after == AfterSave::Quit          ? "savequit"
                           : after == AfterSave::OpeningMenu ? "savemenu"
                                                             : "save";
        askOverwrite(then, gFileName);
        return;
    }
    followSave(saved, after);
}

void saveDocumentAs(const std::string& path) {
    if (saveFileAs(path) == WriteOutcome::AskFirst) askOverwrite("saveas", path);
}

void writeBlockAsking(const std::string& path) {
    if (writeBlockToFile(path) == WriteOutcome::AskFirst) askOverwrite("block", path);
}

void answerOverwrite(const std::string& key) {
    const std::string then = gOverwriteThen;
    const std::string path = gOverwritePath;
    closePrompt();
    gOverwriteThen.clear();
    gOverwritePath.clear();
    if (key != "y" && key != "Y") {
        gMessage = then == "block" ? "Block not written" : "Not saved";
        return;
    }
    if (then == "save") {
        saveFile(true);
    } else if (then == "savequit") {
        followSave(saveFile(true), AfterSave::Quit);
    } else if (then == "savemenu") {
        followSave(saveFile(true), AfterSave::OpeningMenu);
    } else if (then == "saveas") {
        saveFileAs(path, true);
    } else if (then == "block") {
        writeBlockToFile(path, true);
    }
}
