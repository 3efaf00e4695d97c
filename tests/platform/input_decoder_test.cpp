// The input decoder against the bytes real terminals send: one table of sequences decoded whole,
// byte by byte and split at every point; time-outs; pastes; and seeded random streams.
#include "platform/input_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <set>

#include "platform/text.h"

// A separate literal, so ESC "a" joins by adjacent-literal concatenation after escape processing;
// written as "\x1ba" inside one literal, the hex escape would swallow the a.
#define ESC "\x1b"

using namespace std::string_literals;

// Lets gtest print an Event as kind(text[, button][, x,y]). The names are indexed by the kind's
// integer value, so their order must follow Event::Kind. The coordinates are left out when both
// are zero.
static void PrintTo(const Event& e, std::ostream* os) {
    static const char* const kinds[] = {"Key",   "Click",  "Motion", "Wheel", "Release",
                                        "Paste", "Resize", "Wake",   "Quit",  "HangUp"};
    *os << kinds[static_cast<int>(e.kind)] << "(" << testing::PrintToString(e.text);
    if (!e.button.empty()) *os << ", " << e.button;
    if (e.x || e.y) *os << ", " << e.x << "," << e.y;
    *os << ")";
}

// Only the text is set, so an expected key equals a decoded event only if all its other fields
// keep Event's defaults.
static Event key(std::string name) {
    Event e;
    e.text = std::move(name);
    return e;
}

// Coordinates here are zero-based: the SGR rows pass one less than the numbers in the sequence, so
// ";10;5" gives 9,4.
static Event mouse(Event::Kind kind, std::string button, int x, int y) {
    Event e;
    e.kind = kind;
    e.button = std::move(button);
    e.x = x;
    e.y = y;
    return e;
}

static Event paste(std::string text) {
    Event e;
    e.kind = Event::Kind::Paste;
    e.text = std::move(text);
    return e;
}

using K = Event::Kind;

// The raw bytes and the events they must give, in order; an empty list means the bytes are
// swallowed.
struct DecodeCase {
    std::string bytes;
    std::vector<Event> events;
};

