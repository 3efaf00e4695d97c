// Recording a macro: starting, stopping, and recording again over a macro already kept (after a
// question, since the old keys are lost). Playing needs the key dispatcher and stays there.
#pragma once

#include <string>

void startMacroRecording();
// Ends recording; the keys of the menu command that ended it are not part of the macro.
void stopMacroRecording();
// Utilities > Record Macro: records at once when no macro is kept, else asks before replacing.
void recordMacroAgain();
// The answer to that question.
void answerMacroReplace(const std::string& key);
