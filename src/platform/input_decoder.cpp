// Input decoding: one byte at a time through a small state machine whose stage and collected
// bytes are carried between reads, so a sequence split anywhere is reassembled and no byte is
// looked at twice. Key names come from tables of what xterm, VTE, kitty, alacritty, tmux,
// screen, rxvt and the Linux console send.
//
// Choices worth knowing:
// - 0x0a is "ctrl+j" (a prefix key of its own), 0x00 is "ctrl+space", 0x1c-0x1f are "ctrl+\",
//   "ctrl+]", "ctrl+^" and "ctrl+_".
// - Alt with a character names the character as typed: ESC u is "alt+u", ESC U is "alt+U".
//   Modifiers are spelled in the order ctrl, alt, shift ("ctrl+alt+shift+up"); with ctrl a
//   letter is named in lower case and shift spelled out ("ctrl+shift+c").
// - ESC [, ESC O, ESC ], ESC P and ESC _ with nothing after them (time-out, or a byte that
//   cannot continue them) are Alt with that character, as a lone ESC is "esc".
// - An empty paste is an event of its own (the editor gives it a meaning); a paste that ends by
//   time-out or end of input rather than by its marker is dropped when empty.
#include "platform/input_decoder.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>

#include "platform/text.h"

// ---- Modifiers and key names -------------------------------------------------------------------

// Modifier bits as terminals encode them in the parameter (value minus one).
constexpr unsigned kShift = 1, kAlt = 2, kCtrl = 4, kSuper = 8, kHyper = 16, kMeta = 32;
// Caps lock and num lock states (64, 128) say nothing about which key was meant.
constexpr unsigned kKeyMods = kShift | kAlt | kCtrl | kSuper | kHyper | kMeta;

namespace {
struct ModifierName {
    unsigned bit;
    const char* prefix;
};

struct ControlKey {
    unsigned mods;
    const char* base;
};

// A final byte that names a key, with the modifiers the form itself implies.
struct FinalKey {
    char final;
    unsigned mods;
    const char* base;
};

// A number that names a key (CSI n ~, a code point of CSI u).
struct NumberedKey {
    int number;
    const char* base;
};
}  // namespace

static const ModifierName kModifierNames[] = {{kCtrl, "ctrl+"},   {kAlt, "alt+"},
                                              {kShift, "shift+"}, {kSuper, "super+"},
                                              {kHyper, "hyper+"}, {kMeta, "meta+"}};

// What each C0 byte means typed on its own.
static const ControlKey kControlKeys[32] = {
    {kCtrl, "space"}, {kCtrl, "a"}, {kCtrl, "b"}, {kCtrl, "c"}, {kCtrl, "d"},  {kCtrl, "e"},
    {kCtrl, "f"},     {kCtrl, "g"}, {kCtrl, "h"}, {0, "tab"},   {kCtrl, "j"},  {kCtrl, "k"},
    {kCtrl, "l"},     {0, "enter"}, {kCtrl, "n"}, {kCtrl, "o"}, {kCtrl, "p"},  {kCtrl, "q"},
    {kCtrl, "r"},     {kCtrl, "s"}, {kCtrl, "t"}, {kCtrl, "u"}, {kCtrl, "v"},  {kCtrl, "w"},
    {kCtrl, "x"},     {kCtrl, "y"}, {kCtrl, "z"}, {0, "esc"},   {kCtrl, "\\"}, {kCtrl, "]"},
    {kCtrl, "^"},     {kCtrl, "_"},
};

static const FinalKey kCsiFinalKeys[] = {
    {'A', 0, "up"},  {'B', 0, "down"}, {'C', 0, "right"}, {'D', 0, "left"}, {'H', 0, "home"},
    {'F', 0, "end"}, {'P', 0, "f1"},   {'Q', 0, "f2"},    {'S', 0, "f4"},   {'Z', kShift, "tab"},
};
// rxvt's shifted arrows, which carry no parameters.
static const FinalKey kRxvtShiftArrows[] = {
    {'a', kShift, "up"}, {'b', kShift, "down"}, {'c', kShift, "right"}, {'d', kShift, "left"}};