// Every entry is complete: nothing waits after it, so entries can also be strung together.
static const std::vector<DecodeCase>& decodeCases() {
    // Built once on first use and shared by the table test and the random-concatenation test.
    // Because no entry leaves bytes waiting, any entry can follow any other and still decode to
    // its own events.
    static const std::vector<DecodeCase> cases = {
        // Text, one key per character.
        {"a", {key("a")}},
        {"Z+", {key("Z"), key("+")}},
        {" ", {key("space")}},
        {"\xc3\xa9", {key("é")}},
        {"\xe2\x82\xac", {key("€")}},
        {"\xf0\x9f\x98\x80", {key("😀")}},
        // Invalid UTF-8 is dropped without taking the next byte along.
        {"\xffx", {key("x")}},
        {"\x80x", {key("x")}},
        {"\xc3(", {key("(")}},
        {"\xe2\x82z", {key("z")}},
        {"\xc0\xafy", {key("y")}},
        {"\xed\xa0\x80w", {key("w")}},
        {"\xf4\x90\x80\x80v", {key("v")}},
        {"\xc2\x9bt", {key("t")}},
        {"\xe2\x82" ESC "[A", {key("up")}},
        // C0 controls.
        {"\x01", {key("ctrl+a")}},
        {"\x08", {key("ctrl+h")}},
        {"\x09", {key("tab")}},
        {"\x0a", {key("ctrl+j")}},
        {"\x0d", {key("enter")}},
        {"\x1a", {key("ctrl+z")}},
        {"\x7f", {key("backspace")}},
        {"\0"s, {key("ctrl+space")}},
        {"\x1c\x1f", {key("ctrl+\\"), key("ctrl+_")}},
        // Alt as an ESC prefix.
        {ESC "u", {key("alt+u")}},
        {ESC "U", {key("alt+U")}},
        {ESC " ", {key("alt+space")}},
        {ESC "\x0b", {key("ctrl+alt+k")}},
        {ESC "\r", {key("alt+enter")}},
        {ESC "\x7f", {key("alt+backspace")}},
        {ESC "\xc3\xa9", {key("alt+é")}},
        {ESC ESC "[A", {key("esc"), key("up")}},
        {ESC ESC "x", {key("esc"), key("alt+x")}},
        {ESC "\xffx", {key("esc"), key("x")}},
        // Cursor and editing keys in their xterm, VTE, rxvt, screen and Linux console forms.
        {ESC "[A" ESC "[B" ESC "[C" ESC "[D", {key("up"), key("down"), key("right"), key("left")}},
        {ESC "OA" ESC "OB" ESC "OC" ESC "OD", {key("up"), key("down"), key("right"), key("left")}},
        {ESC "[H" ESC "OH" ESC "[1~" ESC "[7~",
         {key("home"), key("home"), key("home"), key("home")}},
        {ESC "[F" ESC "OF" ESC "[4~" ESC "[8~", {key("end"), key("end"), key("end"), key("end")}},
        {ESC "[2~" ESC "[3~" ESC "[5~" ESC "[6~",
         {key("insert"), key("delete"), key("pgup"), key("pgdown")}},
        {ESC "[Z", {key("shift+tab")}},
        // Function keys.
        {ESC "OP" ESC "OQ" ESC "OR" ESC "OS", {key("f1"), key("f2"), key("f3"), key("f4")}},
        {ESC "[11~" ESC "[12~" ESC "[13~" ESC "[14~", {key("f1"), key("f2"), key("f3"), key("f4")}},
        {ESC "[[A" ESC "[[B" ESC "[[C" ESC "[[D" ESC "[[E",
         {key("f1"), key("f2"), key("f3"), key("f4"), key("f5")}},
        {ESC "[15~" ESC "[17~" ESC "[18~" ESC "[19~", {key("f5"), key("f6"), key("f7"), key("f8")}},
        {ESC "[20~" ESC "[21~" ESC "[23~" ESC "[24~",
         {key("f9"), key("f10"), key("f11"), key("f12")}},
        {ESC "[16~" ESC "[99~" ESC "[25~", {}},
        // Modifier parameters.
        {ESC "[1;2A", {key("shift+up")}},
        {ESC "[1;3B", {key("alt+down")}},
        {ESC "[1;4C", {key("alt+shift+right")}},
        {ESC "[1;5D", {key("ctrl+left")}},
        {ESC "[1;6H", {key("ctrl+shift+home")}},
        {ESC "[1;7F", {key("ctrl+alt+end")}},
        {ESC "[1;8A", {key("ctrl+alt+shift+up")}},
        {ESC "[1;69A", {key("ctrl+up")}},
        {ESC "[5A", {key("ctrl+up")}},
        {ESC "[3;5~", {key("ctrl+delete")}},
        {ESC "[5;2~", {key("shift+pgup")}},
        {ESC "[1;5P", {key("ctrl+f1")}},
        {ESC "[15;2~", {key("shift+f5")}},
        {ESC "O5P", {key("ctrl+f1")}},
        {ESC "[1;5:1A", {key("ctrl+up")}},
        {ESC "[1;5:3A", {}},
        // rxvt puts modifiers in the final byte.
        {ESC "[a" ESC "[d", {key("shift+up"), key("shift+left")}},
        {ESC "Oa" ESC "Oc", {key("ctrl+up"), key("ctrl+right")}},
        {ESC "[2$", {key("shift+insert")}},
        {ESC "[7^", {key("ctrl+home")}},
        {ESC "[3@", {key("ctrl+shift+delete")}},
        {ESC "[23$", {key("shift+f11")}},
        // Keypad in application mode.
        {ESC "Op" ESC "Ok" ESC "OM", {key("0"), key("+"), key("enter")}},
        // kitty keyboard protocol.
        {ESC "[99;6u", {key("ctrl+shift+c")}},
        {ESC "[120;6u", {key("ctrl+shift+x")}},
        {ESC "[118;6u", {key("ctrl+shift+v")}},
        {ESC "[67;6u", {key("ctrl+shift+c")}},
        {ESC "[99;5u", {key("ctrl+c")}},
        {ESC "[107;7u", {key("ctrl+alt+k")}},
        {ESC "[13u" ESC "[9u" ESC "[27u" ESC "[127u",
         {key("enter"), key("tab"), key("esc"), key("backspace")}},
        {ESC "[13;2u", {key("shift+enter")}},
        {ESC "[9;2u", {key("shift+tab")}},
        {ESC "[127;5u", {key("ctrl+backspace")}},
        {ESC "[32;5u", {key("ctrl+space")}},
        {ESC "[32u", {key("space")}},
        {ESC "[97u", {key("a")}},
        {ESC "[97;2u", {key("A")}},
        {ESC "[97:65;2u", {key("A")}},
        {ESC "[49:33;2u", {key("!")}},
        {ESC "[49;2u", {key("shift+1")}},
        {ESC "[97;2;65u", {key("A")}},
        {ESC "[117;3u", {key("alt+u")}},
        {ESC "[117;4u", {key("alt+U")}},
        {ESC "[233u", {key("é")}},
        {ESC "[233;2u", {key("É")}},
        {ESC "[57399u" ESC "[57414u", {key("0"), key("enter")}},
        {ESC "[57417;5u", {key("ctrl+left")}},
        {ESC "[57376u", {}},
        {ESC "[99;6:3u", {}},
        {ESC "[99;5:2u", {key("ctrl+c")}},
        // xterm modifyOtherKeys.
        {ESC "[27;5;107~", {key("ctrl+k")}},
        {ESC "[27;6;67~", {key("ctrl+shift+c")}},
        {ESC "[27;2;13~", {key("shift+enter")}},
        {ESC "[27;3;97~", {key("alt+a")}},
        // SGR mouse, positions from 1 in the sequence.
        {ESC "[<0;10;5M", {mouse(K::Click, "left", 9, 4)}},
        {ESC "[<0;10;5m", {mouse(K::Release, "left", 9, 4)}},
        {ESC "[<1;3;3M", {mouse(K::Click, "middle", 2, 2)}},
        {ESC "[<2;1;1M", {mouse(K::Click, "right", 0, 0)}},
        {ESC "[<16;2;2M", {mouse(K::Click, "left", 1, 1)}},
        {ESC "[<3;2;2m", {mouse(K::Release, "", 1, 1)}},
        {ESC "[<32;4;6M", {mouse(K::Motion, "left", 3, 5)}},
        {ESC "[<34;4;6M", {mouse(K::Motion, "right", 3, 5)}},
        {ESC "[<35;4;6M", {mouse(K::Motion, "", 3, 5)}},
        {ESC "[<64;2;3M" ESC "[<65;2;3M" ESC "[<66;2;3M" ESC "[<67;2;3M",
         {mouse(K::Wheel, "up", 1, 2), mouse(K::Wheel, "down", 1, 2), mouse(K::Wheel, "left", 1, 2),
          mouse(K::Wheel, "right", 1, 2)}},
        {ESC "[<0;300;200M", {mouse(K::Click, "left", 299, 199)}},
        {ESC "[<0;0;0M", {mouse(K::Click, "left", 0, 0)}},
        {ESC "[<0;10M" ESC "[<128;1;1M", {}},
        // X10 and urxvt mouse.
        {ESC "[M !!", {mouse(K::Click, "left", 0, 0)}},
        {ESC "[M#+\"", {mouse(K::Release, "", 10, 1)}},
        {ESC "[M`+\"", {mouse(K::Wheel, "up", 10, 1)}},
        {ESC "[M \xe0!", {mouse(K::Click, "left", 191, 0)}},
        {ESC "[32;10;5M", {mouse(K::Click, "left", 9, 4)}},
        {ESC "[35;10;5M", {mouse(K::Release, "", 9, 4)}},
        // Bracketed paste: one event, ESC inside is text, line ends as they came.
        {ESC "[200~hello" ESC "[201~", {paste("hello")}},
        {ESC "[200~a" ESC "[Bb" ESC ESC "[201" ESC "[201~x",
         {paste("a" ESC "[Bb" ESC ESC "[201"), key("x")}},
        {ESC "[200~l1\r\nl2\rl3\n" ESC "[201~", {paste("l1\r\nl2\rl3\n")}},
        {ESC "[200~\x01\xc3\xa9\t\xff" ESC "[201~", {paste("\x01\xc3\xa9\t\xff")}},
        {ESC "[A" ESC "[200~z" ESC "[201~" ESC "[B", {key("up"), paste("z"), key("down")}},
        // An empty paste is an event: the editor makes it the Insert key.
        {ESC "[200~" ESC "[201~q", {paste(""), key("q")}},
        {ESC "[201~", {}},
        // Reports and strings are swallowed whole.
        {ESC "[I" ESC "[O", {}},
        {ESC "[12;40R" ESC "[1;2R", {}},
        {ESC "[?62;22c" ESC "[>1;4000;15c", {}},
        {ESC "[?2026;2$y" ESC "[?1u", {}},
        {ESC "]11;rgb:0000/0000/0000\x07q", {key("q")}},
        {ESC "]52;c;YWJj" ESC "\\r", {key("r")}},
        {ESC "P1$r0m" ESC "\\s", {key("s")}},
        {ESC "_Gi=1;OK" ESC "\\", {}},
        // Unknown sequences vanish and leave what follows alone.
        {ESC "[?25hx", {key("x")}},
        {ESC "[38;5;1my", {key("y")}},
        {ESC "[" + std::string(300, '1') + "Ak", {key("k")}},
        // A sequence cut short by a byte that cannot continue it: the byte counts as typed.
        {ESC "[1;\x01xyz", {key("ctrl+a"), key("x"), key("y"), key("z")}},
        {ESC "[12" ESC "[A", {key("up")}},
        {ESC "[1;5\xc3\xa9", {key("é")}},
        {ESC "[\r", {key("alt+["), key("enter")}},
        {ESC "[" ESC "[A", {key("alt+["), key("up")}},
        {ESC "O\r", {key("alt+O"), key("enter")}},
        {ESC "]\r", {key("alt+]"), key("enter")}},
        {ESC "]0;title\r", {key("enter")}},
        {ESC "]" ESC "x", {key("alt+]"), key("alt+x")}},
        {ESC "]0;t" ESC "x", {key("alt+x")}},
        {ESC "[M \r", {key("enter")}},
        {ESC "[[\x01", {key("ctrl+a")}},
    };
    return cases;
}

