// Start-up: the place markers, the settings, the command line, and then either the editor's
// start state or one of the command-line modes (help, print, merge) that end the program before
// any screen is shown. Those modes keep their failures on standard error, so that standard
// output carries nothing but the printed text.
#include "shell/startup.h"

#include <cerrno>
#include <cstring>

#include "config/settings.h"
#include "document/buffer.h"
#include "document/undo.h"
#include "export/export_file.h"
#include "files/document_files.h"
#include "files/office_import.h"
#include "files/opening_menu.h"
#include "platform/files.h"
#include "platform/text.h"
#include "print/mail_merge.h"
#include "print/printer.h"
#include "state/globals.h"

namespace {

struct CommandLine {
    bool wantHelp = false;
    bool wantVersion = false;
    bool wantPrint = false;
    bool wantMerge = false;
    bool wantConfig = false;
    std::string fileArg;
    bool wantExport = false;
    std::string exportTarget;  // --export OUT.EXT: write the document there and end
    std::string importFile;    // --import FILE: the Markdown, ODT, DOCX or HTML file the document comes from
};

struct OptionForm {
    const char* forms[4];
    void (*apply)(CommandLine& cl);
};

const OptionForm kOptions[] = {
    {{"/?", "-h", "/h", "--help"}, [](CommandLine& cl) { cl.wantHelp = true; }},
    {{"-n", "/n", "--nondocument", "--nondoc"}, [](CommandLine&) { gNonDocument = true; }},
    {{"-d", "/d", "--document", "--doc"}, [](CommandLine&) { gNonDocument = false; }},
    {{"-p", "/p", "--print", nullptr}, [](CommandLine& cl) { cl.wantPrint = true; }},
    {{"-m", "/m", "--merge", nullptr}, [](CommandLine& cl) { cl.wantMerge = true; }},
    {{"-c", "/c", "--config", nullptr}, [](CommandLine& cl) { cl.wantConfig = true; }},
    {{"--version", nullptr, nullptr, nullptr}, [](CommandLine& cl) { cl.wantVersion = true; }},
};

}  // namespace

static bool applyOption(const std::string& arg, CommandLine& cl) {
    const std::string lower = utf8Lower(arg);
    for (const OptionForm& option : kOptions) {
        for (const char* form : option.forms) {
            if (form != nullptr && lower == form) {
                option.apply(cl);
                return true;
            }
        }
    }
    return false;
}

static CommandLine scanArguments(const std::vector<std::string>& args) {
    CommandLine cl;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--size") {
            ++i;  // its value belongs to the window-size request
            continue;
        }
        // The two options that take a value; a missing value counts as an empty one.
        const std::string lower = utf8Lower(arg);
        if (lower == "--export" || lower == "--import") {
            const std::string value = i + 1 < args.size() ? args[++i] : "";
            if (lower == "--export") {
                cl.wantExport = true;
                cl.exportTarget = value;
            } else {
                cl.importFile = value;
            }
            continue;
        }
        if (applyOption(arg, cl)) continue;
        if (!arg.empty() && arg[0] == '-') continue;
        if (arg.size() == 2 && arg[0] == '/') continue;
        if (cl.fileArg.empty()) cl.fileArg = arg;
    }
    return cl;
}

void printVersion(std::FILE* out) {
    std::fprintf(out, "Quillory %s\n", kQuilloryVersion);
}

void printUsage(std::FILE* out) {
    std::fprintf(out, "Quillory %s — a word processor for the text terminal\n", kQuilloryVersion);
    static const char* const kUsage[] = {
        "",
        "Usage: quillory [options] [file]",
        "",
        "  Without a file, Quillory starts at its opening menu.",
        "",
        "Options (DOS /X switches and -/-- flags both accepted):",
        "  /D  -d  --document      open in document mode (word-wrap, justify) [default]",
        "  /N  -n  --nondocument   open in non-document mode (plain text: no wrap,",
        "                          no justify, dot commands left as literal text)",
        "  /P  -p  --print         print a clean copy of the file to stdout and exit",
        "  /M  -m  --merge         MailMerge the file (.df/.rv/&var&) to stdout and exit",
        "  /C  -c  --config        open the configuration (WSCHANGE) screen",
        "  /?  -h  --help          show this help and exit",
        "      --version           show the version and exit",
        "      --export OUT FILE   write FILE as OUT (.odt .docx .html .htm .md) and exit",
        "      --import FILE       open a .md, .odt, .docx or .html file as a document (FILE.WSu)",
    };
    for (const char* line : kUsage) std::fprintf(out, "%s\n", line);
}

