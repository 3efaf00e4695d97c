// Start-up. The command line and the configuration file are read by later additions; for now
// the editor starts with one empty document.
#include "shell/startup.h"

#include "document/buffer.h"
#include "shell/globals.h"

void Form_Load(const std::vector<std::string>& args) {
    (void)args;
    gMarkRow.assign(10, -1);
    gMarkCol.assign(10, 0);
    setDoc("");
    gRow = 0;
    gCol = 0;
}
