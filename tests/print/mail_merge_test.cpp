#include "print/mail_merge.h"

#include <gtest/gtest.h>

#include "print/dot_commands.h"
#include "support/document_support.h"
#include "support/print_support.h"

namespace {

using Lines = std::vector<std::string>;

class MailMerge : public PrintFixture {};

TEST(MailMergeFields, SplitCsvAndSubstituteVariables) {
    const std::pair<const char*, Lines> records[] = {
        {"a, b ,c", {"a", "b", "c"}},
        {"\"Smith, John\", \" Leeds \",x", {"Smith, John", "Leeds", "x"}},
        {"", {""}},
        {"a,,", {"a", "", ""}},
        {"say \"\"hi\"\"", {"say hi"}},
    };
    for (const auto& [line, fields] : records) EXPECT_EQ(splitCSV(line), fields) << line;

    const MergeVars vars = {{"name", "Ann"}, {"city", "Leeds"}};
    const std::pair<const char*, const char*> lines[] = {
        {"Dear &name&, of & city &.", "Dear Ann, of Leeds."},
        {"AT&T", "AT&T"},
        {"&unknown& x", " x"},
        {"a && b & c", "a  b & c"},
        {"&name", "&name"},
    };
    for (const auto& [line, want] : lines) EXPECT_EQ(substVars(line, vars), want) << line;
}

TEST_F(MailMerge, TwoRecordsBecomeTwoPagesInTheMergeFile) {
    const std::string data =
        dir.write("people.csv", "\r\n\"Smith, Ann\" , Leeds\r\n\r\nBob\rYork,UK\n");
    loadDocument({"Dear &name& (&city&)", ".df " + data, ".rv name, city", "Hello &name&, AT&T"});
    EXPECT_EQ(mergeExpand(), (Lines{"Dear  ()", "Hello Smith, Ann, AT&T", ".pa", "Dear  ()",
                                    "Hello Bob, AT&T", ".pa", "Dear  ()", "Hello York, AT&T"}));
    EXPECT_EQ(gMergeRecords, 3);

    gFileName = dir.file("letter.WSu");
    doMailMerge();
    const std::string mrg = dir.file("letter.mrg");
    EXPECT_EQ(gMessage, "Merged 3 records to " + mrg);
    const std::string number = std::string(32, ' ');
    EXPECT_EQ(ScratchDir::read(mrg), "Dear  ()\r\nHello Smith, Ann, AT&T\r\n\r\n" + number +
                                         "1\r\n\f\r\n" + "Dear  ()\r\nHello Bob, AT&T\r\n\r\n" +
                                         number + "2\r\n\f\r\n" +
                                         "Dear  ()\r\nHello York, AT&T\r\n\r\n" + number + "3");
}

TEST_F(MailMerge, TheDocumentAndItsSettingsComeBackAfterTheMerge) {
    const std::string data = dir.write("d.csv", "Ann\nBob\n");
    const Lines doc = {".df " + data, ".rv who", ".he To &who&", ".rm 50", "text"};
    loadDocument(doc);
    const Lines pages = mergePrintLines();
    ASSERT_FALSE(pages.empty());
    // Dot commands apply to the merged text once: the header has the last record's value.
    EXPECT_EQ(pages[0], "To Bob");
    EXPECT_EQ(gLines, doc);
    EXPECT_EQ(gHeader, "To &who&");
    EXPECT_EQ(gRightMargin, 50);
}

TEST_F(MailMerge, NothingToMergeSaysSo) {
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

}  // namespace