// Loads the file for a command-line mode. A file that cannot be read is an error there: printing
// an empty document in its place would pass a failure down a pipeline as an empty result.
static bool loadForOutput(const std::string& file, std::FILE* err) {
    std::string probe;
    if (const SysStatus st = readWholeFile(file, probe); !st) {
        std::fprintf(err, "quillory: cannot open %s: %s\n", file.c_str(), st.reason.c_str());
        return false;
    }
    std::string().swap(probe);
    loadFile(file);
    return true;
}

static int printMode(const CommandLine& cl, std::FILE* out, std::FILE* err) {
    if (cl.fileArg.empty()) {
        std::fprintf(err, "quillory: -p/--print needs a filename\n");
        return 2;
    }
    if (!loadForOutput(cl.fileArg, err)) return 1;
    if (!printDocToStdout(out)) {
        std::fprintf(err, "quillory: cannot write the printout: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

static int mergeMode(const CommandLine& cl, std::FILE* out, std::FILE* err) {
    if (cl.fileArg.empty()) {
        std::fprintf(err, "quillory: -m/--merge needs a filename\n");
        return 2;
    }
    if (!loadForOutput(cl.fileArg, err)) return 1;
    const std::vector<std::string> lines = mergePrintLines();
    if (lines.empty()) {
        std::fprintf(err, "quillory: no .df data file / no records to merge\n");
        return 2;
    }
    if (!writeOutputLines(out, lines)) {
        std::fprintf(err, "quillory: cannot write the merge: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

// --export: the document (or the imported file) written to the target, whatever is
// there already: the command line names the target itself, and scripts run it again and again.
static int exportMode(const CommandLine& cl, std::FILE* err) {
    if (cl.exportTarget.empty()) {
        std::fprintf(err, "quillory: --export needs an output file name\n");
        return 1;
    }
    if (exportFormatOf(cl.exportTarget) == ExportFormat::Unknown) {
        std::fprintf(err, "quillory: cannot export to %s: use .odt, .docx, .html, .htm or .md\n",
                     cl.exportTarget.c_str());
        return 1;
    }
    if (!cl.importFile.empty()) {
        if (!importDocumentFile(cl.importFile)) {
            std::fprintf(err, "quillory: %s\n", gMessage.c_str());
            return 1;
        }
    } else if (cl.fileArg.empty()) {
        std::fprintf(err, "quillory: --export needs a file to export\n");
        return 1;
    } else if (!loadForOutput(cl.fileArg, err)) {
        return 1;
    }
    if (exportFile(cl.exportTarget, true) != WriteOutcome::Written) {
        std::fprintf(err, "quillory: %s\n", gMessage.c_str());
        return 1;
    }
    return 0;
}

std::optional<int> Form_Load(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    gMarkRow.assign(10, -1);
    gMarkCol.assign(10, 0);
    loadConfig();
    // A settings line that was skipped must still reach the user once the editor shows.
    const std::string settingsWarning = gMessage;
    const CommandLine cl = scanArguments(args);
    if (cl.wantHelp) {
        printUsage(out);
        std::fflush(out);
        return 0;
    }
    if (cl.wantVersion) {
        printVersion(out);
        std::fflush(out);
        return 0;
    }
    if (gNonDocument) {
        gWordWrap = false;
        gJustify = false;
        gLeftMargin = 0;
    }
    if (cl.wantExport) return exportMode(cl, err);
    if (cl.wantPrint) return printMode(cl, out, err);
    if (cl.wantMerge) return mergeMode(cl, out, err);
    if (!cl.importFile.empty()) {
        // A file that cannot be read leaves an empty document, and the message says why.
        setDoc("");
        importDocumentFile(cl.importFile);
        gMode = "edit";
    } else if (!cl.fileArg.empty()) {
        loadFile(cl.fileArg);
        gMode = "edit";
    } else {
        setDoc("");
        enterOpeningMenu();
    }
    if (cl.wantConfig) {
        enterConfig();
        gCfgReturn = "edit";
        gMessage.clear();
    }
    if (!settingsWarning.empty()) gMessage = settingsWarning;
    syncUndoBaseline();
    return std::nullopt;
}