static const FinalKey kSs3Keys[] = {
    {'A', 0, "up"},       {'B', 0, "down"},      {'C', 0, "right"},    {'D', 0, "left"},
    {'H', 0, "home"},     {'F', 0, "end"},       {'P', 0, "f1"},       {'Q', 0, "f2"},
    {'R', 0, "f3"},       {'S', 0, "f4"},        {'M', 0, "enter"},    {'a', kCtrl, "up"},
    {'b', kCtrl, "down"}, {'c', kCtrl, "right"}, {'d', kCtrl, "left"}, {'j', 0, "*"},
    {'k', 0, "+"},        {'l', 0, ","},         {'m', 0, "-"},        {'n', 0, "."},
    {'o', 0, "/"},        {'p', 0, "0"},         {'q', 0, "1"},        {'r', 0, "2"},
    {'s', 0, "3"},        {'t', 0, "4"},         {'u', 0, "5"},        {'v', 0, "6"},
    {'w', 0, "7"},        {'x', 0, "8"},         {'y', 0, "9"},        {'X', 0, "="},
};
static const FinalKey kLinuxFnKeys[] = {
    {'A', 0, "f1"}, {'B', 0, "f2"}, {'C', 0, "f3"}, {'D', 0, "f4"}, {'E', 0, "f5"}};

static const NumberedKey kTildeKeys[] = {
    {1, "home"}, {2, "insert"}, {3, "delete"}, {4, "end"},  {5, "pgup"}, {6, "pgdown"}, {7, "home"},
    {8, "end"},  {11, "f1"},    {12, "f2"},    {13, "f3"},  {14, "f4"},  {15, "f5"},    {17, "f6"},
    {18, "f7"},  {19, "f8"},    {20, "f9"},    {21, "f10"}, {23, "f11"}, {24, "f12"},
};
// Code points of CSI u that are no plain character: the C0 keys and kitty's keypad, which sits
// in the private use area beside function keys we have no name for.
static const NumberedKey kCodepointKeys[] = {
    {8, "backspace"}, {9, "tab"},        {13, "enter"},     {27, "esc"},       {127, "backspace"},
    {57399, "0"},     {57400, "1"},      {57401, "2"},      {57402, "3"},      {57403, "4"},
    {57404, "5"},     {57405, "6"},      {57406, "7"},      {57407, "8"},      {57408, "9"},
    {57409, "."},     {57410, "/"},      {57411, "*"},      {57412, "-"},      {57413, "+"},
    {57414, "enter"}, {57415, "="},      {57416, ","},      {57417, "left"},   {57418, "right"},
    {57419, "up"},    {57420, "down"},   {57421, "pgup"},   {57422, "pgdown"}, {57423, "home"},
    {57424, "end"},   {57425, "insert"}, {57426, "delete"},
};

static const char* const kButtonNames[4] = {"left", "middle", "right", ""};
static const char* const kWheelNames[4] = {"up", "down", "left", "right"};

static const FinalKey* findFinalKey(std::span<const FinalKey> table, unsigned char final) {
    for (const FinalKey& k : table)
        if (static_cast<unsigned char>(k.final) == final) return &k;
    return nullptr;
}

static const NumberedKey* findNumberedKey(std::span<const NumberedKey> table, int number) {
    for (const NumberedKey& k : table)
        if (k.number == number) return &k;
    return nullptr;
}

// ---- Emitting events ---------------------------------------------------------------------------

static std::string modifierPrefix(unsigned mods) {
    std::string prefix;
    for (const ModifierName& m : kModifierNames)
        if (mods & m.bit) prefix += m.prefix;
    return prefix;
}

static void pushKey(std::vector<Event>& out, std::string name) {
    Event e;
    e.kind = Event::Kind::Key;
    e.text = std::move(name);
    out.push_back(std::move(e));
}

static void pushNamedKey(std::vector<Event>& out, unsigned mods, std::string_view base) {
    pushKey(out, modifierPrefix(mods & kKeyMods) + std::string(base));
}

static bool isCasedLetter(std::string_view ch) {
    return utf8Upper(ch) != utf8Lower(ch);
}

