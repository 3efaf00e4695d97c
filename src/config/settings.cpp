// Settings and the configuration file. Reading is forgiving line by line: a line that cannot be
// used is skipped and named, and every other line still takes effect.
#include "config/settings.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"

std::string configPath() {
    return homeFilePath(".quillory");
}

std::string onoff(bool b) {
    return b ? "on" : "off";
}

std::string serializeConfig() {
    std::string s = "# Quillory configuration (edit here or via the in-app config)\n";
    auto line = [&s](const char* key, const std::string& value) {
        s += key;
        s += " = ";
        s += value;
        s += '\n';
    };
    line("wrapmode", gWrapMode);
    line("justify", onoff(gJustify));
    line("leftmargin", std::to_string(gLeftMargin));
    line("rightmargin", std::to_string(gRightMargin));
    line("pagelength", std::to_string(gPageLength));
    line("tabwidth", std::to_string(gTabWidth));
    line("startcols", std::to_string(gStartCols));
    line("startrows", std::to_string(gStartRows));
    line("helplevel", std::to_string(gHelpLevel));
    line("unicode", onoff(gDefaultUnicode));
    line("dictionary", gDictPath);
    line("thesaurus", gThesPath);
    // The value is empty for an empty command: "printcommand = " with nothing after it.
    s += "printcommand = " + gPrintCommand + "\n";
    return s;
}

// --- Reading values -------------------------------------------------------------------------

static bool readBool(const std::string& value, bool& out) {
    const std::string v = utf8Lower(value);
    if (v == "on" || v == "true" || v == "1") {
        out = true;
        return true;
    }
    if (v == "off" || v == "false" || v == "0") {
        out = false;
        return true;
    }
    return false;
}

// A whole number at or above `least`; a fraction is cut toward zero and anything above the
// ceiling counts as the ceiling.
static bool readCount(const std::string& value, i64 least, i64 ceiling, i64& out) {
    if (!isDecimalNumber(value)) return false;
    const i64 n = Int(Val(value));
    if (n < least) return false;
    out = std::min(n, ceiling);
    return true;
}

static constexpr i64 kNoCeiling = INT64_MAX;

struct NumberSetting {
    const char* key;
    i64* target;
    i64 least;
    i64 ceiling;
};

static const NumberSetting kNumberSettings[] = {
    {"leftmargin", &gLeftMargin, 0, kMaxMargin},
    {"rightmargin", &gRightMargin, 1, kMaxMargin},
    {"pagelength", &gPageLength, 1, kNoCeiling},
    // Tab inserts spaces up to the next multiple of the width, one by one.
    {"tabwidth", &gTabWidth, 1, kMaxMargin},
    {"startcols", &gStartCols, 1, kNoCeiling},
    {"startrows", &gStartRows, 1, kNoCeiling},
    {"helplevel", &gHelpLevel, INT64_MIN, kNoCeiling},
};

bool applySetting(const std::string& key, const std::string& value) {
    for (const NumberSetting& ns : kNumberSettings) {
        if (key == ns.key) return readCount(value, ns.least, ns.ceiling, *ns.target);
    }
    if (key == "wrapmode") {
        const std::string mode = utf8Lower(value);
        const bool known = mode == "hard" || mode == "soft" || mode == "off";
        if (known) gWrapMode = mode;
        gWordWrap = gWrapMode == "hard";
        return known;
    }
    if (key == "justify") return readBool(value, gJustify);
    if (key == "unicode") return readBool(value, gDefaultUnicode);
    if (key == "dictionary" || key == "thesaurus") {
        if (value.empty()) return false;
        (key == "dictionary" ? gDictPath : gThesPath) = value;
        return true;
    }
    if (key == "printcommand") {
        gPrintCommand = value;
        return true;
    }
    return false;
}

std::vector<i64> applyConfigText(std::string_view text) {
    std::vector<i64> skipped;
    i64 lineNo = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimSpace(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) {
            skipped.push_back(lineNo);
            continue;
        }
        const std::string key = utf8Lower(trimSpace(line.substr(0, eq)));
        const std::string value(trimSpace(line.substr(eq + 1)));
        if (!applySetting(key, value)) skipped.push_back(lineNo);
    }
    return skipped;
}

// --- The file -------------------------------------------------------------------------------

// The n-th line (1-based) of text, trimmed, for naming a skipped line.
static std::string lineOf(std::string_view text, i64 n) {
    size_t pos = 0;
    for (i64 k = 1; k < n && pos != std::string_view::npos; ++k) {
        pos = text.find('\n', pos);
        if (pos != std::string_view::npos) ++pos;
    }
    if (pos == std::string_view::npos) return "";
    return std::string(trimSpace(text.substr(pos, text.find('\n', pos) - pos)));
}

void loadConfig() {
    const std::string path = configPath();
    std::string text;
    if (!readWholeFile(path, text)) return;
    const std::vector<i64> skipped = applyConfigText(text);
    if (skipped.empty()) return;
    if (skipped.size() == 1) {
        gMessage = path + ": line " + std::to_string(skipped[0]) + " skipped (" +
                   lineOf(text, skipped[0]) + ")";
        return;
    }
    gMessage = path + ": lines ";
    for (size_t k = 0; k < skipped.size(); ++k) {
        if (k > 0) gMessage += ", ";
        gMessage += std::to_string(skipped[k]);
    }
    gMessage += " skipped";
}

void saveConfig() {
    const std::string path = configPath();
    const SysStatus st = replaceFile(path, serializeConfig());
    if (!st)
        gMessage = "Config save failed: " + st.reason;
    else
        gMessage = "Configuration saved to " + path;
}

// --- The screen's state -----------------------------------------------------------------------

void enterConfig() {
    gCfgReturn = gMode == "config" ? "edit" : gMode;
    gCfgSnapshot = serializeConfig();
    gMode = "config";
    gMessage.clear();
}
