// Read-only file mappings held under read leases. The lease-break signal is sent to the thread
// that made the mapping (the event loop's), which blocks it while it changes the table below, so
// the handler never sees the table half-changed.
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

struct Mapping {
    char* base = nullptr;  // the header page, then the file's pages
    size_t total = 0;      // bytes reserved from base
    char* bytes = nullptr;
    size_t size = 0;
    int fd = -1;  // holds the lease while the pages are the file's; -1 once they are our own
};

constexpr int kMaxMappings = 16;
Mapping gMappings[kMaxMappings];

// The lease-break notice. SIGURG is ignored by default, so a notice that arrives before the
// handler is in place, or after it is gone, cannot end the program.
constexpr int kLeaseSignal = SIGURG;
bool gHandlersInstalled = false;
struct sigaction gPreviousBus;

size_t pageSize() {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

size_t roundUp(size_t n) {
    return (n + pageSize() - 1) / pageSize() * pageSize();
}

// The lease signal held off on this thread while it lives.
struct LeaseSignalBlocked {
    sigset_t old;
    LeaseSignalBlocked() {
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, kLeaseSignal);
        pthread_sigmask(SIG_BLOCK, &block, &old);
    }
    ~LeaseSignalBlocked() { pthread_sigmask(SIG_SETMASK, &old, nullptr); }
};

// The file's pages replaced by a copy in anonymous memory at the same addresses, then the lease
// given back. Async-signal-safe. Without memory for the copy the lease is kept for a later try.
void copyIntoMemory(Mapping& m) {
    if (m.fd < 0) return;
    const size_t len = roundUp(m.size);
    void* copy = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy == MAP_FAILED) return;
    // A part at a time, each part's file pages handed back once copied: the copy does not hold
    // the file twice over.
    constexpr size_t kStep = size_t{4} << 20;
    for (size_t at = 0; at < m.size; at += kStep) {
        const size_t n = std::min(kStep, m.size - at);
        std::memcpy(static_cast<char*>(copy) + at, m.bytes + at, n);
        madvise(m.bytes + at, roundUp(n), MADV_DONTNEED);
    }
    mprotect(copy, len, PROT_READ);
    if (mremap(copy, len, len, MREMAP_MAYMOVE | MREMAP_FIXED, m.bytes) == MAP_FAILED) {
        munmap(copy, len);
        return;
    }
    fcntl(m.fd, F_SETLEASE, F_UNLCK);
    close(m.fd);
    m.fd = -1;
}

void onLeaseBreak(int, siginfo_t* info, void*) {
    const int saved = errno;
    for (Mapping& m : gMappings)
        if (m.fd >= 0 && (info == nullptr || info->si_fd == m.fd)) copyIntoMemory(m);
    errno = saved;
}