// A key whose base is the character `ch`. Shift is folded into the character when we know what
// it gives (`shifted`, or the upper case of a letter); Alt alone is a prefix to that character.
// Any other modifier names the key in lower case with every modifier spelled out, so ctrl+shift+c
// arrives the same whether the terminal reported "c" or "C".
static void pushCharKey(std::vector<Event>& out, unsigned mods, std::string_view ch,
                        std::string_view shifted = {}) {
    mods &= kKeyMods;
    if (ch == " ") {
        pushNamedKey(out, mods, "space");
        return;
    }
    unsigned rest = mods;
    std::string shown(ch);
    if (mods & kShift) {
        if (!shifted.empty()) {
            shown = shifted;
            rest &= ~kShift;
        } else if (isCasedLetter(ch)) {
            shown = utf8Upper(ch);
            rest &= ~kShift;
        }
    }
    if ((rest & ~kAlt) == 0) {
        pushKey(out, modifierPrefix(rest) + shown);
        return;
    }
    pushKey(out, modifierPrefix(mods) + utf8Lower(ch));
}

// Table entries whose base is one character (the keypad) are text; the others are names.
static void pushTableKey(std::vector<Event>& out, unsigned mods, const char* base) {
    if (std::strlen(base) == 1)
        pushCharKey(out, mods, base);
    else
        pushNamedKey(out, mods, base);
}

static void pushControlKey(std::vector<Event>& out, unsigned char byte, unsigned extraMods) {
    ControlKey k = byte == 0x7f ? ControlKey{0, "backspace"} : kControlKeys[byte];
    pushNamedKey(out, k.mods | extraMods, k.base);
}

// Mouse reports share one button code: low two bits the button (3: none or released), +32
// motion, +64 wheel, +128 the extra buttons 8-11; shift, alt and ctrl (+4, +8, +16) are ignored.
static void pushMouse(std::vector<Event>& out, int code, bool released, int x, int y) {
    if (code < 0 || (code & 128)) return;
    Event e;
    e.x = std::max(x, 0);
    e.y = std::max(y, 0);
    int button = code & 3;
    if (code & 64) {
        if (released || (code & 32)) return;
        e.kind = Event::Kind::Wheel;
        e.button = kWheelNames[button];
    } else if (code & 32) {
        e.kind = Event::Kind::Motion;
        e.button = kButtonNames[button];
    } else if (released || button == 3) {
        // The older encodings report every release as button 3, not saying which.
        e.kind = Event::Kind::Release;
        e.button = kButtonNames[button];
    } else {
        e.kind = Event::Kind::Click;
        e.button = kButtonNames[button];
    }
    out.push_back(std::move(e));
}

// ---- CSI parameters ----------------------------------------------------------------------------

constexpr int kMaxParams = 8;
constexpr int kMaxSubParams = 4;

namespace {
struct CsiArgs {
    char prefix = 0;                       // '<', '=', '>' or '?' before the parameters, else 0
    int count = 0;                         // parameters given (none for a bare sequence)
    int value[kMaxParams][kMaxSubParams];  // -1 where left out
};
}  // namespace

// Splits "p;p:s;..." as it stood between the introducer and the final byte. False when the body
// is not parameters (an intermediate byte or a private marker in the middle).
static bool parseCsiArgs(std::string_view body, CsiArgs& args) {
    for (auto& param : args.value) std::fill(std::begin(param), std::end(param), -1);
    if (!body.empty() && body[0] >= '<' && body[0] <= '?') {
        args.prefix = body[0];
        body.remove_prefix(1);
    }
    if (body.empty()) return true;
    int param = 0, sub = 0;
    args.count = 1;
    for (char c : body) {
        if (c == ';') {
            ++param;
            sub = 0;
            args.count = std::min(param + 1, kMaxParams);
        } else if (c == ':') {
            ++sub;
        } else if (c >= '0' && c <= '9') {
            if (param >= kMaxParams || sub >= kMaxSubParams) continue;
            int& v = args.value[param][sub];
            if (v < 0) v = 0;
            if (v < 100000000) v = v * 10 + (c - '0');
        } else {
            return false;
        }
    }
    return true;
}

// The modifiers in parameter `index`; false when its event type says the key went up (kitty's
// release reports), which is no key press at all.
static bool modifierParam(const CsiArgs& args, int index, unsigned& mods) {
    int value = args.value[index][0];
    if (value > 1) mods |= static_cast<unsigned>(value - 1) & kKeyMods;
    return args.value[index][1] != 3;
}

static bool isTextCodepoint(int cp) {
    return cp >= 0x20 && !(cp >= 0x7f && cp < 0xa0) && !(cp >= 0xd800 && cp <= 0xdfff) &&
           cp <= 0x10ffff;
}

