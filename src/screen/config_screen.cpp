// Drawing the configuration screen. Setting rows are padded but never cut, so a long path stays
// readable in full where the terminal allows.
#include "screen/config_screen.h"

#include "config/settings.h"
#include "platform/text.h"
#include "screen/fit.h"

static const Style kTitleStyle = makeStyle("#ffffff", "#3b6fe0", true);
static const Style kBodyStyle = makeStyle("#dbe6ff", "#0f2350");
static const Style kValueStyle = makeStyle("#9ece6a", "#0f2350", true);

// The leader is dotted out to this many bytes, so values line up only while letters and labels are
// one byte per character.
static constexpr size_t kLeaderBytes = 30;

StyledRow cfgRow(const std::string& letter, const std::string& label, const std::string& value,
                 i64 w) {
    std::string leader = "  " + letter + "   " + label + " ";
    // Example: letter "A" and label "Word wrap" make "  A   Word wrap ", which is 16 bytes, so 14
    // dots follow and the value starts at byte 31. A label that reaches 30 bytes still gets one
    // dot.
    leader += std::string(leader.size() < kLeaderBytes ? kLeaderBytes - leader.size() : 1, '.');
    leader += ' ';
    StyledRow row;
    row.add(leader, kBodyStyle);
    row.add(value, kValueStyle);
    // This counts bytes, not cells, so a value with multi-byte characters gets less padding. When
    // the result is negative nothing is added, and the row is left wider than w rather than cut.
    const i64 rest = w - static_cast<i64>(leader.size() + value.size());
    if (rest > 0) row.add(std::string(static_cast<size_t>(rest), ' '), kBodyStyle);
    return row;
}

// Unlike the setting rows, these rows are fitted to w by qyFit.
static StyledRow fitted(const std::string& text, i64 w, const Style& st) {
    StyledRow row;
    row.add(qyFit(text, w), st);
    return row;
}

Screen renderConfig(i64 w, i64 h) {
    const std::string settings[][3] = {
        {"A", "Word wrap", utf8Upper(gWrapMode)},
        {"B", "Justification", onoff(gJustify)},
        {"C", "Left margin", std::to_string(gLeftMargin)},
        {"D", "Right margin", std::to_string(gRightMargin)},
        {"E", "Page length", std::to_string(gPageLength)},
        {"F", "Tab width", std::to_string(gTabWidth)},
        {"G", "Help level", std::to_string(gHelpLevel)},
        {"H", "New files Unicode", onoff(gDefaultUnicode)},
        {"I", "Startup columns", std::to_string(gStartCols)},
        {"J", "Startup rows", std::to_string(gStartRows)},
        {"K", "Dictionary", gDictPath},
        {"L", "Thesaurus", gThesPath},
        {"M", "Print command", gPrintCommand},
    };
    Screen rows;
    rows.push_back(fitted(" Quillory  -  Configuration (WSCHANGE)", w, kTitleStyle));
    rows.push_back(fitted("", w, kBodyStyle));
    for (const auto& s : settings) rows.push_back(cfgRow(s[0], s[1], s[2], w));
    rows.push_back(fitted("", w, kBodyStyle));
    rows.push_back(fitted("  Press a letter to change a setting.", w, kBodyStyle));
    // A refused answer, and what the file had that could not be used, stay in view here.
    if (!gMessage.empty()) rows.push_back(fitted("  " + gMessage, w, kBodyStyle));
    if (!gCfgSkipped.empty()) rows.push_back(fitted("  " + gCfgSkipped, w, kBodyStyle));
    while (static_cast<i64>(rows.size()) < h - 1) rows.push_back(fitted("", w, kBodyStyle));
    StyledRow bottom;
    // While a prompt is open (gPromptMode not empty), its label and text replace the key hints.
    bottom.add(gPromptMode.empty()
                   ? qyFit("  S Save & exit    Esc Use without saving    Q Abandon changes", w)
                   : promptLine(gPromptLabel, gPromptText, w),
               kTitleStyle);
    rows.push_back(std::move(bottom));
    return rows;
}