void onBusError(int sig, siginfo_t* info, void* context) {
    if (info != nullptr && repairMappedFault(info->si_addr)) return;
    // Not ours: whatever handled it before, the default action at the least.
    if (gPreviousBus.sa_flags & SA_SIGINFO) {
        gPreviousBus.sa_sigaction(sig, info, context);
        return;
    }
    if (gPreviousBus.sa_handler != SIG_DFL && gPreviousBus.sa_handler != SIG_IGN) {
        gPreviousBus.sa_handler(sig);
        return;
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

void installHandlers() {
    if (gHandlersInstalled) return;
    gHandlersInstalled = true;
    struct sigaction sa = {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sa.sa_sigaction = onLeaseBreak;
    sigaction(kLeaseSignal, &sa, nullptr);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sa.sa_sigaction = onBusError;
    sigaction(SIGBUS, &sa, &gPreviousBus);
}

Mapping* mappingOf(const void* addr) {
    const char* p = static_cast<const char*>(addr);
    for (Mapping& m : gMappings)
        if (m.bytes != nullptr && p >= m.bytes && p < m.bytes + roundUp(m.size)) return &m;
    return nullptr;
}

bool leaseFile(int fd) {
    if (fcntl(fd, F_SETSIG, kLeaseSignal) != 0) return false;
    struct f_owner_ex owner = {F_OWNER_TID, static_cast<pid_t>(gettid())};
    if (fcntl(fd, F_SETOWN_EX, &owner) != 0) return false;
    return fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
}

}  // namespace

char* mapFileBytes(const std::string& path, size_t headerSize, size_t minSize, size_t& size) {
    size = 0;
    if (headerSize > 256) return nullptr;
    LeaseSignalBlocked blocked;
    Mapping* slot = nullptr;
    for (Mapping& m : gMappings)
        if (m.bytes == nullptr) slot = &m;
    if (slot == nullptr) return nullptr;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st {};
    auto fail = [fd] {
        fcntl(fd, F_SETLEASE, F_UNLCK);
        close(fd);
        return nullptr;
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<uint64_t>(st.st_size) < minSize || st.st_size > INT64_C(0xFFFFFFFF))
        return fail();
    installHandlers();
    if (!leaseFile(fd)) return fail();
    // Cut short between the look and the lease, the file would map pages that are not there.
    const off_t leasedSize = st.st_size;
    if (fstat(fd, &st) != 0 || st.st_size != leasedSize) return fail();
    const size_t fileSize = static_cast<size_t>(st.st_size);
    const size_t total = pageSize() + roundUp(fileSize);
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return fail();
    char* bytes = static_cast<char*>(base) + pageSize();
    if (mmap(bytes, fileSize, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        munmap(base, total);
        return fail();
    }
    *slot = {static_cast<char*>(base), total, bytes, fileSize, fd};
    size = fileSize;
    return bytes;
}

void unmapFileBytes(const char* bytes) {
    LeaseSignalBlocked blocked;
    Mapping* m = mappingOf(bytes);
    if (m == nullptr) return;
    munmap(m->base, m->total);
    if (m->fd >= 0) {
        fcntl(m->fd, F_SETLEASE, F_UNLCK);
        close(m->fd);
    }
    *m = Mapping{};
}

void releaseMappedPages(const char* from, const char* to) {
    LeaseSignalBlocked blocked;
    Mapping* m = mappingOf(from);
    // Pages of our own would come back as zeros: only the file's are handed back.
    if (m == nullptr || m->fd < 0) return;
    const auto lo = reinterpret_cast<uintptr_t>(from);
    const auto hi = reinterpret_cast<uintptr_t>(std::min<const char*>(to, m->bytes + m->size));
    const uintptr_t first = (lo + pageSize() - 1) / pageSize() * pageSize();
    const uintptr_t last = hi / pageSize() * pageSize();
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void copyMappedFilesIntoMemory() {
    LeaseSignalBlocked blocked;
    for (Mapping& m : gMappings)
        if (m.bytes != nullptr) copyIntoMemory(m);
}

bool repairMappedFault(const void* addr) {
    if (mappingOf(addr) == nullptr) return false;
    const auto page = reinterpret_cast<uintptr_t>(addr) / pageSize() * pageSize();
    return mmap(reinterpret_cast<void*>(page), pageSize(), PROT_READ,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
}

bool repairMappedRange(const void* from, size_t size) {
    const Mapping* m = mappingOf(from);
    // Pages of our own never vanish.
    if (m == nullptr || m->fd < 0) return false;
    struct stat st {};
    if (fstat(m->fd, &st) != 0) return false;
    const size_t present = std::min(m->size, static_cast<size_t>(std::max<off_t>(st.st_size, 0)));
    const auto first = reinterpret_cast<uintptr_t>(from) / pageSize() * pageSize();
    const uintptr_t lo = std::max(first, reinterpret_cast<uintptr_t>(m->bytes + roundUp(present)));
    const uintptr_t hi = std::min(reinterpret_cast<uintptr_t>(m->bytes + roundUp(m->size)),
                                  reinterpret_cast<uintptr_t>(from) + size);
    if (hi <= lo) return false;
    return mmap(reinterpret_cast<void*>(lo), roundUp(hi - lo), PROT_READ,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
}
