// The menu bar, the exit question and the commands reached through the menus, against the real
// program in a terminal emulator: what a user sees after Alt and a letter, and how every way out
// with unsaved text asks first.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>

#include "e2e/e2e_harness.h"
#include "e2e/editor_e2e_support.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Terminal row the ruler is drawn on; a right margin of 50 is looked for as an "R" in the cell at
// kTextX + 50 of this row.
constexpr int kRulerY = 3;
// The File menu's box: its first item on terminal row 3, its text from column 4.
constexpr int kFirstItemY = 3;
constexpr int kItemTextX = 4;

// Alt and a letter reach the program as an escape byte followed by the letter, so alt('f') sends
// the two bytes 0x1b and 'f'.
std::string alt(char letter) {
    return std::string("\x1b") + letter;
}

// A cell counts as the selected item only if it has its own background and that background equals
// this one colour; a cell on the terminal's default background is never highlighted, whatever bg
// holds.
bool highlighted(const TerminalSession& s, int x, int y) {
    const Cell c = s.cell(x, y);
    return !c.defaultBg && c.bg == Rgb{0x8a, 0xd0, 0xff};
}

// Both lines must be on the screen, so a dialog that has reached the terminal only in part does
// not yet count as shown.
bool exitQuestionShown(const TerminalSession& s) {
    return s.screenContains("This document has unsaved changes:") &&
           s.screenContains("Save before leaving Quillory?");
}

// Starts the program with `args` in a fresh 80 x 24 session and waits for its first frame.
std::unique_ptr<TerminalSession> startWith(
    const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& env = {},
    const std::function<void(TerminalSession&)>& before = nullptr) {
    // Always 80 x 24, so the frame's bottom-right corner is cell (79, 23), the cell waited on
    // below.
    auto s = std::make_unique<TerminalSession>(80, 24);
    // Runs before the program starts, so files it writes into the session are there when the
    // program first reads.
    if (before) before(*s);
    s->start(quilloryArgv(args), env);
    // The results of both waits are not checked: a start that never draws leaves the caller's own
    // next assertion to fail and dump the screen.
    s->waitFor([&] { return s->cell(79, 23).text == "╯"; });
    s->waitFor([&] { return !s->screenContains("Columns:"); });
    return s;
}

// Starts the program on `docName` with a data file (`dataName`) named by the setting `key` in
// the session's ~/.quillory.
std::unique_ptr<TerminalSession> editorWithDataSetting(const std::string& key,
                                                       const std::string& dataName,
                                                       std::string_view dataBytes,
                                                       const std::string& docName,
                                                       std::string_view docBytes) {
    auto s = std::make_unique<TerminalSession>(80, 24);
    const auto data = s->writeFile(dataName, dataBytes);
    // The home folder may not exist yet, and the stream below would then write nothing.
    std::filesystem::create_directories(s->homeDir());
    // The whole ~/.quillory is a single "key = path" line, with the absolute path that writeFile
    // returned; no frame is awaited here, so callers wait on the load message.
    std::ofstream(s->homeDir() / ".quillory") << key << " = " << data.string() << "\n";
    s->writeFile(docName, docBytes);
    s->start(quilloryArgv({docName}));
    return s;
}

TEST(MenusE2E, AltOpensFileMenuArrowsWrapAndEscCloses) {
    auto s = openEditor("menu.WSu", "some text\n");
    // "some text\n" counts as two lines: the text and the empty line after its final newline.
    ASSERT_TRUE(waitForMessage(*s, "(2 lines)")) << s->dump();

    s->send(alt('f'));
    // The last item too: the frame may reach the terminal in more than one write.
    ASSERT_TRUE(s->waitFor([&] {
        // The widths 11 and 13 are the lengths of the two names, so a longer label on either row
        // fails the match.
        return s->text(kItemTextX, kFirstItemY, 11) == "Open/Switch" &&
               s->text(kItemTextX, kFirstItemY + 9, 13) == "Exit Quillory";
    })) << s->dump();
    EXPECT_TRUE(highlighted(*s, kItemTextX, kFirstItemY)) << s->dump();

    s->send(keys::kUp);  // from the first item round to the last
    ASSERT_TRUE(s->waitFor([&] { return highlighted(*s, kItemTextX, kFirstItemY + 9); }))
        << s->dump();
    // Only one item is highlighted at a time: moving to the last item clears the first.
    EXPECT_FALSE(highlighted(*s, kItemTextX, kFirstItemY)) << s->dump();
    s->send(keys::kDown);  // and back
    ASSERT_TRUE(s->waitFor([&] { return highlighted(*s, kItemTextX, kFirstItemY); })) << s->dump();

    // A lone escape byte closes the menu without running anything, so the text stays unchanged and
    // unmarked.
    s->send("\x1b");
    ASSERT_TRUE(s->waitFor([&] { return !s->screenContains("Open/Switch"); })) << s->dump();
    EXPECT_EQ(textRow(*s, 0), "some text") << s->dump();
    EXPECT_FALSE(modifiedMark(*s)) << s->dump();
}