// All chunks go through one state in order and append to one vector, so a sequence cut between
// chunks must be finished by what the state carries across calls.
static std::vector<Event> decodeChunks(const std::vector<std::string>& chunks, DecoderState& st) {
    std::vector<Event> out;
    for (const std::string& chunk : chunks) decodeInput(st, chunk, out);
    return out;
}

// Uses a fresh state and also checks that nothing is left waiting afterwards, which every table
// entry must satisfy.
static std::vector<Event> decodeChunks(const std::vector<std::string>& chunks) {
    DecoderState st;
    std::vector<Event> out = decodeChunks(chunks, st);
    EXPECT_FALSE(decoderHasPending(st));
    return out;
}

// Each entry is decoded three ways against the same events: as one chunk, one byte per chunk, and
// every split into two chunks. A 5-byte entry gives 1 + 1 + 4 decodes.
TEST(InputDecoder, DecodesEachSequenceWholeByteByByteAndSplitAnywhere) {
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(decodeChunks({c.bytes}), c.events);
        std::vector<std::string> bytes;
        for (char b : c.bytes) bytes.emplace_back(1, b);
        EXPECT_EQ(decodeChunks(bytes), c.events) << "byte by byte";
        // at runs from 1 to size - 1, so neither half of a split is empty.
        for (size_t at = 1; at < c.bytes.size(); ++at)
            EXPECT_EQ(decodeChunks({c.bytes.substr(0, at), c.bytes.substr(at)}), c.events)
                << "split at " << at;
    }
}

