// The configuration file: its exact text, reading it back line by line, loading at start-up with
// skipped lines named, and saving.
#include "config/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "support/scratch_home.h"

namespace {

// Each test starts from the defaults resetGlobals() sets and a scratch home, so configPath() lies
// inside that home (the load test checks it) and no test sees another's settings or file.
class SettingsTest : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }
    ScratchHome home;
};

// The exact text serializeConfig() gives for the defaults: one comment line, then one "key =
// value" line per setting in this order, each ending in "\n"; an empty value still leaves the
// space after "=".
const char* const kDefaults =
    "# Quillory configuration (edit here or via the in-app config)\n"
    "wrapmode = hard\n"
    "justify = on\n"
    "leftmargin = 0\n"
    "rightmargin = 65\n"
    "pagelength = 66\n"
    "tabwidth = 5\n"
    "startcols = 80\n"
    "startrows = 24\n"
    "helplevel = 3\n"
    "unicode = on\n"
    "dictionary = /usr/share/dict/words\n"
    "thesaurus = /usr/share/mythes/th_en_US_v2.dat\n"
    "printcommand = \n";

// A round trip: values holding spaces, "#", "?" and "=" come back unchanged, so a value runs whole
// to the line end. Reading wrapmode back also sets gWordWrap, false here.
TEST_F(SettingsTest, SerializesEverySettingAndReadsItBack) {
    EXPECT_EQ(serializeConfig(), kDefaults);
    gWrapMode = "off";
    gWordWrap = false;
    gJustify = false;
    gLeftMargin = 4;
    gRightMargin = 72;
    gPageLength = 60;
    gTabWidth = 8;
    gStartCols = 132;
    gStartRows = 43;
    gHelpLevel = 2;
    gDefaultUnicode = false;
    gDictPath = "/home/me/en US.dic";
    gThesPath = "https://example.org/th.dat?a=b";
    gPrintCommand = "lpr -P office # colour";
    const std::string saved = serializeConfig();
    resetGlobals();
    EXPECT_TRUE(applyConfigText(saved).empty());
    EXPECT_EQ(serializeConfig(), saved);
    EXPECT_FALSE(gWordWrap);
}

TEST_F(SettingsTest, BadLinesAreSkippedAndTheRestApplies) {
    const std::vector<i64> skipped = applyConfigText(
        "  # a comment\r\n"
        "WrapMode = SOFT\r\n"
        "wrapmode = diagonal\n"
        "printcommand = lpr -P office # colour\n"
        "rightmargin = 0\n"
        "leftmargin = -4\n"
        "dictionary =\n"
        "= 5\n"
        "no equals sign\n"
        "pagelength = 12abc\n"
        "tabwidth = 7.9\n"
        "justify = maybe\n"
        "unicode = OFF\n"
        "colour = blue\n"
        "\n"
        "startcols = 100\n");
    // Skipped lines are counted from 1: 3 an unknown mode, 5 a zero right margin, 6 a negative
    // margin, 7 an empty dictionary, 8 no key, 9 no "=", 10 trailing letters, 12 an unknown switch
    // word, 14 an unknown key. The comment, the blank line, "\r\n" endings and mixed-case keys and
    // values pass without a report.
    EXPECT_EQ(skipped, (std::vector<i64>{3, 5, 6, 7, 8, 9, 10, 12, 14}));
    EXPECT_EQ(gWrapMode, "soft");
    EXPECT_FALSE(gWordWrap);
    EXPECT_EQ(gPrintCommand, "lpr -P office # colour");
    // Each skipped line leaves its setting at the default; "7.9" was accepted and read as 7.
    EXPECT_EQ(gRightMargin, 65);
    EXPECT_EQ(gLeftMargin, 0);
    EXPECT_EQ(gDictPath, "/usr/share/dict/words");
    EXPECT_EQ(gPageLength, 66);
    EXPECT_EQ(gTabWidth, 7);
    EXPECT_TRUE(gJustify);
    EXPECT_FALSE(gDefaultUnicode);
    EXPECT_EQ(gStartCols, 100);

    // An empty print command is accepted where an empty dictionary was not. Values past the range
    // are brought to 9999, "1e9" and a twenty-digit number alike, rather than skipped.
    EXPECT_TRUE(applyConfigText("printcommand =\nrightmargin = 123456\nleftmargin = 1e9\n"
                                "justify = TRUE\ntabwidth = 99999999999999999999\n")
                    .empty());
    EXPECT_EQ(gPrintCommand, "");
    EXPECT_EQ(gRightMargin, 9999);
    EXPECT_EQ(gLeftMargin, 9999);
    EXPECT_EQ(gTabWidth, 9999);
    EXPECT_TRUE(gJustify);

    // The help level is brought to one of its four values as it is read.
    for (const auto& [text, level] :
         std::vector<std::pair<std::string, i64>>{{"9223372036854775807", 3},
                                                  {"99999999999999999999", 3},
                                                  {"-2", 2},
                                                  {"6", 2},
                                                  {"-9223372036854775808", 0}}) {
        // The expected levels match the number, first held to the 64-bit range, taken modulo 4
        // with a non-negative rest: -2 gives 2, 6 gives 2, the largest value gives 3.
        EXPECT_TRUE(applyConfigText("helplevel = " + text).empty()) << text;
        EXPECT_EQ(gHelpLevel, level) << text;
    }
}