// A key given as a code point (kitty's CSI u, xterm's modifyOtherKeys). Private-use code points
// are kitty's function keys beyond F12, media and modifier keys: none has a name here.
static void pushCodepointKey(std::vector<Event>& out, int code, int shiftedCode, unsigned mods) {
    if (const NumberedKey* k = findNumberedKey(kCodepointKeys, code)) {
        pushTableKey(out, mods, k->base);
        return;
    }
    if (!isTextCodepoint(code) || (code >= 0xe000 && code <= 0xf8ff)) return;
    std::string shifted = isTextCodepoint(shiftedCode) ? encodeUtf8(shiftedCode) : std::string();
    pushCharKey(out, mods, encodeUtf8(code), shifted);
}

static void dispatchKittyKey(const CsiArgs& args, std::vector<Event>& out) {
    unsigned mods = 0;
    if (args.count >= 2 && !modifierParam(args, 1, mods)) return;
    // The text the key produced, when the terminal reports it, is what to type.
    if ((mods & kKeyMods & ~kShift) == 0 && args.value[2][0] >= 0) {
        for (int cp : args.value[2])
            if (isTextCodepoint(cp)) pushCharKey(out, 0, encodeUtf8(cp));
        return;
    }
    pushCodepointKey(out, args.value[0][0], args.value[0][1], mods);
}

static void dispatchTildeKey(DecoderState& state, const CsiArgs& args, unsigned char final,
                             std::vector<Event>& out) {
    int number = args.value[0][0];
    unsigned mods = 0;
    if (final == '~') {
        if (number == 200) {
            state.inPaste = true;
            state.pasteText.clear();
            return;
        }
        if (number == 27 && args.count >= 3) {  // xterm modifyOtherKeys: 27 ; mods ; code
            if (modifierParam(args, 1, mods)) pushCodepointKey(out, args.value[2][0], -1, mods);
            return;
        }
        if (args.count >= 2 && !modifierParam(args, 1, mods)) return;
    } else if (args.count != 1) {
        return;
    }
    // rxvt puts its modifiers in the final byte.
    if (final == '$') mods |= kShift;
    if (final == '^') mods |= kCtrl;
    if (final == '@') mods |= kCtrl | kShift;
    if (const NumberedKey* k = findNumberedKey(kTildeKeys, number))
        pushNamedKey(out, mods, k->base);
}

static void dispatchCsi(DecoderState& state, std::string_view body, unsigned char final,
                        std::vector<Event>& out) {
    CsiArgs args;
    if (!parseCsiArgs(body, args)) return;
    if (args.prefix == '<') {
        if ((final == 'M' || final == 'm') && args.count >= 3)
            pushMouse(out, args.value[0][0], final == 'm', args.value[1][0] - 1,
                      args.value[2][0] - 1);
        return;
    }
    // Other private markers are replies to queries: device attributes, mode reports, keyboard
    // protocol flags.
    if (args.prefix) return;
    switch (final) {
        case '~':
        case '$':
        case '^':
        case '@':
            dispatchTildeKey(state, args, final, out);
            return;
        case 'u':
            if (args.count >= 1) dispatchKittyKey(args, out);
            return;
        case 'M':  // urxvt mouse: code + 32 ; x ; y, all in decimal
            if (args.count >= 3 && args.value[0][0] >= 32)
                pushMouse(out, args.value[0][0] - 32, false, args.value[1][0] - 1,
                          args.value[2][0] - 1);
            return;
        case 'R':  // with parameters a cursor position report, not F3
            if (args.count == 0) pushNamedKey(out, 0, "f3");
            return;
    }
    if (args.count == 0) {
        if (const FinalKey* k = findFinalKey(kRxvtShiftArrows, final)) {
            pushNamedKey(out, k->mods, k->base);
            return;
        }
    }
    const FinalKey* k = findFinalKey(kCsiFinalKeys, final);
    if (!k) return;
    unsigned mods = k->mods;
    // CSI 1;5A as xterm sends it, and the older CSI 5A.
    if (args.count >= 1 && !modifierParam(args, args.count >= 2 ? 1 : 0, mods)) return;
    pushNamedKey(out, mods, k->base);
}

static void dispatchSs3(std::string_view body, unsigned char final, std::vector<Event>& out) {
    const FinalKey* k = findFinalKey(kSs3Keys, final);
    CsiArgs args;
    if (!k || !parseCsiArgs(body, args) || args.prefix) return;
    unsigned mods = k->mods;
    // Old xterm puts a bare modifier here (ESC O 5 P).
    if (args.count >= 1 && !modifierParam(args, args.count - 1, mods)) return;
    pushTableKey(out, mods, k->base);
}

