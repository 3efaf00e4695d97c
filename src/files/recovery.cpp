// Recovery copies. The loop thread copies the text into pieces of at most kPieceBytes, one piece
// per turn of the loop while no input waits, and the session's writer thread writes them to
// a new file (O_EXCL, O_NOFOLLOW, 0600), flushes it to disk and renames it over the last copy, so
// a copy is always whole and a planted link is replaced, never followed. A key never waits for
// more than one piece; the writer never reads the document. A copy whose text changes before its
// last piece is taken is given up and begun again, so a copy is always the text of one instant.
#include "files/recovery.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "document/buffer.h"
#include "files/document_files.h"
#include "files/rescue.h"
#include "platform/files.h"

// How often a writer that has every piece is looked at.
static constexpr long kCollectMs = 100;
// The most the loop copies in one turn, and the most pieces waiting for the writer.
static constexpr size_t kPieceBytes = 64 * 1024;
static constexpr size_t kMaxQueued = 16;

namespace {
// What the loop hands the writer thread: the names to write, then the pieces of text. Only
// `mutex` guards what both threads touch; the names are set before the thread starts.
struct CopyJob {
    std::string temp[2];
    std::string final[2];
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> pieces;
    bool complete = false;   // every piece is queued
    bool abandoned = false;  // the text changed: the temporary file goes
    // 0: written beside the document; 1: in the home folder; 2: nowhere; 3: abandoned; -1 while
    // the writer works.
    std::atomic<int> result{-1};
};

// One writer thread for the whole session, waiting for the next copy: starting a thread for
// each copy cost the key during which the copy fell due about 40 µs.
struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    CopyJob* job = nullptr;  // handed over, not yet taken
    bool started = false;
};

// Where the loop stands in the text the copy takes.
struct CopyCursor {
    size_t line = 0;
    size_t byte = 0;
    uint64_t change = 0;          // the text's change count when the copy began
    MonoTime firstChange{};       // the oldest change the copy would hold
    bool stale = false;           // the copy is no longer wanted: removed once written
    bool handedOver = false;      // the writer has the job
    std::string doc;              // the document it is of
    std::string_view lineEnd;
};
}  // namespace

static std::unique_ptr<CopyJob> gJob;
static CopyCursor gCursor;

// --- The writer thread --------------------------------------------------------------------------

static int openCopy(CopyJob& job, int& where) {
    for (where = 0; where < 2; ++where) {
        if (job.final[where].empty()) continue;
        const int fd = open(job.temp[where].c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) continue;
        if (fchmod(fd, 0600) == 0) return fd;
        close(fd);
        unlink(job.temp[where].c_str());
    }
    return -1;
}

// Takes the pieces as they come until the last one or the word to give up; 2 when the copy
// could not be written, 3 when it was given up.
static int writeCopy(CopyJob& job) {
    int where = 0;
    const int fd = openCopy(job, where);
    bool written = fd >= 0;
    for (;;) {
        std::string piece;
        {
            std::unique_lock<std::mutex> lock(job.mutex);
            job.wake.wait(lock, [&] { return job.abandoned || job.complete || !job.pieces.empty(); });
            if (job.abandoned) break;
            if (job.pieces.empty()) break;  // complete
            piece = std::move(job.pieces.front());
            job.pieces.pop_front();
        }
        job.wake.notify_all();  // room for another piece
        if (written) written = static_cast<bool>(writeAll(fd, piece));
    }
    bool abandoned;
    {
        std::lock_guard<std::mutex> lock(job.mutex);
        abandoned = job.abandoned;
    }
    if (fd < 0) return abandoned ? 3 : 2;
    written = written && !abandoned && fsync(fd) == 0;
    if (close(fd) != 0) written = false;
    if (written && rename(job.temp[where].c_str(), job.final[where].c_str()) == 0) return where;
    unlink(job.temp[where].c_str());
    return abandoned ? 3 : 2;
}

// Never destroyed: the thread may still wait on it while the program exits.
static Worker& worker() {
    static Worker* w = new Worker;
    return *w;
}

[[noreturn]] static void workerLoop() {
    Worker& w = worker();
    for (;;) {
        CopyJob* job;
        {
            std::unique_lock<std::mutex> lock(w.mutex);
            w.wake.wait(lock, [&] { return w.job != nullptr; });
            job = std::exchange(w.job, nullptr);
        }
        const int result = writeCopy(*job);
        // Under the job's lock: once it is let go, the loop may free the job.
        std::lock_guard<std::mutex> lock(job->mutex);
        job->result = result;
        job->wake.notify_all();
    }
}

static bool workerReady() {
    Worker& w = worker();
    if (w.started) return true;
    // Signals are the loop's to take: the thread starts with every one held off.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        std::thread(workerLoop).detach();
        w.started = true;
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return w.started;
}

static void handOver(CopyJob* job) {
    Worker& w = worker();
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.job = job;
    }
    w.wake.notify_all();
}

// --- The loop's side ----------------------------------------------------------------------------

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

static bool writing() {
    return gJob != nullptr;
}

// Every piece is queued (or the copy given up): the writer finishes on its own.
static bool allQueued() {
    std::lock_guard<std::mutex> lock(gJob->mutex);
    return gJob->complete || gJob->abandoned;
}

// The names of the two copy places, worked out once per document name: the step that starts a
// copy may come right after a key, and a system call there (getpid) costs more than the rest of
// the step.
static const std::string* copyNames(const std::string& doc) {
    static std::string namedFor;
    static std::string names[2];
    const char* home = std::getenv("HOME");
    std::string key = doc;
    key += '\0';
    if (home != nullptr) key += home;
    if (names[0].empty() || namedFor != key) {
        names[0] = recoveryCopyName(doc, false);
        names[1] = recoveryCopyName(doc, true);
        if (names[1] == names[0]) names[1].clear();
        namedFor = std::move(key);
    }
    return names;
}

