// Saving with the overwrite question, and opening another document with the question whether
// to drop unsaved changes. The file code says whether a write needs the question; the questions
// and what follows a yes live here, so the lower layers know nothing of prompts.
#include "input/save_commands.h"

#include "document/blocks.h"
#include "export/export_file.h"
#include "files/document_files.h"
#include "files/markdown_import.h"
#include "files/opening_menu.h"
#include "files/recovery.h"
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

void exportDocumentAsking(const std::string& path) {
    if (exportFile(path) == WriteOutcome::AskFirst) askOverwrite("export", path);
}

// Opening another document over unsaved changes would drop them without a trace: ask first.
static bool askBeforeDropping(const char* then, const std::string& path) {
    if (!gModified) return false;
    gOverwriteThen = then;
    gOverwritePath = path;
    openPrompt("overwrite", "Unsaved changes to " + gFileName + " will be lost \u2014 open " +
                                path + " anyway? (Y/N)");
    return true;
}

// The unsaved changes were saved or given up before this: the opened document holds none.
static void openDocument(const std::string& path) {
    loadFile(path);
    gModified = false;
    gMode = "edit";
}

void openDocumentAsking(const std::string& path) {
    if (!askBeforeDropping("open", path)) openDocument(path);
}

void importDocumentAsking(const std::string& path) {
    if (!askBeforeDropping("import", path)) importMarkdownFile(path);
}

void answerOverwrite(const std::string& key) {
    const std::string then = gOverwriteThen;
    const std::string path = gOverwritePath;
    closePrompt();
    gOverwriteThen.clear();
    gOverwritePath.clear();
    if (key != "y" && key != "Y") {
        gMessage = then == "block"    ? "Block not written"
                   : then == "export" ? "Not exported"
                   : then == "open"   ? "Not opened"
                   : then == "import" ? "Not imported"
                   : then == "recover" ? "Recovery copy not opened; it stays in " + path
                                      : "Not saved";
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
    } else if (then == "open") {
        openDocument(path);
    } else if (then == "import") {
        importMarkdownFile(path);
    } else if (then == "export") {
        exportFile(path, true);
    } else if (then == "recover") {
        openRecoveryCopy(path);
    }
}

void offerRecoveryCopy() {
    if (gRecoveryOffer.empty() || !gPromptMode.empty() || gMode != "edit") return;
    const std::string copy = std::move(gRecoveryOffer);
    gRecoveryOffer.clear();
    gOverwriteThen = "recover";
    gOverwritePath = copy;
    openPrompt("overwrite", copy + " holds unsaved text newer than " + gFileName +
                                " \u2014 open it? (Y/N)");
}