// ---- The byte machine --------------------------------------------------------------------------

// A CSI or SS3 this long is nothing we know; it is skipped rather than stored, and string
// contents beyond it are not kept.
constexpr size_t kMaxSequenceBytes = 256;
constexpr std::string_view kPasteEnd = "\x1b[201~";

static bool isParamByte(unsigned char b) {
    return b >= 0x30 && b <= 0x3f;
}
static bool isIntermediateByte(unsigned char b) {
    return b >= 0x20 && b <= 0x2f;
}
static bool isFinalByte(unsigned char b) {
    return b >= 0x40 && b <= 0x7e;
}
static bool isControlByte(unsigned char b) {
    return b < 0x20 || b == 0x7f;
}

// Bytes a character starting with `lead` has, or 0 when no character starts with it.
static size_t utf8Length(unsigned char lead) {
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 0;
}

// Whether `b` may stand at `index` of a character led by `lead`; the second byte's range rules
// out overlong forms, surrogates and code points past U+10FFFF.
static bool isUtf8Continuation(unsigned char lead, size_t index, unsigned char b) {
    unsigned char lo = 0x80, hi = 0xbf;
    if (index == 1) {
        if (lead == 0xe0) lo = 0xa0;
        if (lead == 0xed) hi = 0x9f;
        if (lead == 0xf0) lo = 0x90;
        if (lead == 0xf4) hi = 0x8f;
    }
    return b >= lo && b <= hi;
}

static void resetStage(DecoderState& state) {
    state.stage = DecodeStage::Ground;
    state.pending.clear();
}

static void enterStage(DecoderState& state, DecodeStage stage, unsigned char b) {
    state.stage = stage;
    state.pending.push_back(static_cast<char>(b));
}

// Ends an unfinished sequence. An introducer with nothing after it was Alt with that character.
static void abandonSequence(DecoderState& state, std::vector<Event>& out) {
    switch (state.stage) {
        case DecodeStage::Esc:
            pushNamedKey(out, 0, "esc");
            break;
        case DecodeStage::Csi:
        case DecodeStage::Ss3:
        case DecodeStage::Str:
        case DecodeStage::StrEsc:
            if (state.pending.size() == 2) pushCharKey(out, kAlt, state.pending.substr(1, 1));
            break;
        default:
            break;
    }
    resetStage(state);
}

// Each step takes one byte in its stage. It returns false when the byte cut the sequence short
// without belonging to it: the sequence is gone and the byte is fed again from the new stage,
// so a broken sequence never eats what follows it.
using StageStep = bool (*)(DecoderState&, unsigned char, std::vector<Event>&);

static bool stepGround(DecoderState& state, unsigned char b, std::vector<Event>& out) {
    if (b == 0x1b) {
        enterStage(state, DecodeStage::Esc, b);
    } else if (isControlByte(b)) {
        pushControlKey(out, b, 0);
    } else if (b == ' ') {
        pushNamedKey(out, 0, "space");
    } else if (b < 0x80) {
        pushKey(out, std::string(1, static_cast<char>(b)));
    } else if (utf8Length(b)) {
        enterStage(state, DecodeStage::Utf8, b);
    }
    // else: a stray continuation byte or one UTF-8 never uses, dropped
    return true;
}

static bool stepEsc(DecoderState& state, unsigned char b, std::vector<Event>& out) {
    switch (b) {
        case 0x1b:  // the first ESC was the key; the second may start a sequence
            pushNamedKey(out, 0, "esc");
            return true;
        case '[':
            enterStage(state, DecodeStage::Csi, b);
            return true;
        case 'O':
            enterStage(state, DecodeStage::Ss3, b);
            return true;
        case ']':
        case 'P':
        case '_':
            enterStage(state, DecodeStage::Str, b);
            return true;
    }
    if (utf8Length(b)) {
        enterStage(state, DecodeStage::Utf8, b);
        return true;
    }
    resetStage(state);
    if (isControlByte(b))
        pushControlKey(out, b, kAlt);
    else if (b < 0x80)
        pushCharKey(out, kAlt, std::string(1, static_cast<char>(b)));
    else
        pushNamedKey(out, 0, "esc");  // the byte after it is no character: dropped
    return true;
}

