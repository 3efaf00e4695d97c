// The emergency copy of unsaved text: written when the terminal goes away, when the program is
// dying of a signal, or when a command failed unexpectedly, and pointed out when the document is
// opened again.
#pragma once

#include <string>

// Writes the document to a new emergency file: the document's name plus ".save" (".save.1",
// ".save.2", ... when that exists), mode 0600, with the document's line ends; in the home folder
// when the document's folder takes no new file. Returns the path written, or null when nothing
// could be written. Makes only async-signal-safe calls and allocates nothing, so the handler of
// a fatal signal may call it; the path stays valid until the next call.
const char* writeRescueFile();

// For a document opened from `path`: "PATH.save holds unsaved text from an earlier session",
// naming the newest emergency file of the user's own that is newer than the document, or "" when
// there is none.
std::string rescueNotice(const std::string& path);

// Writes the document's lines joined by its line end to `fd`, as an emergency file holds them.
// Async-signal-safe and allocation-free, like writeRescueFile.
bool writeDocumentTo(int fd);

// The name of the periodic recovery copy of the document at `docPath`: "PATH.recover" beside it,
// or (`inHome`) "NAME.recover" in the home folder, for a folder that takes no new file.
std::string recoveryCopyName(const std::string& docPath, bool inHome);

// The newest recovery copy of the document at `docPath` that is the user's own regular file and
// newer than the document (any, when there is no document); "" when there is none.
std::string newerRecoveryCopy(const std::string& docPath);
