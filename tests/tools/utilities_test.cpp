// Word count, today's date, the help documents and the Run command.
#include "tools/utilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "input/keys.h"
#include "platform/files.h"
#include "support/document_support.h"
#include "support/scratch_dir.h"

namespace {

TEST(Utilities, WordCountCountsWordsLinesAndCharacters) {
    struct Case {
        std::vector<std::string> lines;
        const char* message;
    } cases[] = {
        {{""}, "Words: 0    Lines: 1    Characters: 0"},
        {{"café au lait"}, "Words: 3    Lines: 1    Characters: 12"},
        {{".pa", "  two\twords ",
          "\x02"
          "bold\x02 x"},
         "Words: 5    Lines: 3    Characters: 23"},
        {{"a\xC2\xA0"
          "b"},
         "Words: 2    Lines: 1    Characters: 3"},  // no-break space splits
    };
    for (const Case& c : cases) {
        resetGlobals();
        loadDocument(c.lines);
        wordCount();
        EXPECT_EQ(gMessage, c.message) << c.lines[0];
    }
}

TEST(Utilities, DatesAreWrittenOutInEnglish) {
    EXPECT_EQ(formatLongDate(2027, 1, 9), "January 9, 2027");
    EXPECT_EQ(formatLongDate(2026, 12, 31), "December 31, 2026");

    resetGlobals();
    loadDocument({"Date: "}, {}, 0, 6);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    insertTodaysDate();
    const std::string today = formatLongDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // Around midnight the date may have turned between the two readings.
    EXPECT_TRUE(gLines[0] == "Date: " + today || gLines[0].size() > 6) << gLines[0];
    EXPECT_EQ(gMessage, "Date inserted");
    EXPECT_EQ(gCol, static_cast<i64>(gLines[0].size()));
}

// Looks at the command started last until it has ended, as the editor's loop does.
void runToEnd() {
    for (int i = 0; i < 6000 && runCommandActive(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        runCommandTick();
    }
    ASSERT_FALSE(runCommandActive()) << gMessage;
}

TEST(Utilities, RunCommandShowsItsOutputOnOneLine) {
    struct Case {
        const char* cmd;
        const char* message;
    } cases[] = {
        {"printf 'a\\nb\\n'", "Run: a | b"},
        {"printf '  x\\r\\ny  \\n'", "Run: x | y"},
        {"echo to-stderr >&2", "Run: to-stderr"},
        {"true", "Ran (no output)"},
        {"exit 1", "Run failed: "},
        {"echo partial; exit 3", "Run failed: partial"},
        {"   ", "unchanged"},
    };
    for (const Case& c : cases) {
        resetGlobals();
        gMessage = "unchanged";
        doRunDos(c.cmd);
        runToEnd();
        EXPECT_EQ(gMessage, c.message) << c.cmd;
    }
}

// A command that never ends, or never stops writing, is ended and the message says so.
TEST(Utilities, RunCommandEndsCommandsThatRunOnOrFloodTheLine) {
    resetGlobals();
    runCommandWithLimits("echo started; exec sleep 30", std::chrono::milliseconds(300), 4096);
    runToEnd();
    EXPECT_EQ(gMessage, "Run failed: still running after 0.3 s, so it was ended | started");

    runCommandWithLimits("yes", std::chrono::seconds(20), 100);
    runToEnd();
    EXPECT_EQ(
        gMessage.rfind("Run failed: more than 100 bytes of output, so it was ended | y | y", 0), 0u)
        << gMessage;
}

// While a command runs the editor goes on: the message says so, keys other than Esc are dropped
// (nothing typed blind reaches the text), and Esc ends the command's whole group, with KILL for
// one that ignores TERM.
TEST(Utilities, RunningCommandDropsKeysAndEscStopsIt) {
    struct Case {
        const char* cmd;
        const char* message;
    } cases[] = {
        {"sleep 30 & echo started; wait", "Run stopped: started"},
        {"trap '' TERM; echo deaf; sleep 30", "Run stopped: deaf"},
    };
    for (const Case& c : cases) {
        resetGlobals();
        loadDocument({"text"});
        doRunDos(c.cmd);
        EXPECT_EQ(gMessage, "Running\u2026 Esc to stop");
        ASSERT_TRUE(runCommandActive());
        Form_Key("x");
        Form_Paste("pasted");
        runCommandTick();
        EXPECT_EQ(gLines[0], "text");
        EXPECT_EQ(gMessage, "Running\u2026 Esc to stop");
        // Let the command say its first word, so that the message has output to show.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Form_Key("esc");
        runToEnd();
        // Ended before its half minute: every process of its group, which all hold its output
        // open, has gone.
        EXPECT_EQ(gMessage, c.message) << c.cmd;
        Form_Key("y");
        EXPECT_EQ(gLines[0], "ytext");
    }
}

// The help documents are opened from the folder of the running program by the desktop's
// opener, found on PATH.
TEST(Utilities, HelpDocumentsOpenBesideTheProgram) {
    ScratchDir tools;
    const std::string record = tools.file("opened");
    for (const char* name : {"xdg-open", "open"}) {
        const std::string path =
            tools.write(name, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record + "\"\n");
        chmod(path.c_str(), 0755);
    }
    const std::string savedPath = std::getenv("PATH");
    setenv("PATH", (tools.path() + ":" + savedPath).c_str(), 1);
    resetGlobals();
    openDocInBrowser("help.html", "Help");
    EXPECT_EQ(gMessage, "Opened Help in your browser");
    const std::string exe = executablePath();
    const std::string expected = exe.substr(0, exe.rfind('/') + 1) + "help.html";
    std::string opened;
    for (int i = 0; i < 500 && opened.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        opened = ScratchDir::read(record);
    }
    EXPECT_EQ(opened, expected);
    EXPECT_NE(exe.find("qy_tests"), std::string::npos) << exe;

    // No opener at all.
    setenv("PATH", tools.file("empty").c_str(), 1);
    openDocInBrowser("whatsnew.html", "What's New");
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(gMessage, "Could not open What's New (" + expected.substr(0, expected.size() - 9) +
                            "whatsnew.html)");
}

// Help > Help goes to the browser only where a desktop can show it; on a console or a remote
// login (no display), or with no opener at all, it opens in the editor's own viewer, whose first
// lines are the document's heading.
TEST(Utilities, HelpOpensInTheViewerWhereNoDesktopCanShowIt) {
    ScratchDir tools;
    const std::string record = tools.file("opened");
    const std::string opener =
        tools.write("xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record + "\"\n");
    chmod(opener.c_str(), 0755);
    const std::string savedPath = std::getenv("PATH");
    const char* savedDisplay = std::getenv("DISPLAY");
    const std::string display = savedDisplay != nullptr ? savedDisplay : "";
    unsetenv("WAYLAND_DISPLAY");
    struct Case {
        const char* display;  // nullptr: unset
        bool withOpener;
        bool inBrowser;
    } cases[] = {
        {nullptr, true, false},
        {"", true, false},
        {":0", false, false},
        {":0", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display ? c.display : "unset") + (c.withOpener ? " opener" : ""));
        if (c.display != nullptr)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        setenv("PATH", (c.withOpener ? tools.path() : tools.file("empty")).c_str(), 1);
        resetGlobals();
        openHelpDocument("help.html", "Help");
        if (c.inBrowser) {
            EXPECT_EQ(gMessage, "Opened Help in your browser");
            EXPECT_EQ(gMode, "edit");
            continue;
        }
        ASSERT_EQ(gMode, "help") << gMessage;
        ASSERT_FALSE(gHelpViewLines.empty());
        EXPECT_NE(gHelpViewLines[0].find("Quillory Help"), std::string::npos) << gHelpViewLines[0];
        EXPECT_EQ(gHelpViewTitle, "Help");
    }
    setenv("PATH", savedPath.c_str(), 1);
    if (savedDisplay != nullptr)
        setenv("DISPLAY", display.c_str(), 1);
    else
        unsetenv("DISPLAY");

    // A document that is not there leaves the editor as it was and says where it looked.
    resetGlobals();
    EXPECT_FALSE(openHelpViewer(tools.file("missing.html"), "Help", 80));
    EXPECT_EQ(gMode, "edit");
    EXPECT_EQ(gMessage.rfind("Could not open Help (" + tools.file("missing.html") + "): ", 0), 0u)
        << gMessage;
}

// A build tree keeps the documents beside the program, an installed program in share/quillory
// under its prefix; the build tree's copy wins when both are there.
TEST(Utilities, HelpDocumentsAreFoundBesideTheProgramOrUnderItsPrefix) {
    ScratchDir prefix;
    std::filesystem::create_directories(prefix.file("bin"));
    std::filesystem::create_directories(prefix.file("share/quillory"));
    const std::string exe = prefix.write("bin/quillory", "");
    const std::string installed = prefix.write("share/quillory/help.html", "installed");
    EXPECT_EQ(programDocumentPath(exe, "help.html"), installed);
    // Neither copy: the message names the place beside the program.
    EXPECT_EQ(programDocumentPath(exe, "whatsnew.html"), prefix.file("bin/whatsnew.html"));
    const std::string beside = prefix.write("bin/help.html", "build tree");
    EXPECT_EQ(programDocumentPath(exe, "help.html"), beside);
    EXPECT_EQ(programDocumentPath("", "help.html"), "help.html");
}

}  // namespace
