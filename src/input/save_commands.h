// The commands that write the document or the block to a file, with the question they ask before
// replacing an existing file: "PATH exists — overwrite? (Y/N)" on the prompt line, where only Y
// goes on with what the command began.
#pragma once

#include <string>

#include "platform/files.h"

// What a save leads to once the document is safely written: nothing more (^K S, File > Save),
// the end of the program (^K X, the exit question's Save) or the opening menu (^K D).
enum class AfterSave { Stay, Quit, OpeningMenu };

// Saves to gFileName, asking first when that would replace a file this document was neither read
// from nor saved to, then does what `after` says; a failed or refused save does nothing more.
void saveDocument(AfterSave after);

// Save As with the typed name, asking first when a file of that name exists (other than the
// document's own).
void saveDocumentAs(const std::string& path);

// ^K W with the typed name, asking first whenever a file of that name exists.
void writeBlockAsking(const std::string& path);

// File > Export with the typed name, asking first whenever a file of that name exists.
void exportDocumentAsking(const std::string& path);

// Print to PDF, Print and Mail Merge, asking first before the PDF, the copy of a failed print or
// the merged letters replace a file this run did not write there.
void printPdfAsking();
void printAsking();
void mailMergeAsking();

// The overwrite question about writing `path` (named `shown` in it): "SHOWN exists — ...", "SHOWN
// is a link to TARGET — ..." or "SHOWN changed on disk since it was opened — ...", weighed
// against `own`, the file as this program last read or wrote it there.
std::string overwriteQuestion(const std::string& path, const std::string& shown,
                              const FileId& own = {});

// File > Open/Switch and File > Import with the typed name: when the document holds unsaved
// changes, asks first whether to drop them.
void openDocumentAsking(const std::string& path);
void importDocumentAsking(const std::string& path);

// A key while the overwrite question is open: Y (either case) does what was asked, any other key
// drops it.
void answerOverwrite(const std::string& key);

// After a document was opened beside a newer recovery copy of it (gRecoveryOffer): asks whether
// to open the copy instead, as soon as no other question is open.
void offerRecoveryCopy();
