// Start-up: what runs once before the event loop starts. It prepares the place markers, opens
// the document named on the command line and records the undo baseline.
#include "shell/startup.h"

#include "document/buffer.h"
#include "document/undo.h"
#include "files/document_files.h"
#include "shell/globals.h"

// The file argument: the first argument that is not an option. "--size" takes the argument
// after it; other arguments beginning with "-", and two-byte "/x" switches, are options.
static std::string fileArgument(const std::vector<std::string>& args) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--size") {
            ++i;
            continue;
        }
        if (!a.empty() && a[0] == '-') continue;
        if (a.size() == 2 && a[0] == '/') continue;
        return a;
    }
    return "";
}

void Form_Load(const std::vector<std::string>& args) {
    gMarkRow.assign(10, -1);
    gMarkCol.assign(10, 0);
    const std::string file = fileArgument(args);
    if (!file.empty()) {
        loadFile(file);
        gMode = "edit";
    } else {
        setDoc("");
    }
    syncUndoBaseline();
}