// What waits for more bytes, and what the escape time-out and the end of input make of it.
TEST(InputDecoder, TimeoutAndEndResolveWhatWaits) {
    // before holds the events from the bytes alone; after holds what the resolver adds once it
    // runs.
    struct Case {
        std::string bytes;
        std::vector<Event> before, after;
    };
    // Trace: ESC alone yields nothing until resolved, then "esc", and ESC "[" resolves to "alt+[".
    // Rows with an empty after, such as the unfinished ESC "[1;5", are dropped without any event.
    const Case cases[] = {
        {ESC, {}, {key("esc")}},
        {"a" ESC, {key("a")}, {key("esc")}},
        {ESC ESC, {key("esc")}, {key("esc")}},
        {ESC "[", {}, {key("alt+[")}},
        {ESC "O", {}, {key("alt+O")}},
        {ESC "]", {}, {key("alt+]")}},
        {ESC "P", {}, {key("alt+P")}},
        {ESC "[1;5", {}, {}},
        {ESC "[<0;10;5", {}, {}},
        {ESC "[[", {}, {}},
        {ESC "[M!", {}, {}},
        {ESC "]0;title", {}, {}},
        {ESC "]0;title" ESC, {}, {}},
        {ESC "\xc3", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // Both resolvers must agree on this table: for these inputs the escape time-out and the
        // end of input give the same events.
        for (auto resolve : {decodeTimeout, decodeEnd}) {
            DecoderState st;
            std::vector<Event> out;
            decodeInput(st, c.bytes, out);
            EXPECT_EQ(out, c.before);
            EXPECT_TRUE(decoderHasPending(st));
            out.clear();
            resolve(st, out);
            EXPECT_EQ(out, c.after);
            EXPECT_FALSE(decoderHasPending(st));
            out.clear();
            // After resolving, a plain "x" must decode as a key at once, showing the state was
            // left ready for new input.
            decodeInput(st, "x", out);
            EXPECT_EQ(out, std::vector<Event>{key("x")});
        }
    }
}

// A character whose bytes arrive far apart (a slow link) is typed whole; only the end of input
// gives up on it.
TEST(InputDecoder, CharacterSplitAcrossSlowReadsSurvivesTheTimeout) {
    DecoderState st;
    std::vector<Event> out;
    decodeInput(st, "\xe2\x82", out);
    // -1 means the half character sets no deadline. A time-out in the middle therefore keeps it
    // waiting, and the next read completes it into "€" followed by "!".
    EXPECT_EQ(decoderTimeoutMs(st), -1);
    decodeTimeout(st, out);
    EXPECT_TRUE(out.empty());
    decodeInput(st, "\xac!", out);
    EXPECT_EQ(out, (std::vector<Event>{key("€"), key("!")}));

    out.clear();
    decodeInput(st, "\xe2\x82", out);
    // Only the end of input gives up on the half character, and it drops it without an event.
    decodeEnd(st, out);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(decoderHasPending(st));

    decodeInput(st, ESC, out);
    // A lone ESC, unlike a half character, asks for the escape time-out.
    EXPECT_EQ(decoderTimeoutMs(st), kEscapeTimeoutMs);
}

// A paste whose end marker never comes must not swallow the keys after it: once no bytes came
// for the paste time-out (or the input ends) it is delivered with what came, and the keys that
// follow are keys again. A lone start marker delivers nothing.
TEST(InputDecoder, OpenPasteEndsByTimeoutOrEndOfInput) {
    for (auto resolve : {decodeTimeout, decodeEnd}) {
        DecoderState st;
        std::vector<Event> out;
        // The open paste holds "one" plus an ESC "[" that could begin the end marker. The deadline
        // reported is the paste time-out, not the escape one.
        decodeInput(st, ESC "[200~one" ESC "[", out);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(decoderTimeoutMs(st), kPasteTimeoutMs);
        resolve(st, out);
        // The unfinished marker bytes are delivered as part of the paste text.
        EXPECT_EQ(out, std::vector<Event>{paste("one" ESC "[")});
        EXPECT_FALSE(decoderHasPending(st));
        out.clear();
        // The end marker arriving after delivery produces no event, as the table's lone ESC
        // "[201~" entry shows, and the bytes after it are keys again.
        decodeInput(st,
                    ESC
                    "[201~"
                    "\x0b"
                    "x",
                    out);
        EXPECT_EQ(out, (std::vector<Event>{key("ctrl+k"), key("x")}));

        out.clear();
        // A start marker with nothing after it resolves to no event and leaves nothing waiting.
        decodeInput(st, ESC "[200~", out);
        resolve(st, out);
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(decoderHasPending(st));
    }
}

TEST(InputDecoder, PasteBeyondCapKeepsTheStartAndStillEndsAtItsMarker) {
    DecoderState st;
    std::vector<Event> out;
    decodeInput(st, ESC "[200~", out);
    const std::string chunk(1 << 20, 'p');
    // The loop adds 1 MiB while sent is at most the cap, so the total sent always ends above
    // kMaxPasteBytes. The end marker is then split across two reads as "[20" and "1~".
    for (size_t sent = 0; sent <= kMaxPasteBytes; sent += chunk.size()) decodeInput(st, chunk, out);
    decodeInput(st, "tail" ESC "[20", out);
    EXPECT_TRUE(out.empty());
    decodeInput(st, "1~z", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, Event::Kind::Paste);
    EXPECT_EQ(out[0].text.size(), kMaxPasteBytes);
    // Every kept byte is 'p': the start of the paste is kept, and the overflow and "tail" are
    // dropped.
    EXPECT_EQ(out[0].text.find_first_not_of('p'), std::string::npos);
    EXPECT_EQ(out[1], key("z"));
}

// ---- Seeded random streams -----------------------------------------------------------------

static const std::set<std::string, std::less<>>& namedKeys() {
    // Names a decoded key may carry after its modifiers; otherwise it must be one printable
    // character. std::less<> lets a string_view be looked up without building a string.
    static const std::set<std::string, std::less<>> names = {
        "enter", "esc",   "tab",  "backspace", "delete", "insert", "space", "up",  "down",
        "left",  "right", "home", "end",       "pgup",   "pgdown", "f1",    "f2",  "f3",
        "f4",    "f5",    "f6",   "f7",        "f8",     "f9",     "f10",   "f11", "f12"};
    return names;
}

// A key is modifiers followed by a name the editor knows or by one printable character.
static bool isWellFormedKey(std::string_view name) {
    static const std::string_view prefixes[] = {"ctrl+",  "alt+",   "shift+",
                                                "super+", "hyper+", "meta+"};
    // Repeats passes until none strips anything, so modifiers in any order come off. For example,
    // "alt+ctrl+k" loses alt+ in the first pass and ctrl+ in the second, leaving "k".
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (std::string_view p : prefixes) {
            // The size test keeps a name that is only a prefix, such as "ctrl+", from being
            // stripped to nothing; it then fails the checks below.
            if (name.size() > p.size() && name.substr(0, p.size()) == p) {
                name.remove_prefix(p.size());
                stripped = true;
            }
        }
    }
    if (namedKeys().count(name)) return true;
    int32_t cp = decodeUtf8Char(name);
    // What remains must be above space and outside DEL and the C1 range 0x80 to 0x9f; space itself
    // is accepted only through the named set.
    return cp > 0x20 && !(cp >= 0x7f && cp < 0xa0);
}