TEST(MenusE2E, EditMenuUndoesTheLastKeyAndRedoesIt) {
    auto s = openEditor("undo.WSu", std::nullopt);
    ASSERT_TRUE(waitForMessage(*s, "New file")) << s->dump();
    s->send("a");
    s->send("b");
    ASSERT_TRUE(s->waitFor([&] { return textRow(*s, 0) == "ab"; })) << s->dump();

    s->send(alt('e'));
    ASSERT_TRUE(s->waitForText("Mark Block Begin")) << s->dump();
    // With "ab" typed as two keys, Undo takes back only the "b".
    s->send("u");
    ASSERT_TRUE(waitForMessage(*s, "Undid last change")) << s->dump();
    EXPECT_EQ(textRow(*s, 0), "a") << s->dump();

    s->send(alt('e'));
    ASSERT_TRUE(s->waitForText("Mark Block Begin")) << s->dump();
    s->send("y");
    ASSERT_TRUE(waitForMessage(*s, "Redid change")) << s->dump();
    EXPECT_EQ(textRow(*s, 0), "ab") << s->dump();
}

TEST(DialogsE2E, ExitQuestionCancelsThenAbandonsWithStatusZero) {
    auto s = openEditor("keep.txt", "on disk\n");
    ASSERT_TRUE(waitForMessage(*s, "(2 lines)")) << s->dump();
    s->send("new ");
    ASSERT_TRUE(waitForStatus(*s, "Col 5 ")) << s->dump();

    // ^K Q is sent as Ctrl-K followed by "q"; with unsaved text it asks instead of leaving.
    s->send(ctrl('k') + "q");
    ASSERT_TRUE(s->waitFor([&] { return exitQuestionShown(*s); })) << s->dump();
    EXPECT_TRUE(s->screenContains("keep.txt")) << s->dump();
    s->send("\x1b");
    ASSERT_TRUE(waitForMessage(*s, "Exit cancelled")) << s->dump();
    EXPECT_EQ(textRow(*s, 0), "new on disk") << s->dump();
    EXPECT_TRUE(s->running());

    s->send(ctrl('k') + "q");
    ASSERT_TRUE(s->waitFor([&] { return exitQuestionShown(*s); })) << s->dump();
    // "a" abandons the changes, so the program exits with status zero and the file keeps the bytes
    // it had on disk.
    s->send("a");
    ExitStatus status;
    ASSERT_TRUE(s->waitExit(status)) << s->dump();
    EXPECT_TRUE(status.isSuccess()) << status.describe();
    // The program has left the alternate screen before exiting, giving the user's terminal back.
    EXPECT_FALSE(s->altScreen()) << s->dump();
    EXPECT_EQ(readFileBytes(s->workDir() / "keep.txt"), "on disk\n");
}

TEST(DialogsE2E, ExitQuestionSavesThenQuits) {
    auto s = openEditor("save.txt", "on disk\n");
    ASSERT_TRUE(waitForMessage(*s, "(2 lines)")) << s->dump();
    s->send("new ");
    ASSERT_TRUE(waitForStatus(*s, "Col 5 ")) << s->dump();

    s->send(alt('f'));  // File > Exit asks like ^K Q
    ASSERT_TRUE(s->waitForText("Exit Quillory")) << s->dump();
    // "x" picks Exit in the File menu, which leads to the same question as ^K Q.
    s->send("x");
    ASSERT_TRUE(s->waitFor([&] { return exitQuestionShown(*s); })) << s->dump();
    // "s" saves and then quits, so the typed "new " reaches the file.
    s->send("s");
    ExitStatus status;
    ASSERT_TRUE(s->waitExit(status)) << s->dump();
    EXPECT_TRUE(status.isSuccess()) << status.describe();
    EXPECT_EQ(readFileBytes(s->workDir() / "save.txt"), "new on disk\n");  // its own line ends
}

