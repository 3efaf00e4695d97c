// Keys of the configuration screen. Letters toggle or cycle a setting or open a prompt for a
// new value; the prompt's answer is applied by the prompt line's cfg_ modes.
#include "input/config_keys.h"

#include "config/settings.h"
#include "input/key_names.h"
#include "input/prompt.h"
#include "state/globals.h"
#include "wrap/wrap_modes.h"

struct ConfigPrompt {
    char letter;
    const char* mode;
    const char* label;
};

static const ConfigPrompt kConfigPrompts[] = {
    {'c', "cfg_lm", "Left margin: "},
    {'d', "cfg_rm", "Right margin: "},
    {'e', "cfg_pl", "Page length: "},
    {'f', "cfg_tw", "Tab width: "},
    {'i', "cfg_sc", "Startup columns: "},
    {'j', "cfg_sr", "Startup rows: "},
    {'k', "cfg_dict", "Dictionary path: "},
    {'l', "cfg_thes", "Thesaurus path: "},
    {'m', "cfg_printcmd", "Print command (e.g. lp): "},
};

void handleConfigKey(const std::string& key) {
    if (key == "esc") {
        gMode = gCfgReturn;
        gMessage = "Settings applied for this session (not saved)";
        return;
    }
    const std::string k = secondKey(key);
    if (k.size() != 1) return;
    for (const ConfigPrompt& p : kConfigPrompts) {
        if (k[0] == p.letter) {
            openPrompt(p.mode, p.label);
            return;
        }
    }
    switch (k[0]) {
        case 'a':
            cycleWrapSetting();
            break;
        case 'b':
            gJustify = !gJustify;
            break;
        case 'g':
            // Reduced first: a help level read from the file may be any integer.
            gHelpLevel = ((gHelpLevel % 4 + 4) % 4 + 1) % 4;
            break;
        case 'h':
            gDefaultUnicode = !gDefaultUnicode;
            break;
        case 's':
            saveConfig();
            gMode = gCfgReturn;
            break;
        case 'q':
            applyConfigText(gCfgSnapshot);
            gMode = gCfgReturn;
            gMessage = "Configuration unchanged";
            break;
        default:
            break;
    }
}
