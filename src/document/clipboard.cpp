// Pasted text. While a prompt is open it joins the answer; inserting it into the document
// arrives with the block and clipboard commands.
#include "document/clipboard.h"

#include "input/prompt.h"
#include "shell/globals.h"

void Form_Paste(const std::string& txt) {
    if (!gPromptMode.empty()) promptPaste(txt);
}
