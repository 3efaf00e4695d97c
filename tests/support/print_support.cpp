/*
 * Prepares each print test: SetUp resets the globals, makes a bin folder in the scratch directory,
 * puts it first on PATH and installs openers that append their argument to an "opened" file.
 * TearDown restores the saved PATH and clears the PDF font candidates.
 */
#include "support/print_support.h"

#include <sys/stat.h>

#include <cstdlib>

#include "print/pdf_output.h"
#include "state/globals.h"

void PrintFixture::SetUp() {
    resetGlobals();
    bin = dir.file("bin");
    mkdir(bin.c_str(), 0755);
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "/usr/bin:/bin";
    setenv("PATH", (bin + ":" + savedPath_).c_str(), 1);
    // Whatever the system has, the opener is the fake one or none.
    fakeProgram("xdg-open", "echo \"$1\" >> '" + dir.file("opened") + "'");
    fakeProgram("open", "echo \"$1\" >> '" + dir.file("opened") + "'");
}

void PrintFixture::TearDown() {
    setenv("PATH", savedPath_.c_str(), 1);
    setPdfFontCandidatesForTest({});
}

void PrintFixture::fakeProgram(const std::string& name, const std::string& script) {
    const std::string path = bin + "/" + name;
    dir.write("bin/" + name, "#!/bin/sh\n" + script + "\n");
    chmod(path.c_str(), 0755);
}

void PrintFixture::onlyFakePrograms() {
    setenv("PATH", bin.c_str(), 1);
}
