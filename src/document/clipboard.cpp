// Pasted text. Inserting it arrives with the block and clipboard commands.
#include "document/clipboard.h"

void Form_Paste(const std::string& txt) {
    (void)txt;
}
