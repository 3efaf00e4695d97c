// The replace dialogue's decisions: which match comes next and when the run ends. Matching and
// replacing text are document/find's.
#include "input/replace.h"

#include "document/find.h"
#include "platform/text.h"
#include "state/globals.h"

static void reportReplaced() {
    gMessage = "Replaced " + std::to_string(gReplCount) + " occurrence(s)";
}

static bool endRun() {
    reportReplaced();
    return false;
}

// After a confirmed step the run stays on the next match, or ends without one.
static bool nextMatchOrEnd() {
    return searchFrom(gRow, gCol, true) || endRun();
}

bool startReplace() {
    gReplCount = 0;
    if (gReplNoConfirm) {
        replaceRemaining();
        reportReplaced();
        return false;
    }
    if (!searchFrom(gRow, gCol, true)) {
        gMessage = "Not found: " + gFindStr;
        return false;
    }
    return true;
}

bool handleConfirmRepl(const std::string& key) {
    const std::string k = utf8Lower(key);
    if (k == "esc") return endRun();
    if (k == "y") {
        replaceCurrentMatch();
        return nextMatchOrEnd();
    }
    if (k == "n") {
        skipCurrentMatch();
        return nextMatchOrEnd();
    }
    if (k == "a") {
        replaceCurrentMatch();
        replaceRemaining();
        return endRun();
    }
    return true;
}

bool replaceOptsAnswered(std::string_view answer) {
    parseFindOpts(answer);
    const std::string lower = utf8Lower(answer);
    gReplNoConfirm = lower.find('n') != std::string::npos;
    if (lower.find('g') != std::string::npos) {
        gRow = 0;
        gCol = 0;
    }
    return startReplace();
}