// Checks the shape of each event without knowing which events the bytes should give, so it can
// judge random input.
static void expectWellFormed(const std::vector<Event>& events) {
    static const std::set<std::string> pointerButtons = {"left", "middle", "right", ""};
    static const std::set<std::string> wheelButtons = {"up", "down", "left", "right"};
    for (const Event& e : events) {
        switch (e.kind) {
            case K::Key:
                EXPECT_TRUE(isWellFormedKey(e.text)) << testing::PrintToString(e.text);
                break;
            case K::Paste:
                EXPECT_LE(e.text.size(), kMaxPasteBytes);
                break;
            case K::Wheel:
                EXPECT_TRUE(wheelButtons.count(e.button)) << e.button;
                break;
            case K::Click:
                // A click must name a button, then falls through to the shared button check.
                // Motion and release may have an empty button, as the table's "[<35;4;6M" and
                // "[<3;2;2m" entries show.
                EXPECT_NE(e.button, "");
                [[fallthrough]];
            case K::Motion:
            case K::Release:
                EXPECT_TRUE(pointerButtons.count(e.button)) << e.button;
                break;
            // Any kind not listed above fails the test and is printed through PrintTo.
            default:
                ADD_FAILURE() << "the decoder made a " << testing::PrintToString(e);
        }
        // Coordinates are zero-based, so a negative one means an off-by-one on a sequence that
        // gave 0, like the table's "[<0;0;0M" entry.
        EXPECT_GE(e.x, 0);
        EXPECT_GE(e.y, 0);
    }
}

