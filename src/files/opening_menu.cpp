// The opening menu's listing and file operations. Typed names are only ever paths handed to the
// system calls, and a copy is written as a save is, through a temporary file renamed over the
// target, so an interrupted copy never leaves half a file under the new name.
#include "files/opening_menu.h"

#include <vector>

#include "document/buffer.h"
#include "document/undo.h"
#include "files/document_files.h"
#include "files/office_import.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "state/globals.h"

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir == ".") return name;
    // A directory typed with its slash ("docs/", or the root) needs no second one.
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// --- Climbing ---------------------------------------------------------------------------------

// The parts of a path with "." and empty parts dropped and each name followed by ".." taken away
// with it. Leading ".." parts of a relative path stay; above the root is the root.
static std::vector<std::string> resolvedParts(const std::string& path, bool absolute) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
                continue;
            }
            if (absolute) continue;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

std::string parentDir(const std::string& path) {
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts = resolvedParts(path, absolute);
    if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
    else if (!absolute)
        parts.push_back("..");
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        out += parts[i];
    }
    return out.empty() ? "." : out;
}

// --- Listing ----------------------------------------------------------------------------------

void refreshFileList() {
    gOpenFiles.assign(1, "..");
    gOpenSel = 0;
    gOpenTop = 0;
    std::vector<DirEntry> entries;
    if (!listDirectory(gOpenDir, entries)) {
        gMessage = "Cannot read " + gOpenDir;
        return;
    }
    for (const DirEntry& e : entries)
        if (e.isDir) gOpenFiles.push_back(e.name + "/");
    for (const DirEntry& e : entries)
        if (!e.isDir) gOpenFiles.push_back(e.name);
}

void enterOpeningMenu() {
    gMode = "open";
    // Cleared before listing, so that a directory that cannot be read still says so.
    gMessage.clear();
    refreshFileList();
}

static const std::string* selectedEntry() {
    if (gOpenSel < 0 || gOpenSel >= static_cast<i64>(gOpenFiles.size())) return nullptr;
    return &gOpenFiles[static_cast<size_t>(gOpenSel)];
}

static bool isDirEntry(const std::string& name) {
    return name == ".." || (!name.empty() && name.back() == '/');
}

void openSelected() {
    const std::string* sel = selectedEntry();
    if (sel == nullptr) return;
    const std::string name = *sel;
    if (name == "..") {
        gOpenDir = parentDir(gOpenDir);
        refreshFileList();
    } else if (isDirEntry(name)) {
        gOpenDir = joinPath(gOpenDir, name.substr(0, name.size() - 1));
        refreshFileList();
    } else if (opensThroughImport(name)) {
        // An office document or web page read as plain text would be markup or zip bytes; it
        // comes in as a new document beside it instead, and a failure keeps the menu open.
        if (importDocumentFile(joinPath(gOpenDir, name))) gMode = "edit";
    } else {
        loadFile(joinPath(gOpenDir, name));
        gMode = "edit";
    }
}

void newDoc() {
    setDoc("");
    gFileName = "untitled.WSu";
    // A new document came from no file: saving it over an existing untitled.WSu asks first.
    gFileId = {};
    setNewFileFormat(gDefaultUnicode);
    gRow = 0;
    gCol = 0;
    gTop = 0;
    gLeft = 0;
    gTopVis = 0;
    gModified = false;
    gMode = "edit";
    gMessage = "New document";
    clearUndoHistory();
}

// --- File operations --------------------------------------------------------------------------

bool validFileTarget() {
    const std::string* sel = selectedEntry();
    return sel != nullptr && !isDirEntry(*sel);
}

bool fileOpTargetTaken(const std::string& newName) {
    return !newName.empty() && nameKind(joinPath(gOpenDir, newName)) == NameKind::Other;
}

void doRenameFile(const std::string& newName) {
    if (newName.empty()) return;
    const SysStatus st = renamePath(joinPath(gOpenDir, gOpFile), joinPath(gOpenDir, newName));
    gMessage = st ? "Renamed to " + newName : "Rename failed: " + st.reason;
    refreshFileList();
}

void doCopyFile(const std::string& newName) {
    if (newName.empty()) return;
    std::string bytes;
    if (const SysStatus read = readWholeFile(joinPath(gOpenDir, gOpFile), bytes); !read) {
        gMessage = "Copy failed: " + read.reason;
        return;
    }
    const SysStatus st = replaceFile(joinPath(gOpenDir, newName), bytes);
    gMessage = st ? "Copied to " + newName : "Copy failed: " + st.reason;
    refreshFileList();
}

void doDeleteFile() {
    const SysStatus st = removeFile(joinPath(gOpenDir, gOpFile));
    gMessage = st ? "Deleted " + gOpFile : "Delete failed: " + st.reason;
    refreshFileList();
}

void doChdir(const std::string& path) {
    // A document read from or saved to a file keeps that file: its name, when relative, means
    // the folder it was read in, and taken against the new folder the next save would write a
    // new file there and leave the real one with the old text.
    const std::string document = gFileId.exists() ? absolutePath(gFileName) : gFileName;
    if (!changeDirectory(path)) {
        gMessage = "Cannot change to " + path;
        return;
    }
    gFileName = document;
    gOpenDir.assign(1, '.');
    gMessage = "Working directory: " + path;
}