static bool stepUtf8(DecoderState& state, unsigned char b, std::vector<Event>& out) {
    size_t start = state.pending[0] == '\x1b' ? 1 : 0;  // after ESC: Alt held
    auto lead = static_cast<unsigned char>(state.pending[start]);
    size_t index = state.pending.size() - start;
    if (!isUtf8Continuation(lead, index, b)) {
        resetStage(state);
        return false;
    }
    state.pending.push_back(static_cast<char>(b));
    if (index + 1 < utf8Length(lead)) return true;
    std::string ch = state.pending.substr(start);
    resetStage(state);
    bool isC1Control = lead == 0xc2 && static_cast<unsigned char>(ch[1]) < 0xa0;
    if (!isC1Control) pushCharKey(out, start ? kAlt : 0, ch);
    return true;
}

// rxvt ends its shifted keys with '$' (CSI 2$), which elsewhere is an intermediate byte.
static bool isRxvtShiftedKey(std::string_view body) {
    return !body.empty() &&
           std::all_of(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; });
}

static bool stepCsi(DecoderState& state, unsigned char b, std::vector<Event>& out) {
    std::string_view body = std::string_view(state.pending).substr(2);
    if (isParamByte(b) || isIntermediateByte(b)) {
        if (b == '$' && isRxvtShiftedKey(body)) {
            dispatchCsi(state, body, b, out);
            resetStage(state);
        } else if (state.pending.size() >= kMaxSequenceBytes) {
            state.stage = DecodeStage::CsiSkip;
        } else {
            state.pending.push_back(static_cast<char>(b));
        }
        return true;
    }
    if (isFinalByte(b)) {
        if (body.empty() && b == '[') {
            enterStage(state, DecodeStage::LinuxFn, b);
        } else if (body.empty() && b == 'M') {
            enterStage(state, DecodeStage::X10Mouse, b);
        } else {
            dispatchCsi(state, body, b, out);
            resetStage(state);
        }
        return true;
    }
    abandonSequence(state, out);
    return false;
}

static bool stepCsiSkip(DecoderState& state, unsigned char b, std::vector<Event>&) {
    if (isParamByte(b) || isIntermediateByte(b)) return true;
    resetStage(state);
    return isFinalByte(b);
}

static bool stepLinuxFn(DecoderState& state, unsigned char b, std::vector<Event>& out) {
    resetStage(state);
    if (!isFinalByte(b)) return false;
    if (const FinalKey* k = findFinalKey(kLinuxFnKeys, b)) pushNamedKey(out, k->mods, k->base);
    return true;
}

// X10 mouse: button code, column and row as raw bytes, each plus 32, the position from 1.
static bool stepX10Mouse(DecoderState& state, unsigned char b, std::vector<Event>& out) {
    if (b < 0x20) {
        resetStage(state);
        return false;
    }
    state.pending.push_back(static_cast<char>(b));
    if (state.pending.size() < 6) return true;
    auto raw = [&](size_t i) { return static_cast<unsigned char>(state.pending[i]) - 32; };
    pushMouse(out, raw(3), false, raw(4) - 1, raw(5) - 1);
    resetStage(state);
    return true;
}

static bool stepSs3(DecoderState& state, unsigned char b, std::vector<Event>& out) {
    if (isParamByte(b)) {
        if (state.pending.size() >= kMaxSequenceBytes)
            state.stage = DecodeStage::CsiSkip;
        else
            state.pending.push_back(static_cast<char>(b));
        return true;
    }
    if (isFinalByte(b)) {
        dispatchSs3(std::string_view(state.pending).substr(2), b, out);
        resetStage(state);
        return true;
    }
    abandonSequence(state, out);
    return false;
}

// OSC, DCS and APC strings end with BEL or ESC \. Replies carry no control bytes, so one
// ends the string early, as in a CSI.
static bool stepStr(DecoderState& state, unsigned char b, std::vector<Event>& out) {
    if (b == 0x07) {
        resetStage(state);
        return true;
    }
    if (b == 0x1b) {
        state.stage = DecodeStage::StrEsc;
        return true;
    }
    if (isControlByte(b)) {
        abandonSequence(state, out);
        return false;
    }
    if (state.pending.size() < kMaxSequenceBytes) state.pending.push_back(static_cast<char>(b));
    return true;
}

