// Document files: reading a file into the line buffer (recognising and decoding 8-bit WordStar
// files), writing the buffer back with the line ends its name calls for, and inserting a second
// file at the cursor.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"

// True when the name, lower-cased, ends in "u": such documents use LF line ends and are never
// taken for WordStar files; all others use CR LF.
bool detectUnicode(const std::string& path);

// True when the bytes read as text once the top bit is dropped and enough of them carry it.
bool looksLikeWordStar(std::string_view data);

// WordStar bytes as the editor's text: top bits dropped, line ends as LF, print controls kept,
// other control bytes dropped, ending at the first ^Z.
std::string decodeWordStar(std::string_view data);

// Replaces the document with the file's lines and sets gFileName and the file's format: its
// encoding (UTF-8, whose stray bytes stay as they are, or a legacy one, converted; or WordStar,
// decoded) and its line ends (the majority, for a mixed file); a path that does
// not exist (or is a directory) gives a new, empty document under that name. A file that exists
// but cannot be read (no permission, a device, too big for memory) leaves everything as it was.
// Cursor and gModified are kept; the undo history starts afresh, so that no step of the document
// before can be undone into this one. When an emergency file newer than the document
// exists, the message names it.
void loadFile(const std::string& path);

// A document that came from no file: UTF-8, LF line ends when `lf`, and free to take the line
// ends of a new name.
void setNewFileFormat(bool lf);

// Writes the document to gFileName in the file's encoding and line ends without ever leaving a
// half-written file where that can be avoided (see replaceFile). A character the encoding cannot
// hold writes nothing and says which (CannotEncode). Clears gModified on success. An existing file that this document
// was neither read from nor saved to is replaced only when `overwrite` says the user agreed:
// otherwise nothing is written and the result asks for the question.
WriteOutcome saveFile(bool overwrite = false);

// The file the document was read from or last saved to when `path` is the document's name, as it
// was then; zero otherwise. What a write to `path` is weighed against (see writeRisk).
FileId ownFileAt(const std::string& path);

// Save As: the same under a new name, which the document takes (with its line-end convention)
// only when it is written or fails to be; asking leaves the name as it was.
WriteOutcome saveFileAs(const std::string& path, bool overwrite = false);

// Inserts the file's text (legacy 8-bit text converted to UTF-8) at the cursor and moves the
// cursor to just after it. A file that cannot
// be read, or too big for memory, changes nothing and the message says why.
void doInsertFile(const std::string& path);