// A request to end the program from outside does not throw unsaved text away: it shows the exit
// question; only a further request, with the question on the screen, ends the program.
TEST(DialogsE2E, TerminationWithUnsavedTextShowsExitQuestionFirst) {
    auto s = openEditor("term.WSu", "line\n");
    ASSERT_TRUE(waitForMessage(*s, "(2 lines)")) << s->dump();
    s->send("typed ");
    ASSERT_TRUE(waitForStatus(*s, "Col 7 ")) << s->dump();

    // With unsaved text, SIGTERM brings up the exit question instead of ending the program.
    s->signal(SIGTERM);
    ASSERT_TRUE(s->waitFor([&] { return exitQuestionShown(*s); })) << s->dump();
    // Keeps the session pumping for a while to show that the program is still running and did not
    // exit after drawing the question.
    s->pump(300ms);
    EXPECT_TRUE(s->running());
    s->send("\x1b");
    ASSERT_TRUE(waitForMessage(*s, "Exit cancelled")) << s->dump();
    EXPECT_EQ(textRow(*s, 0), "typed line") << s->dump();

    // SIGINT is handled the same way as SIGTERM.
    s->signal(SIGINT);
    ASSERT_TRUE(s->waitFor([&] { return exitQuestionShown(*s); })) << s->dump();
    // A second request while the question is on the screen ends the program, and its status is
    // still zero.
    s->signal(SIGTERM);
    ExitStatus status;
    ASSERT_TRUE(s->waitExit(status)) << s->dump();
    EXPECT_TRUE(status.isSuccess()) << status.describe();
}

TEST(MenusE2E, PreviewShowsPaperPagesWithHeaderAndScrolls) {
    std::string text = ".he The Header\n";
    // The header line, 80 paragraph lines and the empty line after the last newline make the 82
    // lines the load message reports.
    for (int n = 1; n <= 80; ++n) text += "Paragraph line " + std::to_string(n) + "\n";
    auto s = openEditor("pages.WSu", text);
    ASSERT_TRUE(waitForMessage(*s, "(82 lines)")) << s->dump();

    s->send(alt('v'));
    ASSERT_TRUE(s->waitForText("Block Highlighting")) << s->dump();
    s->send("p");
    ASSERT_TRUE(s->waitForTextInRow(1, " PREVIEW  -  pages.WSu    line 1/")) << s->dump();
    // Cell (5, 1) lies in the preview's title row and is checked for its header background; cell
    // (40, 10) lies on the page.
    const Cell header = s->cell(5, 1);
    EXPECT_EQ(header.bg, (Rgb{0xff, 0xd1, 0x66})) << s->dump();
    const Cell paper = s->cell(40, 10);
    EXPECT_FALSE(paper.defaultBg);
    EXPECT_EQ(paper.bg, (Rgb{0xf4, 0xf4, 0xf4})) << s->dump();
    EXPECT_TRUE(s->screenContains("The Header")) << s->dump();

    s->send(keys::kDown);
    ASSERT_TRUE(s->waitForTextInRow(1, "    line 2/")) << s->dump();
    s->send(keys::kPgDn);
    ASSERT_TRUE(s->waitForTextInRow(1, "    line 22/")) << s->dump();
    s->send("x");
    ASSERT_TRUE(waitForMessage(*s, "Left preview")) << s->dump();
    EXPECT_FALSE(modifiedMark(*s)) << s->dump();
}

TEST(MenusE2E, PrintToPdfWritesBesideTheDocumentAndSaysSo) {
    auto s = openEditor("letter.txt", "Dear reader,\n\nA short letter.\n");
    ASSERT_TRUE(waitForMessage(*s, "(4 lines)")) << s->dump();
    s->send(alt('f'));
    ASSERT_TRUE(s->waitForText("Print to PDF")) << s->dump();
    s->send("d");
    // The PDF goes beside the document, under the document's name with the extension swapped.
    const std::string pdf = (s->workDir() / "letter.pdf").string();
    // The message is matched only on the first 40 characters of the path, so the rest of the path
    // need not show.
    ASSERT_TRUE(waitForMessage(*s, "Wrote and opened " + pdf.substr(0, 40))) << s->dump();
    // Every PDF file begins with the bytes "%PDF-".
    EXPECT_EQ(readFileBytes(pdf).substr(0, 5), "%PDF-");
}