// Bytes biased toward the pieces sequences are made of, so the random walk reaches deep into
// CSI, SS3, mouse, paste and string states rather than typing plain text.
static std::string randomInput(std::mt19937& rng, size_t size) {
    // Includes single lead and continuation bytes so half and broken UTF-8 characters appear
    // often, and whole start and end paste markers so pastes open and close.
    static const std::string_view pieces[] = {
        ESC,    "[",    "O",    "<",    ";",    "M",    "m",      "~",         "u",         "$",
        "?",    "]",    "P",    "\x07", "\\",   "1",    "2",      "5",         "27",        "99",
        "200~", "201~", "\r",   " ",    "a",    "[[",   ESC "[<", ESC "[200~", ESC "[201~", "\xc3",
        "\xe2", "\xf0", "\x9f", "\xa9", "\x80", "\xff", ":",      "\x01",
    };
    std::string s;
    // One step in four adds a uniformly random byte; the other three add a random piece.
    std::uniform_int_distribution<int> coin(0, 3), byte(0, 255);
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
    while (s.size() < size) {
        if (coin(rng) == 0)
            s.push_back(static_cast<char>(byte(rng)));
        else
            s += pieces[piece(rng)];
    }
    return s;
}

// Consecutive chunks of 1 to 64 bytes, the last one shortened to what remains; joined together
// they give the input back.
static std::vector<std::string> randomChunks(std::mt19937& rng, std::string_view bytes) {
    std::vector<std::string> chunks;
    std::uniform_int_distribution<size_t> len(1, 64);
    for (size_t at = 0; at < bytes.size();) {
        size_t n = std::min(len(rng), bytes.size() - at);
        chunks.emplace_back(bytes.substr(at, n));
        at += n;
    }
    return chunks;
}

