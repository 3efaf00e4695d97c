// Kept places in long lines: whatever was edited and however, the character column and the print
// controls in force must be what counting from the line's start gives. The bytes edited in
// include broken UTF-8 that joins with, or splits from, the bytes around the edit.
#include "document/column_cache.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/buffer.h"
#include "document/undo.h"
#include "document/vis_rows.h"
#include "input/keys.h"
#include "input/prompt.h"
#include "input/prompt_modes.h"
#include "screen/editor_screen.h"
#include "support/document_support.h"
#include "support/key_support.h"
#include "support/screen_support.h"

namespace {

using Lines = std::vector<std::string>;

class ColumnCache : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        dropColumnCache();
    }
};

unsigned freshToggles(std::string_view line, ByteOffset pos) {
    unsigned t = 0;
    const std::string_view head = line.substr(0, static_cast<size_t>(std::min(pos, byteLen(line))));
    for (const char c : head) {
        switch (c) {
            case 0x02:
                t ^= kToggleBold;
                break;
            case 0x04:
                t ^= kToggleDouble;
                break;
            case 0x13:
                t ^= kToggleUnderline;
                break;
            case 0x18:
                t ^= kToggleStrike;
                break;
            case 0x19:
                t ^= kToggleItalic;
                break;
            default:
                break;
        }
    }
    return t;
}

void expectFresh(i64 row, ByteOffset pos, const std::string& step) {
    const std::string_view line = docLine(row);
    ASSERT_EQ(charColumnAt(row, pos), runeIndexOf(line, pos))
        << step << " row " << row << " at " << pos;
    ASSERT_EQ(toggleParityAt(row, pos), freshToggles(line, pos))
        << step << " row " << row << " at " << pos;
}

// Words with print controls, some beyond ASCII unless `asciiOnly`.
std::string words(std::mt19937& rng, size_t bytes, bool asciiOnly = false) {
    static const char* const kPieces[] = {"word ",
                                          "\x02"
                                          "bold\x02 ",
                                          "\x19it\x19 ",
                                          "\xC3\xA9t\xC3\xA9 ",
                                          "\xE6\x97\xA5\xE6\x9C\xAC ",
                                          "\xF0\x9F\x98\x80 "};
    std::string s;
    const size_t choices = asciiOnly ? 3 : std::size(kPieces);
    while (s.size() < bytes) s += kPieces[rng() % choices];
    return s;
}

// Random edits through replaceInLine on two long lines and a short one, questions asked before
// each edit (so that places stand near it) and after it, with now and then a change made some
// other way, which the places must not survive.
TEST_F(ColumnCache, PlacesFollowEditsInLongLines) {
    std::mt19937 rng(7);
    auto pick = [&rng](i64 n) { return static_cast<i64>(rng() % static_cast<uint32_t>(n)); };
    // Bytes that complete, break or continue the characters around them.
    static const char* const kBits[] = {
        "a",    " ",        "\x02",     "\x19",     "\x13\x18", "\xC3\xA9", "\xE6\x97\xA5",
        "\xE6", "\x97\xA5", "\xF0\x9F", "\x98\x80", "\x80",     "\xC3",     ""};
    loadDocument({words(rng, 9000), "short \x02line", words(rng, 6000)});
    for (int step = 0; step < 400; ++step) {
        const i64 row = pick(2) * 2;
        const i64 len = byteLen(docLine(row));
        const ByteOffset pos = pick(len + 1);
        const std::string label = "step " + std::to_string(step);
        // The last question puts a place just after the edit, where moving it back matters.
        for (const ByteOffset q : {pick(len + 1), pos + pick(9) - 4, pos + pick(3)})
            expectFresh(row, std::clamp<i64>(q, 0, len), label + " before");
        if (pick(25) == 0) {
            gLines[static_cast<size_t>(row)].insert(static_cast<size_t>(pos), "\xC3");
        } else if (pick(40) == 0) {
            lineInsertAt(0, "above");
            lineRemoveAt(0);
        } else {
            replaceInLine(row, pos, pick(4), kBits[pick(std::size(kBits))]);
        }
        const i64 after = byteLen(docLine(row));
        for (const ByteOffset q :
             {pos, pos + 1, pos - 1, pos + pick(12) - 6, pick(after + 1), after, ByteOffset{0}})
            expectFresh(row, std::clamp<i64>(q, 0, after), label + " after");
        expectFresh(2 - row, pick(byteLen(docLine(2 - row)) + 1), label + " other line");
        expectFresh(1, pick(12), label + " short line");
        if (HasFatalFailure()) return;
    }
}

