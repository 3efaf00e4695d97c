// The window frame, the editor screen inside it, and the ways the program ends, as a real
// terminal emulator shows them.
#include <gtest/gtest.h>
#include <signal.h>
#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "e2e/e2e_harness.h"
#include "e2e/editor_e2e_support.h"
#include "support/scratch_dir.h"

namespace e2e {
namespace {

// The glyph the frame of size w x h puts at (x, y), or "" where the frame has none.
std::string frameGlyph(int w, int h, int x, int y) {
    static const char* const kCaption[] = {"╭", " ", "Q", "u", "i", "l", "l", "o", "r", "y", " "};
    if (x < 0 || y < 0 || x >= w || y >= h) return "";
    if (y == 0) {
        if (x < 11) return kCaption[x];
        if (x == w - 3) return "✕";
        if (x == w - 2) return " ";
        if (x == w - 1) return "╮";
        return "─";
    }
    if (y == h - 1) return x == 0 ? "╰" : x == w - 1 ? "╯" : "─";
    return x == 0 || x == w - 1 ? "│" : "";
}

// The first cell where the screen differs from a frame of w x h at the origin, "" when every
// frame cell inside the terminal is right. Cells the terminal cuts off are not checked.
std::string frameFault(const TerminalSession& s, int w, int h) {
    for (int y = 0; y < std::min(h, s.rows()); ++y) {
        for (int x = 0; x < std::min(w, s.cols()); ++x) {
            std::string want = frameGlyph(w, h, x, y);
            if (want.empty()) continue;
            std::string got = s.cell(x, y).text;
            if (got != want)
                return "frame cell (" + std::to_string(x) + ", " + std::to_string(y) + "): want '" +
                       want + "', got '" + got + "'";
        }
    }
    return "";
}

bool frameShown(const TerminalSession& s, int w, int h) {
    return s.altScreen() && frameFault(s, w, h).empty();
}

std::unique_ptr<TerminalSession> startProgram(int cols, int rows) {
    auto s = std::make_unique<TerminalSession>(cols, rows);
    s->start(quilloryArgv());
    return s;
}

// The editor opened on a file holding `document`. The name ends in "u", so the bytes are taken
// as they are, never decoded as a WordStar file.
std::unique_ptr<TerminalSession> startEditor(int cols, int rows, std::string_view document) {
    auto s = std::make_unique<TerminalSession>(cols, rows);
    s->writeFile("start.WSu", document);
    s->start(quilloryArgv({"start.WSu"}));
    return s;
}

// A one-cell stand-in that the terminal shows, rather than a byte it acted on or dropped.
bool isPlaceholder(const Cell& c) {
    if (c.width != 1 || c.text.empty() || c.text == " ") return false;
    unsigned char lead = static_cast<unsigned char>(c.text[0]);
    bool c1 = lead == 0xC2 && c.text.size() > 1 &&
              static_cast<unsigned char>(c.text[1]) < 0xA0;  // U+0080..U+009F
    return lead >= 0x20 && lead != 0x7F && !c1;
}

TEST(FrameE2E, FrameFillsTerminalOnAlternateScreenWithMouseAndNoCursor) {
    for (auto [w, h] : {std::pair{80, 24}, std::pair{132, 43}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto s = startProgram(w, h);
        ASSERT_TRUE(s->waitFor([&] { return frameShown(*s, w, h); }))
            << frameFault(*s, w, h) << s->dump();
        EXPECT_EQ(s->text(0, 0, 11), "╭ Quillory ");
        EXPECT_EQ(s->text(w - 3, 0), "✕ ╮");
        EXPECT_FALSE(s->cursorVisible()) << s->dump();
        EXPECT_EQ(s->mouseMode(), VTERM_PROP_MOUSE_MOVE) << s->dump();
    }
}

// The frame fits the terminal, close button and all four corners in view, down to 20 x 7; a
// smaller window says it is too small.
TEST(FrameE2E, SmallTerminalShowsAWholeFrameOfItsSize) {
    auto s = startProgram(50, 15);
    ASSERT_TRUE(s->waitFor([&] { return frameShown(*s, 50, 15); }))
        << frameFault(*s, 50, 15) << s->dump();
    s->resize(20, 7);
    ASSERT_TRUE(s->waitFor([&] { return frameShown(*s, 20, 7); }))
        << frameFault(*s, 20, 7) << s->dump();
    s->resize(19, 7);
    EXPECT_TRUE(s->waitForTextInRow(0, "Window too small")) << s->dump();
}

TEST(FrameE2E, ResizeRedrawsAtNewSizeAndShowsSizePopupUntilItTimesOut) {
    auto s = startEditor(80, 24, "");
    ASSERT_TRUE(s->waitFor([&] { return frameShown(*s, 80, 24); }))
        << frameFault(*s, 80, 24) << s->dump();

    s->resize(100, 30);
    ASSERT_TRUE(s->waitFor([&] {
        return frameShown(*s, 100, 30) && s->screenContains("Columns: 98");
    })) << frameFault(*s, 100, 30)
        << s->dump();
    // Centred in the 98 x 28 content area: text rows 3..26 put its top at content row 13.
    EXPECT_EQ(s->text(41, 14, 17), "╭───────────────╮") << s->dump();
    EXPECT_EQ(s->text(41, 15, 17), "│  Columns: 98  │") << s->dump();
    EXPECT_EQ(s->text(41, 16, 17), "│  Rows:    28  │") << s->dump();
    EXPECT_EQ(s->text(41, 17, 17), "╰───────────────╯") << s->dump();
    Cell popup = s->cell(45, 15);
    EXPECT_EQ(popup.fg, (Rgb{0x10, 0x20, 0x4a}));
    EXPECT_EQ(popup.bg, (Rgb{0xff, 0xd1, 0x66}));
    EXPECT_TRUE(popup.bold);

    ASSERT_TRUE(s->waitFor([&] { return !s->screenContains("Columns:"); })) << s->dump();
    EXPECT_EQ(frameFault(*s, 100, 30), "") << s->dump();
    for (int y = 1; y < 29; ++y)
        EXPECT_NE(s->cell(79, y).text, "│") << "old right border left on row " << y << s->dump();
}

TEST(FrameE2E, LeftClickOnCloseGlyphEndsProgramAndRestoresTerminal) {
    // The cross and the space after it are both the close target.
    for (int fromRight : {3, 2}) {
        SCOPED_TRACE("x = W-" + std::to_string(fromRight));
        auto s = startProgram(80, 24);
        ASSERT_TRUE(s->waitFor([&] { return frameShown(*s, 80, 24); }))
            << frameFault(*s, 80, 24) << s->dump();
        s->sendMouseClick(80 - fromRight, 0);
        ExitStatus status;
        ASSERT_TRUE(s->waitExit(status)) << "still running after the click" << s->dump();
        EXPECT_TRUE(status.isSuccess()) << status.describe() << s->dump();
        EXPECT_TRUE(terminalRestored(*s)) << s->dump();
    }
}

TEST(FrameE2E, ClicksBesideCloseGlyphOrWithOtherButtonsKeepProgramRunning) {
    auto s = startProgram(80, 24);
    ASSERT_TRUE(s->waitFor([&] { return frameShown(*s, 80, 24); }))
        << frameFault(*s, 80, 24) << s->dump();
    s->sendMouseClick(76, 0);
    s->sendMouseClick(79, 0);
    s->sendMouseClick(77, 0, MouseButton::Right);
    s->sendMouseClick(77, 0, MouseButton::Middle);
    // Nothing on screen marks a handled click; give the program ample time to misbehave.
    EXPECT_FALSE(s->waitFor([&] { return !s->running(); }, 2s)) << s->dump();
    EXPECT_TRUE(frameShown(*s, 80, 24)) << s->dump();

    // Input is read in order, so this exit also shows the clicks before it were handled.
    s->sendMouseClick(77, 0);
    ExitStatus status;
    ASSERT_TRUE(s->waitExit(status)) << s->dump();
    EXPECT_TRUE(status.isSuccess()) << status.describe();
}

// SIGINT and SIGQUIT sent from outside (Ctrl+C itself is an editor key) end the program like
// SIGTERM, with status 0; a hang-up ends it at once, with 128 + SIGHUP. Each leaves the terminal
// restored: a hang-up sent from outside finds the terminal still there.
TEST(FrameE2E, SignalsFromOutsideEndProgramAndRestoreTerminal) {
    for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        auto s = startProgram(80, 24);
        ASSERT_TRUE(s->waitFor([&] { return frameShown(*s, 80, 24); }))
            << frameFault(*s, 80, 24) << s->dump();
        s->signal(sig);
        ExitStatus status;
        ASSERT_TRUE(s->waitExit(status)) << s->dump();
        const int code = sig == SIGHUP ? 128 + SIGHUP : 0;
        EXPECT_TRUE(status.exited && status.code == code) << status.describe() << s->dump();
        EXPECT_TRUE(terminalRestored(*s)) << s->dump();
    }
}

TEST(EditorScreenE2E, MenuBarStatusLineRulerAndKeyHintSitInsideFrame) {
    auto s = startEditor(80, 24, "");
    ASSERT_TRUE(s->waitFor([&] { return frameShown(*s, 80, 24) && s->screenContains("Col 1"); }))
        << frameFault(*s, 80, 24) << s->dump();

    std::string menuBar = " File  Edit  View  Insert  Style  Layout  Utilities  Help";
    EXPECT_EQ(s->text(1, 1, 78), menuBar + std::string(78 - menuBar.size(), ' ')) << s->dump();

    std::string status = " Quillory    start.WSu    Line 1  Col 1    INSERT    UTF-8 LF    HARD WRAP";
    EXPECT_EQ(s->text(1, 2, 78), status + std::string(78 - status.size(), ' ')) << s->dump();
    for (int x : {1, 40, 78}) {
        Cell c = s->cell(x, 2);
        EXPECT_EQ(c.fg, (Rgb{0xff, 0xff, 0xff})) << "status cell " << x;
        EXPECT_EQ(c.bg, (Rgb{0x3b, 0x6f, 0xe0})) << "status cell " << x;
        EXPECT_TRUE(c.bold) << "status cell " << x;
    }

    // Left margin 0 and right margin 65 mark ruler cells 0 and 65.
    EXPECT_EQ(s->text(1, 3, 11), "L----!----!") << s->dump();
    EXPECT_EQ(s->text(66, 3, 1), "R") << s->dump();

    // The empty document's only cell is the program's own cursor.
    Cell cursor = s->cell(1, 4);
    EXPECT_EQ(cursor.bg, (Rgb{0x8a, 0xd0, 0xff}));

    // The message of the opened file stays until the next key; Esc clears it.
    EXPECT_EQ(s->text(1, 22, 29), " Opened start.WSu  (1 lines) ") << s->dump();
    s->send("\x1b");
    ASSERT_TRUE(s->waitForTextInRow(22, " ^J Help ")) << s->dump();
    EXPECT_EQ(s->text(1, 22, 9), " ^J Help ") << s->dump();
}

TEST(EditorScreenE2E, ControlBytesAndOddWidthsInDocumentNeverReachTerminalRaw) {
    std::string document =
        "A\x1b[2JB\x07"
        "C\x01"
        "D\x7f"
        "E\xc2\x9b"
        "2JF\n"     // ESC, BEL, SOH, DEL and U+009B (a CSI when acted on)
        "\x9bX|\n"  // a stray continuation byte: one character, the X after it another
        "中x\n"     // a wide character takes two cells and moves the rest right
        "中 x\n"
        "e\xcc\x81x";  // a combining mark joins the letter before it
    auto s = startEditor(80, 24, document);
    ASSERT_TRUE(s->waitFor([&] { return frameShown(*s, 80, 24) && s->screenContains("2JF"); }))
        << frameFault(*s, 80, 24) << s->dump();
    s->pump(500ms);  // whatever a raw byte would have set off has arrived by now

    EXPECT_EQ(frameFault(*s, 80, 24), "") << s->dump();
    EXPECT_EQ(s->text(1, 1, 5), " File") << s->dump();
    EXPECT_EQ(s->text(1, 2, 12), " Quillory   ") << s->dump();
    EXPECT_EQ(s->text(1, 22, 67),
              " Opened start.WSu  (5 lines, 1 byte(s) not UTF-8 kept as they are) ")
        << s->dump();
    EXPECT_EQ(s->bellCount(), 0);

    const std::string layout = "A?[2JB?C?D?E?2JF";  // '?': one placeholder cell
    for (size_t i = 0; i < layout.size(); ++i) {
        Cell c = s->cell(1 + static_cast<int>(i), 4);
        if (layout[i] == '?')
            EXPECT_TRUE(isPlaceholder(c)) << "cell " << i << ": '" << c.text << "'" << s->dump();
        else
            EXPECT_EQ(c.text, std::string(1, layout[i])) << "cell " << i << s->dump();
    }
    // Each cluster takes the cells the terminal gives it; the text after it moves along.
    EXPECT_TRUE(isPlaceholder(s->cell(1, 5))) << s->dump();
    EXPECT_EQ(s->cell(2, 5).text, "X") << s->dump();
    EXPECT_EQ(s->cell(3, 5).text, "|") << s->dump();
    for (int y : {6, 7}) {
        EXPECT_EQ(s->cell(1, y).text, "中") << s->dump();
        EXPECT_EQ(s->cell(1, y).width, 2) << s->dump();
    }
    EXPECT_EQ(s->cell(3, 6).text, "x") << s->dump();
    EXPECT_EQ(s->cell(4, 7).text, "x") << s->dump();
    EXPECT_EQ(s->cell(1, 8).text, "e\xcc\x81") << s->dump();
    EXPECT_EQ(s->cell(2, 8).text, "x") << s->dump();
}

// Downloads, PDF output, import and export, Hunspell dictionaries and files in legacy code pages
// are all a session may never meet: their libraries are loaded by the first command that needs
// them, so editing costs none of their memory.
TEST(FrameE2E, EditingLoadsNoLibraryOfTheRarelyUsedCommands) {
    auto s = openEditor("plain.WSu", std::string_view("some text\n"));
    s->send("typed ");
    ASSERT_TRUE(waitForStatus(*s, "Col 7")) << s->dump();
    std::ifstream maps("/proc/" + std::to_string(s->pid()) + "/maps");
    std::stringstream mapped;
    mapped << maps.rdbuf();
    ASSERT_NE(mapped.str().find("libc.so"), std::string::npos) << mapped.str();
    for (const char* library : {"libcurl", "libssl", "libgnutls", "libcairo", "libfontconfig",
                                "libfreetype", "libpixman", "libX11", "libzip", "libcrypto",
                                "libxml2", "libicuuc", "libcmark", "libhunspell", "libuchardet"})
        EXPECT_EQ(mapped.str().find(library), std::string::npos) << library << " is loaded";
}

// The sonames the program loads on first use, as the build lists them beside it.
std::vector<std::string> firstUseLibraries() {
    std::ifstream list(std::filesystem::path(QY_BINARY).parent_path() /
                       "libraries-loaded-on-first-use.txt");
    std::vector<std::string> sonames;
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) sonames.push_back(line);
    return sonames;
}

std::string sonameOf(const std::vector<std::string>& sonames, std::string_view prefix) {
    for (const std::string& soname : sonames)
        if (soname.starts_with(prefix)) return soname;
    return std::string(prefix) + " (not in the build's list)";
}

// A library that is there but broken (or gone) fails the one command that needs it, with its
// name on the message line; the document and the files stay as they were and editing goes on.
TEST(FrameE2E, ACommandWhoseLibraryCannotBeLoadedNamesItAndChangesNothing) {
    const std::vector<std::string> sonames = firstUseLibraries();
    ASSERT_FALSE(sonames.empty());
    ScratchDir broken;  // found first by the loader, each an empty file it refuses
    for (const std::string& soname : sonames) broken.write(soname, "");
    auto s = openEditor("letter.WSu", std::string_view("Dear \x02reader\x02,\n"),
                        {{"LD_LIBRARY_PATH", broken.path()}});
    s->writeFile("page.html", "<p>imported</p>");
    s->writeFile("n.md", "*imported*");
    // Runs an item of the File menu, answering its prompt when it has one.
    const auto runFileItem = [&](char item, std::string_view prompt, std::string_view answer) {
        s->send(
            "\x1b"
            "f");
        ASSERT_TRUE(s->waitForText("Import\u2026")) << s->dump();
        s->send(std::string(1, item));
        if (prompt.empty()) return;
        ASSERT_TRUE(s->waitForText(prompt)) << s->dump();
        s->send(answer);
    };
    const auto cannotLoad = [&](std::string_view prefix) {
        return "the library " + sonameOf(sonames, prefix) + " cannot be loaded";
    };

    runFileItem('d', "", "");
    EXPECT_TRUE(waitForMessage(*s, "PDF failed: " + cannotLoad("libcairo"))) << s->dump();
    runFileItem('e', "Export to (.odt .docx .html .md): ", "letter.docx\r");
    EXPECT_TRUE(waitForMessage(*s, "Export FAILED: " + cannotLoad("libzip"))) << s->dump();
    runFileItem('i', "Import file (Markdown, ODT, DOCX, HTML): ", "page.html\r");
    EXPECT_TRUE(waitForMessage(*s, "Cannot import page.html: " + cannotLoad("libxml2")))
        << s->dump();
    runFileItem('i', "Import file (Markdown, ODT, DOCX, HTML): ", "n.md\r");
    EXPECT_TRUE(waitForMessage(*s, "Cannot import n.md: " + cannotLoad("libcmark-gfm.so")))
        << s->dump();

    // The Markdown export reads each paragraph back with cmark to choose its marks; without it,
    // tags, which need no check.
    runFileItem('e', "Export to (.odt .docx .html .md): ", "letter.md\r");
    EXPECT_TRUE(waitForMessage(*s, "Exported letter.md")) << s->dump();
    EXPECT_EQ(readFileBytes(s->workDir() / "letter.md"), "Dear <b>reader</b>,\n");

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(s->workDir()))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"letter.WSu", "letter.md", "n.md", "page.html"}));
    EXPECT_EQ(readFileBytes(s->workDir() / "letter.WSu"), "Dear \x02reader\x02,\n");
    s->send("Hello. ");
    EXPECT_TRUE(s->waitForTextInRow(kFirstTextY, "Hello. Dear reader,")) << s->dump();
    EXPECT_TRUE(statusText(*s).find("letter.WSu") != std::string::npos) << s->dump();
}

}  // namespace
}  // namespace e2e