TEST(MenusE2E, SpellCheckWalksTheDocumentAndReplacesAWord) {
    // The five-word dictionary holds neither "teh" nor "mta", so the check stops on both, in
    // order.
    auto s = editorWithDataSetting("dictionary", "words.txt", "the\ncat\nsat\non\nmat\n",
                                   "spell.WSu", "teh cat sat on the mta\n");
    ASSERT_TRUE(waitForMessage(*s, "(2 lines)")) << s->dump();

    s->send(alt('u'));
    ASSERT_TRUE(s->waitForText("Spell Check")) << s->dump();
    s->send("s");
    ASSERT_TRUE(waitForMessage(*s, "Misspelled 'teh'  1)the")) << s->dump();
    // Picking suggestion 1 replaces "teh" with "the", and the walk goes on to the next unknown
    // word.
    s->send("1");
    ASSERT_TRUE(waitForMessage(*s, "Misspelled 'mta'")) << s->dump();
    EXPECT_EQ(textRow(*s, 0), "the cat sat on the mta") << s->dump();
    // "i" goes past "mta" and leaves it as written, as the check of the row below shows.
    s->send("i");
    ASSERT_TRUE(waitForMessage(*s, "Spell check complete")) << s->dump();
    EXPECT_EQ(textRow(*s, 0), "the cat sat on the mta") << s->dump();
    EXPECT_TRUE(modifiedMark(*s)) << s->dump();
}

TEST(MenusE2E, ThesaurusOffersSynonymsAndADigitReplacesTheWord) {
    auto s = editorWithDataSetting(
        "thesaurus", "th.dat", "UTF-8\nhappy|1\n(adj)|glad|joyful|content\nday|1\n(noun)|date\n",
        "thes.WSu", "a happy day\n");
    ASSERT_TRUE(waitForMessage(*s, "(2 lines)")) << s->dump();

    // Three Rights move from Col 1 to Col 4, the second letter of "happy", so the lookup takes the
    // word around the cursor, not one that starts at it.
    s->send(std::string(keys::kRight) + std::string(keys::kRight) + std::string(keys::kRight));
    ASSERT_TRUE(waitForStatus(*s, "Col 4 ")) << s->dump();
    s->send(alt('u'));
    ASSERT_TRUE(s->waitForText("Thesaurus")) << s->dump();
    s->send("t");
    ASSERT_TRUE(waitForMessage(*s, "Thesaurus: 'happy'")) << s->dump();
    ASSERT_TRUE(s->waitForText("1. (adj) glad, joyful, content")) << s->dump();
    EXPECT_TRUE(s->screenContains("   joyful")) << s->dump();
    // "2" picks the second synonym of the list, "joyful", and it replaces the whole word.
    s->send("2");
    ASSERT_TRUE(waitForMessage(*s, "Replaced with 'joyful'")) << s->dump();
    EXPECT_EQ(textRow(*s, 0), "a joyful day") << s->dump();
}

TEST(MenusE2E, CalculatorComputesAndInsertsTheResult) {
    auto s = openEditor("calc.WSu", "Total: \n");
    ASSERT_TRUE(waitForMessage(*s, "(2 lines)")) << s->dump();
    // End puts the cursor after "Total: ", whose seven characters make it Col 8.
    s->send(std::string(keys::kEnd));
    ASSERT_TRUE(waitForStatus(*s, "Col 8 ")) << s->dump();

    s->send(alt('u'));
    ASSERT_TRUE(s->waitForText("Calculator")) << s->dump();
    s->send("c");
    ASSERT_TRUE(s->waitForText("╭ Calculator ")) << s->dump();
    s->send("2+3*4\r");
    // 2+3*4 gives 14 only when multiplication binds before addition; 20 would mean strict
    // left-to-right order.
    ASSERT_TRUE(s->waitForText(" = 14 ")) << s->dump();
    // "I" inserts the result at the cursor and closes the calculator.
    s->send("I");
    ASSERT_TRUE(s->waitFor([&] { return textRow(*s, 0) == "Total: 14"; })) << s->dump();
    EXPECT_FALSE(s->screenContains("╭ Calculator ")) << s->dump();
}

