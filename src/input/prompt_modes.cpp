// The prompt modes: what each answer does, and the keys of an open prompt. Every prompt mode is
// one row of this module's table; commands open a prompt and never complete one themselves.
#include "input/prompt_modes.h"

#include <algorithm>

#include "config/settings.h"
#include "document/buffer.h"
#include "document/find.h"
#include "document/movement.h"
#include "files/document_files.h"
#include "files/opening_menu.h"
#include "input/macro_record.h"
#include "input/prompt.h"
#include "input/replace.h"
#include "input/save_commands.h"
#include "input/writing_tools.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "print/dot_commands.h"
#include "print/pagination.h"
#include "state/globals.h"
#include "tools/utilities.h"

// Named once because the options prompt opens the confirmation with this label.
static constexpr const char* kConfirmReplaceLabel = "Replace? (Y / N / A=all / Esc=stop): ";

// Every numeric answer goes through this one conversion, so margins, page length, spacing and the
// repeat count all read numbers the same way.
static i64 answerNumber(const std::string& answer) {
    return Int(Val(answer));
}

// An empty answer does nothing at all, with no message.
static void openIfAnswered(const std::string& answer, void (*action)(const std::string&)) {
    if (!answer.empty()) action(answer);
}

// The configuration screen's prompts read their answers as the file's lines are read. An empty
// answer keeps the setting without a word: it is how a prompt is left alone.
static void setFromScreen(const char* key, const char* label, const std::string& answer) {
    // The answer is trimmed first, so an answer of only spaces also leaves the setting as it is.
    if (trimSpace(answer).empty()) return;
    applyScreenSetting(key, label, answer);
}

static bool answeredYes(const std::string& key) {
    // The key is lowercased and compared with "y", so Y and y mean yes and every other key, Esc
    // included, means no.
    return utf8Lower(key) == "y";
}

// Renaming or copying onto a name that is taken asks first; "renameover" and "copyover" take
// the one-key answer.
static void unlessTaken(const std::string& name, const char* questionMode,
                        void (*fileOp)(const std::string&)) {
    if (!fileOpTargetTaken(name)) {
        fileOp(name);
        return;
    }
    // The name is kept in gOpTarget because the question's handler receives only the key pressed,
    // not the typed name.
    gOpTarget = name;
    openPrompt(questionMode, overwriteQuestion(joinPath(gOpenDir, name), name));
}

static void answerFileOpOverwrite(const std::string& key, void (*fileOp)(const std::string&),
                                  const char* cancelled) {
    // The prompt closes before the file operation runs, so an operation that opens a prompt of its
    // own is not closed again afterwards.
    closePrompt();
    if (answeredYes(key))
        fileOp(gOpTarget);
    else
        gMessage = cancelled;
}

// A mode either takes a typed answer, handed over on Enter, or (`onKey`) takes every key itself,
// as the conversations that answer with one key do.
struct PromptMode {
    // Matched against gPromptMode by exact string.
    const char* mode;
    // Receives the answer on Enter after the prompt has closed; nullptr in the one-key modes.
    void (*complete)(const std::string& answer);
    // When set, it receives every key, Esc and Enter included, and must close the prompt itself,
    // as deleteconfirm does.
    void (*onKey)(const std::string& key) = nullptr;
};