// The editor driven by keys in a long line: after every command the status line's column is
// the cursor's character column, and the screen is the one drawn with nothing kept.
TEST_F(ColumnCache, TheScreenMatchesAFreshCountAfterEveryCommand) {
    std::mt19937 rng(3);
    const std::string mixed = words(rng, 12000), ascii = words(rng, 12000, true);
    for (const auto& [mode, line] : {std::pair{"off", mixed}, std::pair{"hard", mixed},
                                     std::pair{"soft", mixed}, std::pair{"soft", ascii}}) {
        SCOPED_TRACE(mode + std::string(line == ascii ? " ascii" : ""));
        const ByteOffset mid = snapToRune(line, byteLen(line) / 2);
        resetGlobals();
        dropColumnCache();
        loadDocument({"first", line, "last"}, {}, 1, mid);
        gWrapMode = mode;
        gWordWrap = std::string(mode) == "hard";
        gSoftWrapWarned = true;
        const std::vector<std::vector<std::string>> commands = {
            {"x", "y", "z"},
            {"backspace", "backspace"},
            {"delete", "ctrl+g"},
            {"ctrl+t"},
            {"\xC3\xA9", "space", "\xE6\x97\xA5"},
            {"ctrl+p", "b", "w", "ctrl+p", "b"},
            {"tab"},
            {"left", "left", "left", "right"},
            {"ctrl+k", "b", "right", "right", "right", "ctrl+k", "k", "ctrl+k", "c"},
            {"ctrl+k", "y"},
            {"ctrl+q", "y"},
            {"ctrl+e", "ctrl+x"},
            {"ctrl+o", "w"},
        };
        const auto check = [&](const std::string& what) {
            const Screen drawn = qy_Render(100, 30);
            ASSERT_EQ(cursorCharColumn(), runeIndexOf(curLine(), gCol)) << what;
            dropColumnCache();
            const Screen fresh = qy_Render(100, 30);
            for (i64 r = 0; gWrapMode == "soft" && r < lineCount(); ++r)
                ASSERT_EQ(lineRowStarts(r), screenSegments(docLine(r), wrapWidth()))
                    << what << ": the rows of line " << r;
            ASSERT_EQ(fresh.size(), drawn.size()) << what;
            for (size_t r = 0; r < fresh.size(); ++r) {
                ASSERT_EQ(textOf(drawn[r]), textOf(fresh[r])) << what << " row " << r;
                ASSERT_TRUE(drawn[r] == fresh[r]) << what << ": the styles of row " << r;
            }
        };
        check("start");
        for (const auto& keys : commands) {
            for (const std::string& key : keys) Form_Key(key);
            check(keys.front());
            if (HasFatalFailure()) return;
        }
        for (int k = 0; k < 6; ++k) {
            Form_Key("esc");
            doUndo();
            check("undo " + std::to_string(k));
        }
        for (int k = 0; k < 3; ++k) {
            doRedo();
            check("redo " + std::to_string(k));
        }
        gFindStr = "word";
        gReplaceStr = "\x02W\x02";
        openPrompt("replopts", "Replace options: ");
        gPromptText = "n";
        handlePrompt("enter");
        check("replace");
        if (HasFatalFailure()) return;
    }
}

// A line of Chinese keeps places after its characters, but never after a byte that a byte typed
// next to it can join: a lone lead byte and the continuation typed after it become one character.
TEST_F(ColumnCache, APlaceIsNeverKeptAfterAByteTheNextOneMayJoin) {
    std::string line;
    while (line.size() < 9000) line += "\xE6\x97\xA5";
    line.insert(6000, "\xC3");
    loadDocument({line});
    EXPECT_EQ(charColumnAt(0, 9000), 3001);  // places stand among the characters
    EXPECT_EQ(charColumnAt(0, 6001), 2001);
    replaceInLine(0, 6001, 0, "\xA9");
    const CharColumn kept = charColumnAt(0, 6010);
    dropColumnCache();
    EXPECT_EQ(kept, charColumnAt(0, 6010));
}

}  // namespace
