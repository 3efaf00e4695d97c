// The opening menu's logic: the listing of one directory, moving through directories, opening or
// starting a document, and renaming, copying and deleting files. Every operation reports through
// gMessage; the keys, prompts and drawing live with the input and screen code.
#pragma once

#include <string>

// `name` inside the directory `dir`: the name alone when `dir` is "." or empty.
std::string joinPath(const std::string& dir, const std::string& name);

// The directory above `path`, worked out on the path's text: "." and ".." parts and repeated or
// trailing slashes are resolved first, so ".." climbs from "..", "../..", "docs/" alike.
std::string parentDir(const std::string& path);

// Rebuilds gOpenFiles from gOpenDir: "..", the directories (each with a trailing "/"), then every
// other entry, each group in byte order; the selection returns to the top.
void refreshFileList();

// Shows the opening menu on gOpenDir, freshly listed.
void enterOpeningMenu();

// Enter on the selection: ".." climbs, a directory is entered, a file is opened in the editor.
void openSelected();

// An empty, unmodified "untitled.WSu" in the editor. Undo history and block marks stay.
void newDoc();

// The selection is a file: an entry that is neither ".." nor a directory.
bool validFileTarget();

// Renaming or copying gOpFile to `newName` would replace something that is not a directory.
bool fileOpTargetTaken(const std::string& newName);

// The file operations on gOpFile inside gOpenDir; `newName` is taken inside gOpenDir as well.
// Each says how it went in gMessage and lists the directory again.
void doRenameFile(const std::string& newName);
void doCopyFile(const std::string& newName);
void doDeleteFile();

// Changes the process's working directory; the opening menu then lists the new one.
void doChdir(const std::string& path);