// The first piece is taken at the next turn of the loop, so that a key never waits for the
// writer's start and a piece together.
static void startCopy(MonoTime now) {
    static const std::string pid = std::to_string(getpid());
    static unsigned long serial = 0;
    std::string suffix = ".";
    suffix += pid;
    suffix += '-';
    suffix += std::to_string(++serial);
    const std::string* names = copyNames(gFileName);
    auto job = std::make_unique<CopyJob>();
    for (int where = 0; where < 2; ++where) {
        job->final[where] = names[where];
        if (!names[where].empty()) job->temp[where] = names[where] + suffix;
    }
    if (!workerReady()) {
        retryLater(now);
        return;
    }
    gJob = std::move(job);
    gCursor = CopyCursor{};
    gCursor.change = gLines.changeCount();
    gCursor.firstChange = gRecoveryFirstChange;
    gCursor.doc = gFileName;
    gCursor.lineEnd = gIsUnicode ? "\n" : "\r\n";
    gRecoveryDoc = gFileName;
    gRecoveryPending = false;
}

// Gives up the copy being written: its text changed before the last piece was taken.
static void abandonCopy() {
    if (!gCursor.handedOver) {  // the writer never saw it
        gJob->abandoned = true;
        gJob->result = 3;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(gJob->mutex);
        gJob->abandoned = true;
        gJob->pieces.clear();
    }
    gJob->wake.notify_all();
}

// Copies the next piece of the text for the writer; the last one completes the copy.
static void copyPiece() {
    std::string piece;
    piece.reserve(kPieceBytes);
    const size_t count = gLines.size();
    while (gCursor.line < count && piece.size() < kPieceBytes) {
        const std::string_view line = gLines[gCursor.line];
        const size_t take = std::min(line.size() - gCursor.byte, kPieceBytes - piece.size());
        piece.append(line.substr(gCursor.byte, take));
        gCursor.byte += take;
        if (gCursor.byte < line.size()) break;  // a long line goes on in the next piece
        if (gCursor.line + 1 < count) piece.append(gCursor.lineEnd);
        ++gCursor.line;
        gCursor.byte = 0;
    }
    {
        std::lock_guard<std::mutex> lock(gJob->mutex);
        gJob->pieces.push_back(std::move(piece));
        gJob->complete = gCursor.line >= count;
    }
    // Handed over with its first piece, not when it falls due: waking the writer costs a system
    // call and can hand it the loop's processor, and the step that starts a copy may be the one
    // right after a key.
    if (!gCursor.handedOver) {
        gCursor.handedOver = true;
        handOver(gJob.get());
    } else {
        gJob->wake.notify_all();
    }
}

static bool queueFull() {
    std::lock_guard<std::mutex> lock(gJob->mutex);
    return gJob->pieces.size() >= kMaxQueued;
}

// The writer has every piece, or has been given up: waits for it to end and takes its result.
static void collectWriter(MonoTime now) {
    {
        std::unique_lock<std::mutex> lock(gJob->mutex);
        gJob->wake.wait(lock, [] { return gJob->result.load() != -1; });
    }
    const int status = gJob->result.load();
    const std::string written = status == 0 || status == 1 ? gJob->final[status] : "";
    gJob.reset();
    if (gCursor.stale) {
        removeFile(written);
        return;
    }
    if (status == 3) return;  // begun again once due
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
    if (writing()) {
        gCursor.stale = true;
        if (!allQueued()) abandonCopy();
    }
    removeFile(gRecoveryCopy);
    gRecoveryCopy.clear();
}

bool recoveryWriterActive() {
    return writing();
}

void recoveryAfterEvent(MonoTime now) {
    const uint64_t changes = gLines.changeCount();
    if (changes != gRecoverySeen) {
        gRecoverySeen = changes;
        gRecoveryLastChange = now;
        if (!gRecoveryPending) gRecoveryFirstChange = now;
        gRecoveryPending = true;
        // Started with the session's first change, not by the key on which a copy falls due.
        if (gModified) workerReady();
    }
    if (!gModified) gRecoveryPending = false;
    const bool haveCopy = !gRecoveryCopy.empty() || writing();
    if (haveCopy && (!gModified || gFileName != gRecoveryDoc)) dropCopy();
}

long recoveryMsUntilDue(MonoTime now) {
    if (writing()) {
        if (allQueued()) return kCollectMs;
        return queueFull() ? 1 : 0;
    }
    if (!gRecoveryPending || !gModified) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(dueAt() - now).count();
    return std::max<long>(0, static_cast<long>(left));
}

void recoveryTick(MonoTime now) {
    if (writing()) {
        if (!allQueued()) {
            if (gLines.changeCount() != gCursor.change || gFileName != gCursor.doc) {
                // Begun again after the next pause, or at once when the minute is up: the
                // oldest change it holds is still the one this copy began with.
                abandonCopy();
                gRecoveryPending = true;
                gRecoveryFirstChange = std::min(gRecoveryFirstChange, gCursor.firstChange);
            } else if (!queueFull()) {
                copyPiece();
            }
            return;
        }
        if (gJob->result.load() == -1) return;
        collectWriter(now);
    }
    if (gRecoveryPending && gModified && now >= dueAt()) startCopy(now);
}

void recoveryQuit() {
    if (writing()) {
        gCursor.stale = true;
        if (!allQueued()) abandonCopy();
        collectWriter(MonoTime{});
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
