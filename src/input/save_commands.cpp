// Saving with the overwrite question, and opening another document with the question whether
// to drop unsaved changes. The file code says whether a write needs the question; the questions
// and what follows a yes live here, so the lower layers know nothing of prompts.
#include "input/save_commands.h"

#include "document/blocks.h"
#include "export/export_file.h"
#include "files/document_files.h"
#include "files/office_import.h"
#include "files/opening_menu.h"
#include "files/recovery.h"
#include "input/prompt.h"
#include "print/mail_merge.h"
#include "print/pdf_output.h"
#include "print/print_text.h"
#include "print/printer.h"
#include "state/globals.h"
#include "state/requests.h"

std::string overwriteQuestion(const std::string& path, const std::string& shown,
                              const FileId& own) {
    switch (writeRisk(path, own)) {
        case WriteRisk::Link:
            return shown + " is a link to " + linkTargetShown(path) + " \u2014 overwrite? (Y/N)";
        case WriteRisk::Changed:
            return shown + " changed on disk since it was opened \u2014 overwrite? (Y/N)";
        case WriteRisk::None:
        case WriteRisk::Exists:
            break;
    }
    return shown + " exists \u2014 overwrite? (Y/N)";
}

// Opens the question; `then` names what a yes does (see gOverwriteThen), `own` is the file as
// this program last read or wrote it at `path`, `lead` what the label says before the path.
static void askOverwrite(const char* then, const std::string& path, const FileId& own = {},
                         const std::string& lead = "") {
    gOverwriteThen = then;
    gOverwritePath = path;
    openPrompt("overwrite", overwriteQuestion(path, lead + path, own));
}

// The file's encoding cannot hold a character typed since: the question offers UTF-8, since
// writing the file with the character dropped or replaced would lose it without a word.
static void askUtf8(const std::string& then, const std::string& path) {
    gOverwriteThen = "utf8" + then;
    gOverwritePath = path;
    openPrompt("overwrite", gMessage + " \u2014 save as UTF-8? (Y/N)");
}

static const char* saveThen(AfterSave after) {
    return after == AfterSave::Quit          ? "savequit"
           : after == AfterSave::OpeningMenu ? "savemenu"
                                             : "save";
}

static void followSave(WriteOutcome saved, AfterSave after) {
    if (saved == WriteOutcome::CannotEncode) askUtf8(saveThen(after), gFileName);
    if (saved != WriteOutcome::Written || gModified) return;
    if (after == AfterSave::Quit) RequestQuit();
    if (after == AfterSave::OpeningMenu) enterOpeningMenu();
}

void saveDocument(AfterSave after) {
    const WriteOutcome saved = saveFile();
    if (saved == WriteOutcome::AskFirst) {
        askOverwrite(saveThen(after), gFileName, ownFileAt(gFileName));
        return;
    }
    followSave(saved, after);
}

void saveDocumentAs(const std::string& path) {
    const WriteOutcome saved = saveFileAs(path);
    if (saved == WriteOutcome::AskFirst) askOverwrite("saveas", path);
    if (saved == WriteOutcome::CannotEncode) askUtf8("saveas", path);
}

void writeBlockAsking(const std::string& path) {
    if (writeBlockToFile(path) == WriteOutcome::AskFirst) askOverwrite("block", path);
}

void exportDocumentAsking(const std::string& path) {
    if (exportFile(path) == WriteOutcome::AskFirst) askOverwrite("export", path);
}

void printPdfAsking() {
    if (doPrintPdf() == WriteOutcome::AskFirst) {
        const std::string path = pdfPath();
        askOverwrite("pdf", path, sideFileWritten(path));
    }
}

void printAsking() {
    if (doPrint() == WriteOutcome::AskFirst) {
        // The prompt covers the message: the question itself says why a copy is wanted.
        const std::string path = printCopyPath();
        askOverwrite("prn", path, sideFileWritten(path), gMessage + ": ");
    }
}

void mailMergeAsking() {
    if (doMailMerge() == WriteOutcome::AskFirst) {
        const std::string path = mergePath();
        askOverwrite("merge", path, sideFileWritten(path));
    }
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
    if (gMode == "open" && opensThroughImport(path)) {
        if (importDocumentFile(path)) gMode = "edit";
        return;
    }
    loadFile(path);
    gModified = false;
    gMode = "edit";
}

void openDocumentAsking(const std::string& path) {
    if (!askBeforeDropping("open", path)) openDocument(path);
}

void importDocumentAsking(const std::string& path) {
    if (!askBeforeDropping("import", path)) importDocumentFile(path);
}

void answerOverwrite(const std::string& key) {
    std::string then = gOverwriteThen;
    const std::string path = gOverwritePath;
    closePrompt();
    gOverwriteThen.clear();
    gOverwritePath.clear();
    if (key != "y" && key != "Y") {
        gMessage = then == "block"    ? "Block not written"
                   : then == "export" ? "Not exported"
                   : then == "open"   ? "Not opened"
                   : then == "import" ? "Not imported"
                   : then == "pdf"    ? "PDF not written"
                   : then == "prn"    ? "Print copy not saved"
                   : then == "merge"  ? "Merge not written"
                   : then == "recover" ? "Recovery copy not opened; it stays in " + path
                                      : "Not saved";
        return;
    }
    if (then.rfind("utf8", 0) == 0) {
        gFileEncoding = "UTF-8";
        then.erase(0, 4);
    }
    if (then == "save") {
        followSave(saveFile(true), AfterSave::Stay);
    } else if (then == "savequit") {
        followSave(saveFile(true), AfterSave::Quit);
    } else if (then == "savemenu") {
        followSave(saveFile(true), AfterSave::OpeningMenu);
    } else if (then == "saveas") {
        if (saveFileAs(path, true) == WriteOutcome::CannotEncode) askUtf8("saveas", path);
    } else if (then == "block") {
        writeBlockToFile(path, true);
    } else if (then == "open") {
        openDocument(path);
    } else if (then == "import") {
        importDocumentFile(path);
    } else if (then == "export") {
        exportFile(path, true);
    } else if (then == "pdf") {
        doPrintPdf(true);
    } else if (then == "prn") {
        savePrintCopy("", true);
    } else if (then == "merge") {
        doMailMerge(true);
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
