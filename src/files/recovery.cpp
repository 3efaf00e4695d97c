// Recovery copies. The writer is a forked copy of the program: the fork costs the page tables of
// the process, not a pass over the text, and the copy writes the text through the same
// allocation-free writer as the emergency files, since a forked child of a threaded process may
// only make async-signal-safe calls. It writes a new file of its own (O_EXCL, O_NOFOLLOW, 0600)
// and renames it over the last copy, so a copy is always whole and a planted link is replaced,
// never followed.
#include "files/recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "document/buffer.h"
#include "files/document_files.h"
#include "files/rescue.h"
#include "platform/process.h"

// How often a running writer is looked at.
static constexpr long kCollectMs = 100;

// What the writer is to write where: the names are built before the fork, so the writer only
// opens, writes and renames.
namespace {
struct CopyJob {
    std::string temp[2];
    std::string final[2];
};
}  // namespace
static CopyJob gJob;  // read by the writer as it stood at the fork

// --- The writer (async-signal-safe) -----------------------------------------------------------

static bool writeOneCopy(const std::string& temp, const std::string& final) {
    const int fd =
        open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return false;
    bool written = fchmod(fd, 0600) == 0 && writeDocumentTo(fd) && fsync(fd) == 0;
    if (close(fd) != 0) written = false;
    if (written && rename(temp.c_str(), final.c_str()) == 0) return true;
    unlink(temp.c_str());
    return false;
}

// Exit status 0: written beside the document; 1: in the home folder; 2: nowhere.
static int writeCopies(const void* arg) {
    const auto* job = static_cast<const CopyJob*>(arg);
    for (int where = 0; where < 2; ++where)
        if (!job->final[where].empty() && writeOneCopy(job->temp[where], job->final[where]))
            return where;
    return 2;
}

// --- Scheduling (the loop thread) -------------------------------------------------------------

static void removeFile(const std::string& path) {
    if (!path.empty()) unlink(path.c_str());
}

static MonoTime dueAt() {
    return std::min(gRecoveryLastChange + kRecoveryIdle, gRecoveryFirstChange + kRecoveryLongest);
}

// A copy that could not be started or written is tried again after another pause, not at once
// and over and over.
static void retryLater(MonoTime now) {
    gRecoveryPending = true;
    gRecoveryLastChange = now;
    gRecoveryFirstChange = now;
}

static void startWriter(MonoTime now) {
    static unsigned long serial = 0;
    std::string suffix = ".";
    suffix += std::to_string(getpid());
    suffix += '-';
    suffix += std::to_string(++serial);
    for (int where = 0; where < 2; ++where) {
        gJob.final[where] = recoveryCopyName(gFileName, where == 1);
        gJob.temp[where] = gJob.final[where] + suffix;
    }
    if (gJob.final[1] == gJob.final[0]) gJob.final[1].clear();
    const int pid = startForkedCopy(writeCopies, &gJob);
    if (pid < 0) {
        retryLater(now);
        return;
    }
    gRecoveryChild = pid;
    gRecoveryChildStale = false;
    gRecoveryDoc = gFileName;
    gRecoveryTemps = {gJob.temp[0], gJob.temp[1]};
    gRecoveryPending = false;
}

// The writer has ended with `status` (see writeCopies; -2: killed).
static void collectWriter(int status, MonoTime now) {
    gRecoveryChild = -1;
    for (const std::string& temp : gRecoveryTemps) removeFile(temp);  // left only when killed
    const std::string written = status == 0 || status == 1 ? gJob.final[status] : "";
    gRecoveryTemps.clear();
    if (gRecoveryChildStale) {
        // A writer killed on its way may have renamed its copy into place already.
        for (const std::string& final : gJob.final) removeFile(final);
        return;
    }
    if (written.empty()) {
        // Said once, not after every pause.
        retryLater(now);
        if (!gRecoveryFailed) gMessage = "Cannot write a recovery copy of " + gFileName;
        gRecoveryFailed = true;
        return;
    }
    gRecoveryFailed = false;
    // A copy in the other place is older than this one and would be offered beside it.
    if (gRecoveryCopy != written) removeFile(gRecoveryCopy);
    gRecoveryCopy = written;
}

// The copy and a writer at work belong to a document that no longer needs them.
static void dropCopy() {
    if (gRecoveryChild >= 0) gRecoveryChildStale = true;
    removeFile(gRecoveryCopy);
    gRecoveryCopy.clear();
}

void recoveryAfterEvent(MonoTime now) {
    const uint64_t changes = gLines.changeCount();
    if (changes != gRecoverySeen) {
        gRecoverySeen = changes;
        gRecoveryLastChange = now;
        if (!gRecoveryPending) gRecoveryFirstChange = now;
        gRecoveryPending = true;
    }
    if (!gModified) gRecoveryPending = false;
    const bool haveCopy = !gRecoveryCopy.empty() || gRecoveryChild >= 0;
    if (haveCopy && (!gModified || gFileName != gRecoveryDoc)) dropCopy();
}

long recoveryMsUntilDue(MonoTime now) {
    if (gRecoveryChild >= 0) return kCollectMs;
    if (!gRecoveryPending || !gModified) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(dueAt() - now).count();
    return std::max<long>(0, static_cast<long>(left));
}

void recoveryTick(MonoTime now) {
    if (gRecoveryChild >= 0) {
        const int status = forkedCopyStatus(static_cast<int>(gRecoveryChild));
        if (status == -1) return;
        collectWriter(status, now);
    }
    if (gRecoveryPending && gModified && now >= dueAt()) startWriter(now);
}

void recoveryQuit() {
    if (gRecoveryChild >= 0) {
        endForkedCopy(static_cast<int>(gRecoveryChild));
        gRecoveryChildStale = true;
        collectWriter(-2, MonoTime{});
    }
    removeFile(gRecoveryCopy);
    gRecoveryCopy.clear();
}

void openRecoveryCopy(const std::string& copyPath) {
    // A missing name would open as a new, empty document in place of this one.
    struct stat st {};
    if (stat(copyPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        gMessage = "Cannot open " + copyPath;
        return;
    }
    const std::string name = gFileName;
    const bool unicode = gIsUnicode;
    const FileId id = gFileId;
    // The copy holds the text as UTF-8; the document is still written in its own encoding.
    const std::string encoding = gFileEncoding;
    const bool endsKept = gLineEndsKept;
    const uint64_t before = gLines.changeCount();
    loadFile(copyPath);
    if (gLines.changeCount() == before) return;  // not read: the message says why
    gFileName = name;
    gIsUnicode = unicode;
    gFileId = id;
    gFileEncoding = encoding;
    gLineEndsKept = endsKept;
    gModified = true;
    gMessage = "Opened the recovery copy " + copyPath + "; save to keep it";
}
