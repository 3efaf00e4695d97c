/*
 * Tests the startup entry point Form_Load by running it on argument lists, with its output and
 * error streams captured in memory, then checking the returned status, the captured text and the
 * globals it leaves behind. An empty status means startup went on into the editor, and a number is
 * the status the program would end with. The cases cover help and version options, the print and
 * merge modes, how -p breaks CJK and Thai rows, the file argument, and the opening menu shown when
 * no file is given.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cstdlib>
#include <set>

#include "state/globals.h"
#include "support/scratch_dir.h"
#include "support/scratch_home.h"
#include "support/working_dir.h"

namespace {

// status stays empty when Form_Load lets the editor start; out and err hold every byte written to
// each stream.
struct StartRun {
    std::optional<int> status;
    std::string out, err;
};

StartRun start(std::vector<std::string> args) {
    // Globals are reset before each run so the mode, file name or lines from an earlier case
    // cannot leak in; the program name is prepended because Form_Load skips the first argument.
    resetGlobals();
    args.insert(args.begin(), "quillory");
    char *outBuf = nullptr, *errBuf = nullptr;
    size_t outSize = 0, errSize = 0;
    // The memstream buffers and sizes are only final after fclose, so both streams are closed
    // before the strings are copied and the buffers freed.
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

// Each test gets its own scratch directory for the files it writes.
class Startup : public ::testing::Test {
   protected:
    ScratchDir dir;
};

// Every list holds a help option in some spelling, even after -p with a file or after --version,
// and help always wins, with status 0 and nothing on stderr.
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

// A missing filename gives status 2 and a file that cannot be opened gives status 1 with the
// system's reason; in the merge case the .df line names the data file, and the copies for its two
// records are parted by a form feed.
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
        // The trace names the first one or two arguments, enough to tell the cases apart.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const StartRun r = start(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// Terminal cells of `text` by utf8proc's widths, as a terminal or the PDF's grid shows it.
static i64 cellsOf(std::string_view text) {
    i64 cells = 0;
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    for (utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size()); left > 0;) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
        if (n <= 0) return -1;
        cells += utf8proc_charwidth(cp);
        p += n;
        left -= n;
    }
    return cells;
}

// A paragraph written without spaces between words, printed with -p at a margin narrower than
// it: every row fits the margin in cells, breaks only where a reader allows one (between the
// words given; never before closing punctuation), takes every word that would still have fitted,
// and the rows put back together are the paragraph.
TEST_F(Startup, PrintedCjkAndThaiRowsFitTheMarginAndBreakBetweenWords) {
    struct Case {
        const char* name;
        i64 margin;
        const char* words;  // '|' between the words: the places a row may break
    } cases[] = {
        // Any two Han characters may part; the full-width comma and stop stay with the one before.
        {"chinese", 11,
         "中|文|的|句|子|在|词|与|词|之|间|不|留|空|格，|每|两|个|汉|字|之|间|都|可|以|换|行，|"
         "但|是|标|点|符|号|不|能|在|行|首。"},
        // Thai words run together; a space parts phrases. The vowel and tone marks above and below
        // take no cell of their own.
        {"thai", 12,
         "ภาษา|ไทย|เขียน|คำ|ติด|กัน| |ไม่|มี|ช่อง|ว่าง|ระหว่าง|คำ| |แต่|เว้น|วรรค|ระหว่าง|"
         "ประโยค| |ผู้|อ่าน|รู้|ว่า|คำ|แต่ละ|คำ|จบ|ที่|ไหน"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string paragraph;
        std::set<size_t> allowed;
        // Drops each '|' and records the byte offset where it stood, so "中|文" gives 6 bytes with a
        // break allowed at 3.
        for (const char* w = c.words; *w != '\0'; ++w) {
            if (*w == '|')
                allowed.insert(paragraph.size());
            else
                paragraph += *w;
        }
        // The paragraph's end is also a break, so the search for the next word's end always finds
        // the last word.
        allowed.insert(paragraph.size());
        // More than twice the margin in cells forces at least three rows, so breaking happens more
        // than once.
        ASSERT_GT(cellsOf(paragraph), 2 * c.margin);
        const std::string file =
            dir.write("para.txt", ".rm " + std::to_string(c.margin) + "\n.op\n" + paragraph + "\n");
        const StartRun r = start({"-p", file});
        ASSERT_EQ(r.status, 0) << r.err;

        std::vector<std::string> rows;
        // Splits the output on newlines; blank rows at the end are dropped so only text rows are
        // checked.
        for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
            rows.push_back(r.out.substr(at, nl - at));
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        ASSERT_GE(rows.size(), 3u) << r.out;

        std::string joined;
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::string& row = rows[i];
            // Trailing padding is left out of the width check; an all-space row gives npos + 1 =
            // 0, an empty view.
            const std::string_view shown(row.data(), row.find_last_not_of(' ') + 1);
            EXPECT_LE(cellsOf(shown), c.margin) << "row " << i << ": " << row;
            joined += row;
            if (i + 1 == rows.size()) break;
            EXPECT_TRUE(allowed.count(joined.size()))
                << "row " << i << " ends inside a word: " << row;
            // The next word would not have fitted on this row.
            const auto nextEnd = allowed.upper_bound(joined.size());
            ASSERT_NE(nextEnd, allowed.end());
            const std::string next = paragraph.substr(joined.size(), *nextEnd - joined.size());
            EXPECT_GT(cellsOf(row) + cellsOf(next), c.margin) << "row " << i << ": " << row;
        }
        EXPECT_EQ(joined, paragraph);
    }
}

// Each case reaches the editor: the first non-option argument is the file, unknown options and a
// second file are ignored, and -D or --NONDOC in any case sets non-document mode; all ten marks
// start unset at -1.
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

// ScratchHome keeps the user's real settings file out of the run; the list starts with ".." ahead
// of the directory's files.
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

// -n clears word wrap and justification and sets the left margin to 0; -c opens the config screen,
// which returns to the editor.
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