// findMode searches this table in order, so the first row with a given name is the one used.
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
         // The confirmation prompt opens only when a run that asks about each match has begun on a
         // first match; replacing everything at once or finding nothing leaves the prompt closed.
         if (replaceOptsAnswered(a)) openPrompt("confirmrepl", kConfirmReplaceLabel);
     }},
    {"goto", [](const std::string& a) { doGoto(a, gotoPage); }},
    {"repeatcount",
     [](const std::string& a) {
         // The count is held between 1 and 9999, so an answer of 25000 becomes 9999 and 0 becomes
         // 1.
         gRepeatNext = std::clamp<i64>(answerNumber(a), 1, 9999);
         gMessage = "Repeat next command " + std::to_string(gRepeatNext) + " times…";
     }},
    {"saveas", saveDocumentAs},
    {"open",
     [](const std::string& a) {
         // An empty name opens nothing and says nothing.
         if (a.empty()) return;
         // From the opening menu a name is looked for in the listed directory.
         openDocumentAsking(gMode == "open" ? joinPath(gOpenDir, a) : a);
     }},
    {"blockwrite", writeBlockAsking},
    {"export", [](const std::string& a) { openIfAnswered(a, exportDocumentAsking); }},
    {"import",
     [](const std::string& a) {
         if (!a.empty()) importDocumentAsking(a);
     }},
    {"overwrite", nullptr, answerOverwrite},
    {"macroreplace", nullptr, answerMacroReplace},
    {"opendir",
     [](const std::string& a) {
         // An empty answer keeps the listed directory; any other answer replaces it and the list
         // is read again.
         if (a.empty()) return;
         gOpenDir = a;
         refreshFileList();
     }},
    {"renameto", [](const std::string& a) { unlessTaken(a, "renameover", doRenameFile); }},
    {"copyto", [](const std::string& a) { unlessTaken(a, "copyover", doCopyFile); }},
    {"renameover", nullptr,
     [](const std::string& k) { answerFileOpOverwrite(k, doRenameFile, "Rename cancelled"); }},
    {"copyover", nullptr,
     [](const std::string& k) { answerFileOpOverwrite(k, doCopyFile, "Copy cancelled"); }},
    {"deleteconfirm", nullptr,
     [](const std::string& k) {
         closePrompt();
         if (answeredYes(k))
             doDeleteFile();
         else
             gMessage = "Delete cancelled";
     }},
    {"chdir", [](const std::string& a) { openIfAnswered(a, doChdir); }},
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
    {"rundos", doRunDos},
    {"lmargin",
     [](const std::string& a) {
         // A negative number is ignored but 0 is accepted. Values are capped at kMaxMargin, and
         // the message shows the margin in force even when the answer changed nothing.
         const i64 n = answerNumber(a);
         if (n >= 0) gLeftMargin = std::min(n, kMaxMargin);
         gMessage = "Left margin = " + std::to_string(gLeftMargin);
     }},
    {"rmargin",
     [](const std::string& a) {
         const i64 n = answerNumber(a);
         // The right margin needs a number above 0; the cap and the message work as for the left
         // margin.
         if (n > 0) gRightMargin = std::min(n, kMaxMargin);
         gMessage = "Right margin = " + std::to_string(gRightMargin);
     }},
    {"pagelen",
     [](const std::string& a) {
         const i64 n = answerNumber(a);
         // Page length takes any number above 0 and has no upper cap.
         if (n > 0) gPageLength = n;
         gMessage = "Page length = " + std::to_string(gPageLength);
     }},
    {"confirmrepl", nullptr,
     [](const std::string& k) {
         // The prompt stays open while the run goes on and closes once handleConfirmRepl reports
         // that it has ended.
         if (!handleConfirmRepl(k)) closePrompt();
     }},
    {"spell", nullptr, handleSpellKey},
    {"thes", nullptr, handleThesKey},
    {"spellrepl", [](const std::string& a) { replaceSpellWord(a); }},
    {"cfg_lm", [](const std::string& a) { setFromScreen("leftmargin", "Left margin", a); }},
    {"cfg_rm", [](const std::string& a) { setFromScreen("rightmargin", "Right margin", a); }},
    {"cfg_pl", [](const std::string& a) { setFromScreen("pagelength", "Page length", a); }},
    {"cfg_tw", [](const std::string& a) { setFromScreen("tabwidth", "Tab width", a); }},
    {"cfg_sc", [](const std::string& a) { setFromScreen("startcols", "Startup columns", a); }},
    {"cfg_sr", [](const std::string& a) { setFromScreen("startrows", "Startup rows", a); }},
    {"cfg_dict", [](const std::string& a) { setFromScreen("dictionary", "Dictionary", a); }},
    {"cfg_thes", [](const std::string& a) { setFromScreen("thesaurus", "Thesaurus", a); }},
    {"cfg_printcmd", [](const std::string& a) { gPrintCommand = a; }},
    {"linespacing",
     [](const std::string& a) {
         // Spacing is at least 1, so an answer of 0 gives single spacing.
         gLineSpacing = std::max<i64>(answerNumber(a), 1);
         gMessage = "Line spacing = " + std::to_string(gLineSpacing);
     }},
};

// Returns nullptr for a mode with no row; handlePrompt then lets Esc and Enter close the prompt
// and runs nothing.
static const PromptMode* findMode(const std::string& mode) {
    for (const PromptMode& pm : kPromptModes)
        if (mode == pm.mode) return &pm;
    return nullptr;
}

void handlePrompt(const std::string& key) {
    const PromptMode* pm = findMode(gPromptMode);
    // A one-key mode gets the key before Esc and Enter are looked at, so it decides for itself how
    // those keys end the conversation.
    if (pm != nullptr && pm->onKey != nullptr) {
        pm->onKey(key);
        return;
    }
    if (key == "esc") {
        closePrompt();
        gMessage = "Cancelled";
        return;
    }
    if (key == "enter") {
        // The answer is copied before closePrompt clears it. The prompt closes before complete
        // runs, so a completion can open the next prompt (find opens findopts) without having it
        // cleared.
        const std::string answer = gPromptText;
        closePrompt();
        if (pm != nullptr && pm->complete != nullptr) pm->complete(answer);
        return;
    }
    // Every other key edits the answer.
    editPromptAnswer(key);
}
