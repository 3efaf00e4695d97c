// Start-up: what runs once before the event loop starts. The command line and the
// configuration file are read by later additions; for now the editor starts with one empty
// document.
#include "shell/startup.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "document/buffer.h"
#include "shell/globals.h"

// End-to-end tests start the editor on a document of arbitrary bytes before documents can be
// opened from the command line.
static void loadTestDocument() {
    const char* path = std::getenv("QY_TEST_DOCUMENT");
    if (path == nullptr || *path == '\0') return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    setDoc(bytes.str());
}

void Form_Load(const std::vector<std::string>& args) {
    (void)args;
    gMarkRow.assign(10, -1);
    gMarkCol.assign(10, 0);
    setDoc("");
    loadTestDocument();
    gRow = 0;
    gCol = 0;
}