static bool stepStrEsc(DecoderState& state, unsigned char b, std::vector<Event>& out) {
    if (b == '\\') {
        resetStage(state);
        return true;
    }
    abandonSequence(state, out);
    enterStage(state, DecodeStage::Esc, 0x1b);
    return false;
}

// Indexed by DecodeStage.
static const StageStep kStageSteps[] = {
    stepGround,  stepUtf8,     stepEsc, stepCsi, stepCsiSkip,
    stepLinuxFn, stepX10Mouse, stepSs3, stepStr, stepStrEsc,
};
static_assert(std::size(kStageSteps) == static_cast<size_t>(DecodeStage::StrEsc) + 1);

// ---- Bracketed paste ---------------------------------------------------------------------------

static void appendPaste(DecoderState& state, std::string_view bytes) {
    size_t room = kMaxPasteBytes - std::min(state.pasteText.size(), kMaxPasteBytes);
    state.pasteText.append(bytes.substr(0, std::min(room, bytes.size())));
}

static void finishPaste(DecoderState& state, std::vector<Event>& out, bool keepEmpty) {
    state.inPaste = false;
    state.pending.clear();
    if (state.pasteText.empty() && !keepEmpty) return;
    Event e;
    e.kind = Event::Kind::Paste;
    e.text = std::move(state.pasteText);
    state.pasteText.clear();
    out.push_back(std::move(e));
}

// Takes paste bytes from `i` on; returns where the paste ended, or the end of `bytes`. Text runs
// are copied whole; only an ESC is looked at byte by byte, as the possible start of the end
// marker, whose matched part waits in `pending`.
static size_t consumePaste(DecoderState& state, std::string_view bytes, size_t i,
                           std::vector<Event>& out) {
    while (i < bytes.size()) {
        if (state.pending.empty()) {
            const void* esc = std::memchr(bytes.data() + i, 0x1b, bytes.size() - i);
            size_t end = esc ? static_cast<size_t>(static_cast<const char*>(esc) - bytes.data())
                             : bytes.size();
            appendPaste(state, bytes.substr(i, end - i));
            if (!esc) return end;
            state.pending.push_back('\x1b');
            i = end + 1;
        } else if (bytes[i] == kPasteEnd[state.pending.size()]) {
            state.pending.push_back(bytes[i++]);
            if (state.pending.size() == kPasteEnd.size()) {
                finishPaste(state, out, true);
                return i;
            }
        } else {
            // Not the end marker after all: what matched so far is text, and the byte that broke
            // the match is looked at afresh (it may be the ESC of the real marker).
            appendPaste(state, state.pending);
            state.pending.clear();
        }
    }
    return i;
}

// ---- Entry points ------------------------------------------------------------------------------

void decodeInput(DecoderState& state, std::string_view bytes, std::vector<Event>& out) {
    size_t i = 0;
    while (i < bytes.size()) {
        if (state.inPaste) {
            i = consumePaste(state, bytes, i, out);
            continue;
        }
        auto b = static_cast<unsigned char>(bytes[i++]);
        while (!kStageSteps[static_cast<size_t>(state.stage)](state, b, out)) {
        }
    }
}

bool decoderHasPending(const DecoderState& state) {
    return state.inPaste || state.stage != DecodeStage::Ground;
}

// A multi-byte character typed without Alt: its lead byte is never a key on its own.
static bool inPlainCharacter(const DecoderState& state) {
    return state.stage == DecodeStage::Utf8 &&
           (state.pending.empty() || state.pending[0] != '\x1b');
}

int decoderTimeoutMs(const DecoderState& state) {
    if (state.inPaste) return kPasteTimeoutMs;
    return state.stage != DecodeStage::Ground && !inPlainCharacter(state) ? kEscapeTimeoutMs : -1;
}

// A paste whose end marker never came: what arrived is the paste, and the bytes that follow are
// keys again.
static void endOpenPaste(DecoderState& state, std::vector<Event>& out) {
    appendPaste(state, state.pending);
    finishPaste(state, out, false);
    resetStage(state);
}

void decodeTimeout(DecoderState& state, std::vector<Event>& out) {
    if (state.inPaste) {
        endOpenPaste(state, out);
        return;
    }
    if (inPlainCharacter(state)) return;
    abandonSequence(state, out);
}

void decodeEnd(DecoderState& state, std::vector<Event>& out) {
    if (state.inPaste) {
        endOpenPaste(state, out);
        return;
    }
    abandonSequence(state, out);
}
