// Opening a document from the command line, typing into it and moving the cursor, as a real
// terminal emulator shows them.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "e2e/e2e_harness.h"
#include "e2e/editor_e2e_support.h"

namespace e2e {
namespace {

TEST(EditingE2E, OpensFileNamedOnCommandLineInEveryFormat) {
    // 0xC8 and 0xEC are H and l with the top bit set; 0x8D 0x0A is a soft return.
    const std::string wordStar =
        "\xC8"
        "ello wor\xEC"
        "d\x8D\x0AHello wor\xEC"
        "d\x0D\x0AHello wor\xEC"
        "d";
    struct Case {
        std::string name;
        std::optional<std::string> bytes;
        std::string message;
        std::vector<std::string> rows;
        std::string encoding;
    };
    const Case cases[] = {
        {"notes.WSu",
         "first\nsecond\n",
         "Opened notes.WSu  (3 lines)",
         {"first", "second"},
         "UTF-8 LF"},
        {"crlf.txt",
         "one\r\ntwo\r\nthree\r\n",
         "Opened crlf.txt  (4 lines)",
         {"one", "two", "three"},
         "UTF-8 CRLF"},
        {"old.ws",
         wordStar,
         "Opened old.ws  (WordStar format, 3 lines)",
         {"Hello world", "Hello world", "Hello world"},
         "UTF-8 CRLF"},
        {"missing.txt", std::nullopt, "New file: missing.txt", {}, "UTF-8 CRLF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = openEditor(c.name, c.bytes);
        ASSERT_TRUE(waitForMessage(*s, c.message)) << s->dump();
        EXPECT_EQ(messageText(*s), c.message) << s->dump();
        EXPECT_EQ(textRows(*s), c.rows) << s->dump();
        EXPECT_EQ(statusText(*s), " Quillory    " + c.name + "    Line 1  Col 1    INSERT    " +
                                      c.encoding + "    HARD WRAP")
            << s->dump();
        EXPECT_EQ(cursorCell(*s), (CellPos{kTextX, kFirstTextY})) << s->dump();
    }
}

TEST(EditingE2E, TypedTextAppearsBeforeCursorAndMarksDocumentModified) {
    auto s = openEditor("typing.WSu", std::nullopt);
    ASSERT_TRUE(waitForMessage(*s, "New file: typing.WSu")) << s->dump();
    ASSERT_FALSE(modifiedMark(*s)) << s->dump();

    s->send("ab");
    s->send("é€");
    ASSERT_TRUE(waitForStatus(*s, "Col 5")) << s->dump();
    EXPECT_EQ(statusText(*s),
              " Quillory   *typing.WSu    Line 1  Col 5    INSERT    UTF-8 LF    HARD WRAP")
        << s->dump();
    EXPECT_EQ(textRow(*s, 0), "abé€") << s->dump();
    EXPECT_EQ(s->cell(kTextX + 2, kFirstTextY).text, "é") << s->dump();
    EXPECT_EQ(s->cell(kTextX + 3, kFirstTextY).text, "€") << s->dump();
    EXPECT_EQ(cursorCell(*s), (CellPos{kTextX + 4, kFirstTextY})) << s->dump();
    EXPECT_EQ(s->cell(kTextX + 4, kFirstTextY).text, " ") << s->dump();
}

TEST(EditingE2E, CharacterWhoseBytesArriveApartIsTypedWhole) {
    auto s = openEditor("split.WSu", std::nullopt);
    ASSERT_TRUE(waitForMessage(*s, "New file: split.WSu")) << s->dump();
    // A slow link may deliver one character in several reads, with pauses longer than the
    // wait that tells a lone Esc from a sequence. A lead byte is never a key on its own.
    for (char byte : std::string("€")) {
        s->send(std::string(1, byte));
        s->pump(std::chrono::milliseconds(200));
    }
    s->send("!");
    ASSERT_TRUE(s->waitFor([&] { return textRow(*s, 0).find('!') != std::string::npos; }))
        << s->dump();
    EXPECT_EQ(textRow(*s, 0), "€!") << s->dump();
    EXPECT_TRUE(waitForStatus(*s, "Line 1  Col 3 ")) << s->dump();
}

TEST(EditingE2E, CursorKeysMoveByCharacterLinePageAndLineEnds) {
    std::string document = "alpha beta\né€ x";
    for (int n = 3; n <= 40; ++n) document += "\nrow " + std::to_string(n);
    auto s = openEditor("moves.WSu", document);
    ASSERT_TRUE(waitForMessage(*s, "(40 lines)")) << s->dump();

    // Each step starts where the one before it left the cursor. The column is counted in
    // characters; the cursor keeps its byte offset across lines.
    struct Step {
        std::string keys;
        int line, col;
        std::string lineText, under;
    };
    const Step steps[] = {
        {std::string(keys::kEnd), 1, 11, "alpha beta", " "},
        {std::string(keys::kDown), 2, 5, "é€ x", " "},  // byte 10 cut to the line's 7 bytes
        {ctrl('s'), 2, 4, "é€ x", "x"},
        {ctrl('s') + ctrl('s'), 2, 2, "é€ x", "€"},
        {ctrl('e'), 1, 3, "alpha beta", "p"},
        {ctrl('d'), 1, 4, "alpha beta", "h"},
        {ctrl('x'), 2, 2, "é€ x", "€"},  // byte 3 lies inside the €: back to its start
        {std::string(keys::kHome), 2, 1, "é€ x", "é"},
        {std::string(keys::kLeft), 1, 11, "alpha beta", " "},
        {std::string(keys::kRight), 2, 1, "é€ x", "é"},
        {ctrl('c'), 20, 1, "row 20", "r"},
        {std::string(keys::kPgDn), 38, 1, "row 38", "r"},
        {ctrl('c'), 40, 1, "row 40", "r"},
        {std::string(keys::kUp), 39, 1, "row 39", "r"},
        {ctrl('r'), 21, 1, "row 21", "r"},
        {std::string(keys::kPgUp), 3, 1, "row 3", "r"},
        {std::string(keys::kPgUp), 1, 1, "alpha beta", "a"},
    };
    for (const Step& step : steps) {
        std::string where =
            "Line " + std::to_string(step.line) + "  Col " + std::to_string(step.col) + " ";
        SCOPED_TRACE(where);
        s->send(step.keys);
        ASSERT_TRUE(waitForStatus(*s, where)) << s->dump();
        auto cursor = cursorCell(*s);
        ASSERT_TRUE(cursor) << s->dump();
        EXPECT_EQ(cursor->x, kTextX + step.col - 1) << s->dump();
        EXPECT_EQ(textRow(*s, cursor->y - kFirstTextY), step.lineText) << s->dump();
        EXPECT_EQ(s->cell(cursor->x, cursor->y).text, step.under) << s->dump();
    }
    EXPECT_FALSE(modifiedMark(*s)) << s->dump();
}

TEST(EditingE2E, KeysWithoutBindingNeverChangeDocument) {
    auto s = openEditor("steady.WSu", "steady text\nsecond line\n");
    ASSERT_TRUE(waitForMessage(*s, "(3 lines)")) << s->dump();
    const std::vector<std::string> rowsBefore = textRows(*s);

    const char* const unbound[] = {
        "\x1bOP",    "\x1bOQ",     "\x1bOR",   "\x1bOS",            // F1-F4
        "\x1b[15~",  "\x1b[17~",   "\x1b[18~", "\x1b[19~",          // F5-F8
        "\x1b[20~",  "\x1b[21~",   "\x1b[23~", "\x1b[24~",          // F9-F12
        "\x1b[1;5P", "\x1b[15;2~", "\x1b[Z",                        // ctrl+F1, shift+F5, shift+tab
        "\x15",      "\x1c",       "\x1d",     "\x1e",     "\x1f",  // ctrl+u and ctrl+\ ] ^ _
        "\x1bz",     "\x1b[97;6u", "\x1b[99~",                      // alt+z, ctrl+shift+a, unknown
    };
    for (const char* bytes : unbound) s->send(bytes);
    // Keys are handled in order, so once the arrow has moved the cursor every key before it
    // has been handled too.
    s->send(keys::kRight);
    ASSERT_TRUE(waitForStatus(*s, "Col 2")) << s->dump();
    EXPECT_EQ(statusText(*s),
              " Quillory    steady.WSu    Line 1  Col 2    INSERT    UTF-8 LF    HARD WRAP")
        << s->dump();
    EXPECT_EQ(textRows(*s), rowsBefore) << s->dump();
    // The keys leave no message of their own: the opening message gives way to the key hint.
    EXPECT_EQ(messageText(*s).rfind("^J Help", 0), 0u) << s->dump();
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A paragraph written as one line of 3000 characters, as most editors and mail write it:
// typing in its middle keeps the cursor on screen and changes nothing but what was typed.
TEST(EditingE2E, OneLineParagraphIsEditedWhereItStands) {
    std::string paragraph;
    for (int w = 1; w <= 500; ++w) {
        char word[8];
        std::snprintf(word, sizeof word, "w%04d", w);
        paragraph += std::string(w > 1 ? " " : "") + word;
    }
    paragraph.resize(3000, '.');
    const std::string before = "A title\r\n\r\n", after = "\r\n\r\nThe end.\r\n";
    auto s = openEditor("long.txt", before + paragraph + after);
    ASSERT_TRUE(waitForMessage(*s, "long lines: soft wrap")) << s->dump();
    EXPECT_NE(statusText(*s).find("UTF-8 CRLF"), std::string::npos) << s->dump();

    s->send(ctrl('q') + "f");
    ASSERT_TRUE(waitForMessage(*s, "Find: ")) << s->dump();
    s->send("w0250");
    ASSERT_TRUE(waitForMessage(*s, "Find: w0250")) << s->dump();
    s->send(keys::kEnter);
    ASSERT_TRUE(waitForMessage(*s, "Find options")) << s->dump();
    s->send(keys::kEnter);
    ASSERT_TRUE(waitForMessage(*s, "Found")) << s->dump();
    const std::string typed = "twenty typed chars! ";
    s->send(typed);
    ASSERT_TRUE(s->waitFor([&] {
        for (const std::string& row : textRows(*s))
            if (row.find("w0249 twenty typed chars!") != std::string::npos) return true;
        return false;
    })) << s->dump();
    EXPECT_TRUE(cursorCell(*s).has_value()) << s->dump();
    EXPECT_NE(statusText(*s).find("Line 3  Col 1515 "), std::string::npos) << s->dump();

    s->send(ctrl('k') + "s");
    ASSERT_TRUE(waitForMessage(*s, "Saved")) << s->dump();
    std::string edited = paragraph;
    edited.insert(edited.find("w0250"), typed);
    EXPECT_EQ(readFileBytes(s->workDir() / "long.txt"), before + edited + after);
}

}  // namespace
}  // namespace e2e
