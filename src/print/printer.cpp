// The print text is the pages joined with CR LF, page breaks as form-feed lines, on the standard
// input of the print command: a command line never carries any of the document.
#include "print/printer.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/numbers.h"
#include "print/dot_commands.h"
#include "print/pagination.h"
#include "print/print_text.h"

// The loop waits for the printer; a command that never ends must not freeze the editor, and
// two minutes is long for any spooler to take a job.
static constexpr std::chrono::milliseconds kPrintTimeout = std::chrono::minutes(2);

ProcessResult osDefaultPrint(const std::string& body) {
    return runWithInput({"lp"}, body, kPrintTimeout);
}

std::string printCopyPath() {
    return sideFileName(gFileName, ".prn");
}

WriteOutcome savePrintCopy(const std::string& failure, bool overwrite) {
    const std::string copy = printCopyPath();
    const std::string failed = failure.empty() ? "Print failed" : "Print failed (" + failure + ")";
    if (!overwrite && writeRisk(copy, sideFileWritten(copy)) != WriteRisk::None) {
        gMessage = failed;
        return WriteOutcome::AskFirst;
    }
    applyDotCommands();
    const std::string body = joinLines(buildPaginated(false), "\r\n");
    if (const SysStatus st = replaceFile(copy, body); !st) {
        gMessage = failed + "; could not save " + copy + ": " + st.reason;
        return WriteOutcome::Failed;
    }
    noteSideFileWritten(copy);
    gMessage = failed + "; saved " + copy;
    return WriteOutcome::Written;
}

WriteOutcome doPrint() {
    applyDotCommands();
    const std::string body = joinLines(buildPaginated(false), "\r\n");
    const size_t pages = paginate().size();
    std::string destination;
    ProcessResult result;
    if (!trimSpace(gPrintCommand).empty()) {
        destination = "'" + gPrintCommand + "'";
        result = runWithInput({"sh", "-c", gPrintCommand}, body, kPrintTimeout);
    } else {
        destination = "the default printer";
        result = osDefaultPrint(body);
    }
    if (result.ok) {
        gMessage = "Printed " + std::to_string(pages) + " pages to " + destination;
        return WriteOutcome::Written;
    }
    return savePrintCopy(result.error);
}

// Any list of lines: the document's own or a printout's.
template <class Lines>
static bool writeLinesTo(std::FILE* out, const Lines& lines) {
    for (const std::string_view line : lines) {
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
    }
    return std::fflush(out) == 0 && !std::ferror(out);
}

bool writeOutputLines(std::FILE* out, const std::vector<std::string>& lines) {
    return writeLinesTo(out, lines);
}

bool printDocToStdout(std::FILE* out) {
    if (gNonDocument) return writeLinesTo(out, gLines);
    applyDotCommands();
    return writeOutputLines(out, buildPaginated(false));
}
