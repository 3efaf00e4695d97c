// The command-line modes of the real program: what reaches standard output and standard error,
// and the exit status a shell sees.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/process.h"
#include "support/scratch_dir.h"

namespace {

using namespace std::chrono_literals;

// Runs the program with `args` (already quoted for sh), stdout and stderr to files; returns the
// exit status and fills out and err.
int runProgram(const ScratchDir& dir, const std::string& args, std::string& out, std::string& err) {
    const ProcessResult r =
        runShellCapture(std::string("'") + QY_BINARY + "' " + args + " >'" + dir.file("out") +
                            "' 2>'" + dir.file("err") + "' </dev/null; echo $?",
                        60s, 4096);
    out = ScratchDir::read(dir.file("out"));
    err = ScratchDir::read(dir.file("err"));
    return std::atoi(r.output.c_str());
}

TEST(CommandLine, PrintMergeAndHelpEndWithTheirStatus) {
    ScratchDir dir;
    const std::string doc = dir.write("doc.txt", "one\r\n.pa\r\ntwo\r\n");
    std::string out, err;
    EXPECT_EQ(runProgram(dir, "--size 100,30 -p '" + doc + "'", out, err), 0);
    const std::string number(32, ' ');
    EXPECT_EQ(out, "one\n\n" + number + "1\n\f\ntwo\n\n\n" + number + "2\n");
    EXPECT_EQ(err, "");

    EXPECT_EQ(runProgram(dir, "-p '" + dir.file("none.txt") + "'", out, err), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err,
              "quillory: cannot open " + dir.file("none.txt") + ": No such file or directory\n");

    EXPECT_EQ(runProgram(dir, "-m '" + doc + "'", out, err), 2);
    EXPECT_EQ(err, "quillory: no .df data file / no records to merge\n");

    EXPECT_EQ(runProgram(dir, "-p -h", out, err), 0);
    EXPECT_EQ(out.rfind("Quillory 0.9.07b", 0), 0u);
}

}  // namespace

namespace {

// A line wider than the page is printed in rows, every word of it.
TEST(CommandLine, PrintWrapsALongLineAndKeepsEveryWord) {
    ScratchDir dir;
    std::string paragraph;
    for (int w = 1; w <= 500; ++w) paragraph += "w" + std::to_string(1000 + w) + " ";
    const std::string doc = dir.write("long.txt", "Title\r\n\r\n" + paragraph + "\r\n");
    std::string out, err;
    ASSERT_EQ(runProgram(dir, "-p '" + doc + "'", out, err), 0) << err;
    size_t at = 0;
    for (int w = 1; w <= 500; ++w) {
        at = out.find("w" + std::to_string(1000 + w) + " ", at);
        ASSERT_NE(at, std::string::npos) << "word " << w << " missing:\n" << out;
    }
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 66u) << line;
}

}  // namespace
