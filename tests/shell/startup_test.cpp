#include "shell/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "state/globals.h"
#include "support/scratch_dir.h"
#include "support/scratch_home.h"
#include "support/working_dir.h"

namespace {

struct StartRun {
    std::optional<int> status;
    std::string out, err;
};

StartRun start(std::vector<std::string> args) {
    resetGlobals();
    args.insert(args.begin(), "quillory");
    char *outBuf = nullptr, *errBuf = nullptr;
    size_t outSize = 0, errSize = 0;
    std::FILE* out = open_memstream(&outBuf, &outSize);
    std::FILE* err = open_memstream(&errBuf, &errSize);
    StartRun r;
    r.status = Form_Load(args, out, err);
    std::fclose(out);
    std::fclose(err);
    r.out.assign(outBuf, outSize);
    r.err.assign(errBuf, errSize);
    std::free(outBuf);
    std::free(errBuf);
    return r;
}

class Startup : public ::testing::Test {
   protected:
    ScratchDir dir;
};

TEST_F(Startup, HelpWinsOverEverything) {
    const std::string file = dir.write("a.txt", "x");
    for (auto args : std::vector<std::vector<std::string>>{
             {"-p", file, "-h"}, {"/?"}, {"--HELP", "-m"}, {"/H", "-c"}, {"--version", "-h"}}) {
        const StartRun r = start(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("Quillory 0.9.07b — ", 0), 0u);
        EXPECT_NE(r.out.find("\nUsage: quillory [options] [file]\n"), std::string::npos);
        EXPECT_NE(r.out.find("  /?  -h  --help          show this help and exit\n"),
                  std::string::npos);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Startup, CommandLineModesWriteTheirOutputAndStatus) {
    const std::string doc = dir.write("doc.txt", ".he Head\r\nbody\r\n");
    const std::string data = dir.write("d.csv", "Ann\nBob\n");
    const std::string letter =
        dir.write("letter.txt", ".df " + data + "\n.rv who\n.op\nDear &who&");
    const std::string missing = dir.file("missing.txt");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } cases[] = {
        {{"/P", doc}, 0, "Head\n\nbody\n\n\n" + std::string(32, ' ') + "1\n", ""},
        {{"--print", "-n", doc}, 0, ".he Head\nbody\n\n", ""},
        {{"-p"}, 2, "", "quillory: -p/--print needs a filename\n"},
        {{"-p", missing},
         1,
         "",
         "quillory: cannot open " + missing + ": No such file or directory\n"},
        {{"-p", dir.path()}, 1, "", "quillory: cannot open " + dir.path() + ": Is a directory\n"},
        {{"-m", "-p", doc}, 0, "Head\n\nbody\n\n\n" + std::string(32, ' ') + "1\n", ""},
        {{"-M", letter}, 0, "Dear Ann\n\f\nDear Bob\n", ""},
        {{"-m"}, 2, "", "quillory: -m/--merge needs a filename\n"},
        {{"-m", doc}, 2, "", "quillory: no .df data file / no records to merge\n"},
        {{"-m", missing},
         1,
         "",
         "quillory: cannot open " + missing + ": No such file or directory\n"},
        // The version alone, before anything is opened or printed.
        {{"--VERSION", "-p", doc}, 0, "Quillory 0.9.07b\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const StartRun r = start(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(Startup, FileArgumentAndModes) {
    const std::string a = dir.write("a.txt", "alpha");
    const std::string b = dir.write("b.txt", "beta");
    struct Case {
        std::vector<std::string> args;
        std::string fileName;
        bool nonDocument;
    } cases[] = {
        {{"--size", "100,30", a}, a, false},
        {{"/x", "-zzz", a, b}, a, false},
        {{"-n", "-d", a}, a, false},
        {{"-D", "--NONDOC", a}, a, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const StartRun r = start(c.args);
        EXPECT_EQ(r.status, std::nullopt);
        EXPECT_EQ(gFileName, c.fileName);
        EXPECT_EQ(gMode, "edit");
        EXPECT_EQ(gNonDocument, c.nonDocument);
        EXPECT_EQ(gMarkRow, std::vector<i64>(10, -1));
        EXPECT_EQ(r.out + r.err, "");
    }
}

TEST_F(Startup, WithoutAFileTheOpeningMenuListsTheWorkingDirectory) {
    WorkingDirGuard cwd;
    cwd.enter(dir.path());
    dir.write("notes.txt", "x");
    ScratchHome home;
    StartRun r = start({"-n"});
    EXPECT_EQ(r.status, std::nullopt);
    EXPECT_EQ(gMode, "open");
    EXPECT_EQ(gOpenDir, ".");
    EXPECT_EQ(gOpenFiles, (std::vector<std::string>{"..", "notes.txt"}));
    EXPECT_EQ(gLines, std::vector<std::string>{""});
    EXPECT_EQ(gFileName, "untitled.WSu");
    EXPECT_EQ(gMessage, "");

    // A settings line that was skipped is still named on the menu.
    home.write(".quillory", "wrapmode = diagonal\n");
    r = start({});
    EXPECT_EQ(gMode, "open");
    EXPECT_NE(gMessage.find("skipped"), std::string::npos) << gMessage;
}

TEST_F(Startup, NonDocumentTurnsWrappingOffAndConfigOpensOverTheEditor) {
    const StartRun r = start({"-n", "-c"});
    EXPECT_EQ(r.status, std::nullopt);
    EXPECT_FALSE(gWordWrap);
    EXPECT_FALSE(gJustify);
    EXPECT_EQ(gLeftMargin, 0);
    EXPECT_EQ(gLines, std::vector<std::string>{""});
    EXPECT_EQ(gFileName, "untitled.WSu");
    EXPECT_EQ(gMode, "config");
    EXPECT_EQ(gCfgReturn, "edit");
    EXPECT_EQ(gMessage, "");
}

}  // namespace