// Without a file, loading sets no message. One skipped line is named with its number and text;
// several by their numbers only. The last line counts without a final newline.
TEST_F(SettingsTest, LoadingNamesSkippedLinesAndIsSilentWithoutAFile) {
    EXPECT_EQ(configPath(), home.file(".quillory"));
    loadConfig();
    EXPECT_EQ(gMessage, "");

    home.write(".quillory", "rightmargin = 70\nwrapmode = diagonal\n");
    loadConfig();
    EXPECT_EQ(gRightMargin, 70);
    EXPECT_EQ(gMessage, configPath() + ": line 2 skipped (wrapmode = diagonal)");

    home.write(".quillory", "x\nrightmargin = 0\nleftmargin = 3");
    loadConfig();
    EXPECT_EQ(gLeftMargin, 3);
    EXPECT_EQ(gMessage, configPath() + ": lines 1, 2 skipped");
}

// Saving from the configuration screen changes only the lines of the settings it changed.
TEST_F(SettingsTest, SavingKeepsCommentsUnknownKeysAndOrder) {
    // Of the two right-margin lines the later one, 72, is the one applied.
    const std::string mine =
        "# my settings\r\n"
        "colour = blue   # for a later version\r\n"
        "RightMargin=70\r\n"
        "\r\n"
        "justify = true\r\n"
        "not a setting\r\n"
        "rightmargin = 72\r\n";
    home.write(".quillory", mine);
    loadConfig();
    EXPECT_EQ(gRightMargin, 72);
    enterConfig();
    EXPECT_EQ(gCfgSkipped, configPath() + ": lines 2, 6 skipped");
    saveConfig();  // nothing changed: the file as it was
    EXPECT_EQ(ScratchDir::read(configPath()), mine);

    // A changed setting rewrites every line of its key as "key = value" in lower case, each
    // keeping its "\r\n"; a changed setting with no line, tabwidth here, is added at the end with
    // "\n".
    enterConfig();
    gRightMargin = 60;
    gTabWidth = 8;
    saveConfig();
    EXPECT_EQ(ScratchDir::read(configPath()),
              "# my settings\r\n"
              "colour = blue   # for a later version\r\n"
              "rightmargin = 60\r\n"
              "\r\n"
              "justify = true\r\n"
              "not a setting\r\n"
              "rightmargin = 60\r\n"
              "tabwidth = 8\n");
    resetGlobals();
    applyConfigText(ScratchDir::read(configPath()));
    EXPECT_EQ(gRightMargin, 60);
    EXPECT_EQ(gTabWidth, 8);
}

// The file is written with mode 0644. A HOME that does not exist yields the system's error text;
// when the path is a directory, saving stops with "cannot read" instead of writing the settings
// alone.
TEST_F(SettingsTest, SavingWritesTheFileOrSaysWhyNot) {
    gRightMargin = 70;
    saveConfig();
    EXPECT_EQ(gMessage, "Configuration saved to " + configPath());
    const std::string text = ScratchDir::read(configPath());
    EXPECT_NE(text.find("\nrightmargin = 70\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(configPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    setenv("HOME", home.file("no/such/dir").c_str(), 1);
    saveConfig();
    EXPECT_EQ(gMessage, "Config save failed: No such file or directory");

    // A file that cannot be read is not replaced by the settings alone.
    setenv("HOME", home.file("").c_str(), 1);
    std::remove(configPath().c_str());
    ASSERT_EQ(mkdir(configPath().c_str(), 0755), 0);
    saveConfig();
    EXPECT_EQ(gMessage.rfind("Config save failed: cannot read " + configPath(), 0), 0u) << gMessage;
}

}  // namespace
