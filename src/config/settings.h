// The user's settings and their file ".quillory": writing them out, reading them back (also to
// undo the changes made on the configuration screen), and opening that screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/globals.h"

std::string configPath();
std::string onoff(bool b);

// The fourteen lines of the file, from the current settings.
std::string serializeConfig();

// Applies one setting (key in lower case, value trimmed). False when the key is unknown or the
// value is not one the setting takes; the setting then keeps its value.
bool applySetting(const std::string& key, const std::string& value);

// Applies a text in the file's format; later lines override earlier ones. Returns the 1-based
// numbers of the lines skipped: malformed, of an unknown key, or with a value refused.
std::vector<i64> applyConfigText(std::string_view text);

// Reads the file at start-up, if there is one, and applies it. Skipped lines are named in the
// message (kept in gCfgSkipped for the configuration screen); a missing or unreadable file
// changes nothing and says nothing.
void loadConfig();

// The file's text with the settings changed since `before` (a serializeConfig text) written
// into the lines that hold them, every other line (comments, unknown keys, order) as it was,
// and changed settings the file did not hold added at its end.
std::string mergeConfig(std::string_view fileText, std::string_view before);

// Writes the settings to configPath() and says where, or why not: into the existing file as
// mergeConfig does, or the whole set when there is no file yet.
void saveConfig();

// An answer typed on the configuration screen for `key`, read as the file's value would be; a
// refused answer keeps the setting and says so in the message, naming the setting by `label`.
bool applyScreenSetting(const std::string& key, const std::string& label,
                        const std::string& answer);

// Opens the configuration screen over the current screen, remembering the settings as they are
// so that abandoning restores them.
void enterConfig();