TEST(InputDecoderRandom, ArbitraryBytesGiveWellFormedEventsHoweverTheyAreSplit) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // The same rng goes on to draw the chunk sizes below, so the seed fixes both the bytes and
        // every split, and the traced seed reproduces a failure.
        std::string bytes = randomInput(rng, 4096);

        DecoderState whole;
        std::vector<Event> expected;
        expected.reserve(bytes.size());
        // The reference: the whole input in one call, ended with decodeEnd so nothing is left
        // waiting.
        decodeInput(whole, bytes, expected);
        decodeEnd(whole, expected);
        EXPECT_FALSE(decoderHasPending(whole));
        expectWellFormed(expected);

        DecoderState split;
        // Random splitting alone must never change the result. ASSERT ends the test at the first
        // seed that differs.
        std::vector<Event> got = decodeChunks(randomChunks(rng, bytes), split);
        decodeEnd(split, got);
        EXPECT_FALSE(decoderHasPending(split));
        ASSERT_EQ(got, expected);

        // Time-outs between reads change what the bytes mean but never what is well formed.
        DecoderState timed;
        std::vector<Event> events;
        events.reserve(bytes.size());
        // About one read in five is followed by a time-out.
        std::bernoulli_distribution timeout(0.2);
        for (const std::string& chunk : randomChunks(rng, bytes)) {
            decodeInput(timed, chunk, events);
            // Resolves whatever waits at that moment, so the events may differ from the reference;
            // only their shape is checked.
            if (timeout(rng)) decodeTimeout(timed, events);
        }
        decodeEnd(timed, events);
        EXPECT_FALSE(decoderHasPending(timed));
        expectWellFormed(events);
    }
}

TEST(InputDecoderRandom, StringOfKnownSequencesDecodesToTheirEvents) {
    const auto& cases = decodeCases();
    // Built once and drawn from with each seed's fresh rng.
    std::uniform_int_distribution<size_t> pick(0, cases.size() - 1);
    for (unsigned seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        std::string bytes;
        std::vector<Event> expected;
        // Sixty entries strung together; since each is complete, the joined bytes must decode to
        // the joined events in any chunking. decodeChunks also checks that nothing is left
        // waiting.
        for (int n = 0; n < 60; ++n) {
            const DecodeCase& c = cases[pick(rng)];
            bytes += c.bytes;
            expected.insert(expected.end(), c.events.begin(), c.events.end());
        }
        ASSERT_EQ(decodeChunks(randomChunks(rng, bytes)), expected);
    }
}