// Settings changed on the configuration screen and saved with S reach ~/.quillory, and the
// next start reads them: the right margin shows on the ruler.
TEST(MenusE2E, ConfigurationScreenSavesSettingsTheNextStartReads) {
    // With -c the program opens on its configuration screen.
    auto s = startWith({"-c", "conf.WSu"});
    ASSERT_TRUE(s->waitForText("Configuration")) << s->dump();
    s->send("d");
    ASSERT_TRUE(s->waitForText("Right margin: ")) << s->dump();
    s->send("50\r");
    ASSERT_TRUE(s->waitFor([&] { return !s->screenContains("Right margin: "); })) << s->dump();
    s->send("s");
    ASSERT_TRUE(waitForMessage(*s, "Configuration saved to ")) << s->dump();
    const std::string saved = readFileBytes(s->homeDir() / ".quillory");
    EXPECT_NE(saved.find("rightmargin = 50\n"), std::string::npos) << saved;
    EXPECT_EQ(s->cell(kTextX + 50, kRulerY).text, "R") << s->dump();

    // The second start gets the first session's home folder, so it reads the ~/.quillory just
    // saved.
    auto next = startWith({"next.WSu"}, {{"HOME", s->homeDir().string()}});
    ASSERT_TRUE(waitForStatus(*next, "next.WSu")) << next->dump();
    EXPECT_EQ(next->cell(kTextX + 50, kRulerY).text, "R") << next->dump();
    EXPECT_EQ(next->cell(kTextX + 65, kRulerY).text, "!") << next->dump();
}

// Help > Help on a desktop opens help.html with the desktop's opener: from the program's own
// folder in the build tree, from share/quillory under the prefix of an installed program.
TEST(MenusE2E, HelpOpensTheHelpDocumentWhereTheProgramKeepsIt) {
    auto s = std::make_unique<TerminalSession>(80, 24);
    // The stub opener writes its first argument, the path it was asked to open, to this file.
    const auto record = s->workDir() / "opened";
    // Written whole and then renamed, so the test never reads a file the opener has only begun.
    const std::string fake = "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record.string() +
                             ".part\" && mv \"" + record.string() + ".part\" \"" + record.string() +
                             "\"\n";
    std::filesystem::create_directories(s->workDir() / "bin");
    // Both names get the stub, so whichever opener the program calls on this platform is the stub.
    for (const char* name : {"xdg-open", "open"}) {
        const auto tool = s->writeFile(std::string("bin/") + name, fake);
        // The stub must be executable to be found and run through PATH.
        chmod(tool.c_str(), 0755);
    }
    s->writeFile("help.WSu", "x\n");
    s->start(quilloryArgv({"help.WSu"}),
             {{"PATH", (s->workDir() / "bin").string() + ":" + getenv("PATH")}, {"DISPLAY", ":0"}});
    ASSERT_TRUE(waitForMessage(*s, "(2 lines)")) << s->dump();

    s->send(alt('h'));
    ASSERT_TRUE(s->waitForText("Change Help Level")) << s->dump();
    s->send("h");
    ASSERT_TRUE(waitForMessage(*s, "Opened Help in your browser")) << s->dump();
    // The opener runs in its own process and may finish after the message appears, so the test
    // waits up to 5 seconds for the renamed file.
    ASSERT_TRUE(s->waitFor([&] { return std::filesystem::exists(record); }, 5s));
    // printf '%s' adds no newline, so the file holds exactly the path that was opened.
    const std::filesystem::path opened = readFileBytes(record);
    const std::filesystem::path bin = std::filesystem::path(programUnderTest()).parent_path();
    const std::filesystem::path beside = bin / "help.html";
    // A help.html beside the binary wins; without one, the path expected is
    // share/quillory/help.html under the binary folder's parent.
    EXPECT_EQ(opened, std::filesystem::exists(beside)
                          ? beside
                          : (bin.parent_path() / "share/quillory/help.html"));
    EXPECT_TRUE(std::filesystem::exists(opened)) << opened;
    EXPECT_NE(readFileBytes(opened).find("Quillory Help"), std::string::npos);
}

}  // namespace
}  // namespace e2e
