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
};

bool applySetting(const std::string& key, const std::string& value) {
    if (key == "helplevel") {
        // Any whole number is taken and brought to one of the four levels, so that no later
        // step from it can overflow.
        i64 level = 0;
        if (!readCount(value, INT64_MIN, kNoCeiling, level)) return false;
        gHelpLevel = (level % 4 + 4) % 4;
        return true;
    }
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

namespace {
// One line of the file: a comment or blank, a "key = value" pair, or something else.
struct ConfigLine {
    enum Kind { Blank, Pair, Malformed } kind = Blank;
    std::string key;  // lower case
    std::string value;
};
}  // namespace

static ConfigLine parseConfigLine(std::string_view raw) {
    const std::string_view line = trimSpace(raw);
    if (line.empty() || line[0] == '#') return {};
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) return {ConfigLine::Malformed, "", ""};
    return {ConfigLine::Pair, utf8Lower(trimSpace(line.substr(0, eq))),
            std::string(trimSpace(line.substr(eq + 1)))};
}

// Calls fn(line, text) for each line of text, without its LF.
template <typename Fn>
static void forEachConfigLine(std::string_view text, Fn fn) {
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        fn(text.substr(pos, end - pos));
        pos = end + 1;
    }
}

std::vector<i64> applyConfigText(std::string_view text) {
    std::vector<i64> skipped;
    i64 lineNo = 0;
    forEachConfigLine(text, [&](std::string_view raw) {
        ++lineNo;
        const ConfigLine line = parseConfigLine(raw);
        if (line.kind == ConfigLine::Malformed ||
            (line.kind == ConfigLine::Pair && !applySetting(line.key, line.value)))
            skipped.push_back(lineNo);
    });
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
    } else {
        gMessage = path + ": lines ";
        for (size_t k = 0; k < skipped.size(); ++k) {
            if (k > 0) gMessage += ", ";
            gMessage += std::to_string(skipped[k]);
        }
        gMessage += " skipped";
    }
    gCfgSkipped = gMessage;
}

// The settings as "key = value" pairs, in the order serializeConfig writes them.
static std::vector<std::pair<std::string, std::string>> settingPairs(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    forEachConfigLine(text, [&](std::string_view raw) {
        const ConfigLine line = parseConfigLine(raw);
        if (line.kind == ConfigLine::Pair) pairs.emplace_back(line.key, line.value);
    });
    return pairs;
}

std::string mergeConfig(std::string_view fileText, std::string_view before) {
    const auto was = settingPairs(before);
    std::vector<std::pair<std::string, std::string>> changed;
    for (const auto& [key, value] : settingPairs(serializeConfig())) {
        const auto old =
            std::find_if(was.begin(), was.end(), [&](const auto& p) { return p.first == key; });
        if (old == was.end() || old->second != value) changed.emplace_back(key, value);
    }
    std::string out;
    std::vector<bool> written(changed.size(), false);
    bool first = true;
    forEachConfigLine(fileText, [&](std::string_view raw) {
        if (!first) out += '\n';
        first = false;
        const ConfigLine line = parseConfigLine(raw);
        for (size_t k = 0; line.kind == ConfigLine::Pair && k < changed.size(); ++k) {
            if (changed[k].first != line.key) continue;
            out += changed[k].first + " = " + changed[k].second;
            if (raw.ends_with('\r')) out += '\r';
            written[k] = true;
            return;
        }
        out += raw;
    });
    for (size_t k = 0; k < changed.size(); ++k) {
        if (written[k]) continue;
        if (!out.empty() && out.back() != '\n') out += '\n';
        out += changed[k].first + " = " + changed[k].second + "\n";
    }
    return out;
}

void saveConfig() {
    const std::string path = configPath();
    std::string text;
    const SysStatus read = readWholeFile(path, text);
    if (!read && read.err != ENOENT) {
        // Writing the settings alone would drop whatever the file holds that cannot be read now.
        gMessage = "Config save failed: cannot read " + path + ": " + read.reason;
        return;
    }
    const std::string body = read ? mergeConfig(text, gCfgSnapshot) : serializeConfig();
    const SysStatus st = replaceFile(path, body);
    if (!st)
        gMessage = "Config save failed: " + st.reason;
    else
        gMessage = "Configuration saved to " + path;
}

bool applyScreenSetting(const std::string& key, const std::string& label,
                        const std::string& answer) {
    if (applySetting(key, std::string(trimSpace(answer)))) return true;
    gMessage = label + ": '" + answer + "' is not a value it takes; kept as it was";
    return false;
}

// --- The screen's state -----------------------------------------------------------------------

void enterConfig() {
    gCfgReturn = gMode == "config" ? "edit" : gMode;
    gCfgSnapshot = serializeConfig();
    gMode = "config";
    gMessage.clear();
}
