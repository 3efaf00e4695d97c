/*
 * Checks mail merge: splitCSV and readCSV turn data text into fields and records, substVars puts
 * values into &name& places, and mergeExpand, mergePrintLines and doMailMerge repeat the document
 * once for each record of the .df data file, with fields named by .rv. Tests look at the merged
 * lines and pages, the record count in gMergeRecords, the status message and the .mrg file written
 * beside the document. They also check that the document and its settings are as loaded after a
 * merge, and that values print as text, never as dot commands or print controls.
 */
#include "print/mail_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "print/dot_commands.h"
#include "support/document_support.h"
#include "support/print_support.h"

namespace {

using Lines = std::vector<std::string>;

// The scratch directory dir used by these tests comes from PrintFixture.
class MailMerge : public PrintFixture {};

TEST(MailMergeFields, SplitCsvAndSubstituteVariables) {
    const std::pair<const char*, Lines> records[] = {
        {"a, b ,c", {"a", "b", "c"}},
        {"\"Smith, John\", \" Leeds \",x", {"Smith, John", "Leeds", "x"}},
        {"", {""}},
        {"a,,", {"a", "", ""}},
        {"say \"\"hi\"\"", {"say hi"}},
        {"\"She said \"\"yes\"\"\", x", {"She said \"yes\"", "x"}},
        {"\"\", \"a\"\"\"", {"", "a\""}},
    };
    // From the cases: spaces around a field are dropped even inside quotes, a quoted field keeps
    // its commas, a doubled quote inside quotes is one quote, quotes in an unquoted field are
    // dropped, an empty line gives one empty field and each trailing comma another.
    for (const auto& [line, fields] : records) EXPECT_EQ(splitCSV(line), fields) << line;

    // Spaces inside the ampersands are allowed, as in "& city &"; unknown names, doubled
    // ampersands and a name with no closing ampersand stay as written.
    const MergeVars vars = {{"name", "Ann"}, {"city", "Leeds"}};
    const std::pair<const char*, const char*> lines[] = {
        {"Dear &name&, of & city &.", "Dear Ann, of Leeds."},
        {"AT&T", "AT&T"},
        // Only a field name between two ampersands is a variable.
        {"&unknown& x", "&unknown& x"},
        {"a && b & c", "a && b & c"},
        {"AT&T stays | a && b", "AT&T stays | a && b"},
        {"R&D for &name&", "R&D for Ann"},
        {"&name", "&name"},
    };
    for (const auto& [line, want] : lines) EXPECT_EQ(substVars(line, vars), want) << line;
}

TEST_F(MailMerge, TwoRecordsBecomeTwoPagesInTheMergeFile) {
    // Blank lines are skipped and a lone CR ends a record as LF and CR LF do, so the data holds
    // three records: "Smith, Ann" with Leeds, Bob, and York with UK.
    const std::string data =
        dir.write("people.csv", "\r\n\"Smith, Ann\" , Leeds\r\n\r\nBob\rYork,UK\n");
    // Variables in the line before .rv come out empty in every copy, while the line after it takes
    // each record's values; the dot lines are left out and copies are separated by ".pa".
    loadDocument({"Dear &name& (&city&)", ".df " + data, ".rv name, city", "Hello &name&, AT&T"});
    EXPECT_EQ(mergeExpand(), (Lines{"Dear  ()", "Hello Smith, Ann, AT&T", ".pa", "Dear  ()",
                                    "Hello Bob, AT&T", ".pa", "Dear  ()", "Hello York, AT&T"}));
    EXPECT_EQ(gMergeRecords, 3);

    // The merge file takes the document's name with the extension .mrg, in the same directory.
    gFileName = dir.file("letter.WSu");
    doMailMerge();
    const std::string mrg = dir.file("letter.mrg");
    EXPECT_EQ(gMessage, "Merged 3 records to " + mrg);
    // Each copy is a letter of its own, numbered from page 1.
    const std::string number = std::string(32, ' ') + "1";
    EXPECT_EQ(ScratchDir::read(mrg), "Dear  ()\r\nHello Smith, Ann, AT&T\r\n\r\n" + number +
                                         "\r\n\f\r\n" + "Dear  ()\r\nHello Bob, AT&T\r\n\r\n" +
                                         number + "\r\n\f\r\n" +
                                         "Dear  ()\r\nHello York, AT&T\r\n\r\n" + number);
}

TEST_F(MailMerge, TheDocumentAndItsSettingsComeBackAfterTheMerge) {
    const std::string data = dir.write("d.csv", "Ann\nBob #2\n");
    const Lines doc = {".df " + data, ".rv who", ".he To &who&", ".rm 50", "text"};
    loadDocument(doc);
    // Two records of one page each give exactly one form feed between them.
    const Lines pages = mergePrintLines();
    ASSERT_FALSE(pages.empty());
    // Each record's pages carry that record's header.
    ASSERT_EQ(std::count(pages.begin(), pages.end(), "\f"), 1);
    EXPECT_EQ(pages[0], "To Ann");
    // A "#" in a value is text, not the page number.
    EXPECT_EQ(*(std::find(pages.begin(), pages.end(), "\f") + 1), "To Bob #2");
    // Afterwards the lines are as loaded, the header holds &who& rather than a record's value, and
    // the margin set by .rm is still 50.
    EXPECT_EQ(gLines, doc);
    EXPECT_EQ(gHeader, "To &who&");
    EXPECT_EQ(gRightMargin, 50);
}

TEST_F(MailMerge, NothingToMergeSaysSo) {
    // No .df line, a .df with no name, a missing file and a file of blank lines all give the same
    // message and zero records.
    const Lines docs[] = {{"no data file"},
                          {".df ", "x"},
                          {".df " + dir.file("missing.csv")},
                          {".df " + dir.write("blank.csv", "\n  \r\n")}};
    for (const Lines& doc : docs) {
        loadDocument(doc);
        doMailMerge();
        EXPECT_EQ(gMessage, "MailMerge needs a readable .df data file (and records)");
        EXPECT_EQ(gMergeRecords, 0);
    }
}

TEST(MailMergeFields, DataFilesAsSpreadsheetsWriteThem) {
    const std::pair<const char*, std::vector<Lines>> files[] = {
        {"\xEF\xBB\xBFname,town\r\nAnn,Leeds\r\n", {{"name", "town"}, {"Ann", "Leeds"}}},
        {"\"1 Quay St\r\nWhitby\",x\n\"a\nb\"\n", {{"1 Quay St\nWhitby", "x"}, {"a\nb"}}},
        {"\"She said \"\"yes\"\"\"\rBob\n\n  \r\n,\n", {{"She said \"yes\""}, {"Bob"}, {"", ""}}},
        {"last,\"open quote\nrest", {{"last", "open quote\nrest"}}},
        {"", {}},
    };
    // From the cases: a leading byte-order mark is dropped, a quoted field may span lines (CR LF
    // inside quotes becomes LF), a lone CR ends a record, blank lines are skipped but a lone comma
    // gives two empty fields, an unclosed quote runs to the end of the data, and empty data gives
    // no records.
    for (const auto& [data, records] : files) EXPECT_EQ(readCSV(data), records) << data;
}

// The spreadsheet letter of examples/: a byte-order mark, CR LF, doubled quotes, addresses in
// quoted fields over two lines, and values that look like dot commands.
TEST_F(MailMerge, ValuesPrintAsTextNeverAsCommands) {
    const std::filesystem::path examples = std::filesystem::path(QY_SOURCE_DIR) / "examples";
    const std::string form = ScratchDir::read(examples / "order-letter.txt");
    Lines doc;
    // Splits the form at CR LF; a last part with no CR LF runs to the end, and a trailing CR LF
    // adds no empty line.
    for (size_t start = 0; start < form.size();) {
        const size_t end = form.find("\r\n", start);
        doc.push_back(form.substr(start, end - start));
        start = end == std::string::npos ? form.size() : end + 2;
    }
    loadDocument(doc);
    // Run from elsewhere, the data file is still found beside the letter.
    gFileName = (examples / "order-letter.txt").string();
    // The values include ".pa" and ".NET Solutions Ltd", which must print as text lines.
    Lines pages = mergePrintLines();
    ASSERT_EQ(gMergeRecords, 2);
    // A ".pa" value starts no page: two records, two pages.
    ASSERT_EQ(std::count(pages.begin(), pages.end(), "\f"), 1);
    const auto second = std::find(pages.begin(), pages.end(), "\f") + 1;
    // The first nine lines of each copy; a quoted address over two lines prints as two lines.
    const Lines ann(pages.begin(), pages.begin() + 9), bob(second, second + 9);
    EXPECT_EQ(ann, (Lines{"Order note for Ann Lee", "", ".NET Solutions Ltd", "1 Quay St", "Whitby",
                          "", "Dear Ann Lee,", "", "She said \"yes\""}));
    EXPECT_EQ(bob, (Lines{"Order note for Bob Ray", "", "Ray & Co", "2 Mill Rd", "York", "",
                          "Dear Bob Ray,", "", ".pa"}));
    // A body line holding AT&T and a && b passes through unchanged.
    EXPECT_NE(std::find(pages.begin(), pages.end(), "Our lines to AT&T stay open, a && b as ever."),
              pages.end());
}

TEST_F(MailMerge, ControlBytesInValuesNeverStyleTheLetter) {
    const std::string data = dir.write("d.csv",
                                       "\"\x02"
                                       "Bold\x02 \x19it\",\"\x1b[2J\"\n");
    loadDocument({".df " + data, ".rv a, b", "&a&|&b&", ".op"});
    // Control bytes are dropped from values, so "\x1b[2J" leaves only "[2J", while the document's
    // own ".op" line is kept.
    EXPECT_EQ(mergeExpand(), (Lines{"Bold it|[2J", ".op"}));
}

TEST_F(MailMerge, RelativeDataFilesLieBesideTheDocument) {
    // A relative .df name is looked for beside the letter: with the letter in sub, d.csv is
    // sub/d.csv; with a letter name that has no directory the data is not found and nothing is
    // printed.
    std::filesystem::create_directory(dir.file("sub"));
    dir.write("sub/d.csv", "Ann\n");
    loadDocument({".df d.csv", ".rv who", ".op", "Dear &who&"});
    gFileName = dir.file("sub/letter.txt");
    EXPECT_EQ(mergePrintLines(), (Lines{"Dear Ann"}));
    gFileName = "letter.txt";
    EXPECT_EQ(mergePrintLines(), Lines{});
}

}  // namespace
