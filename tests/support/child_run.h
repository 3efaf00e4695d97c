// Running part of a test in a forked child process, for what must not touch the test program
// itself: acting as another user, resource limits, a mount namespace of its own, dying of a
// signal. The child reports one string back through a pipe.
#pragma once

#include <functional>
#include <string>

struct ChildResult {
    bool exited = false;  // ended through _exit; otherwise killed by `signal`
    int code = 0;
    int signal = 0;
    std::string report;  // what the body returned (empty when it never returned)
};

// Runs `body` in a forked child and waits for it. The child ends with _exit(0) once the body
// returns, so no fixture teardown or exit handler runs twice.
ChildResult runInChild(const std::function<std::string()>& body);

// Why the tests cannot act as another user here, or "" when they can (root, and a user nobody).
std::string whyNoOtherUser();

// In a child: becomes the user nobody with the group nogroup. "" on success, else why not.
std::string becomeNobody();

// In a child: a private mount namespace with a tmpfs of `bytes` mounted on the folder `dir`.
// "" on success, else why not (no privilege, no namespaces).
std::string mountSmallTmpfs(const std::string& dir, unsigned long bytes);

// In a child: limits the address space to what the process uses now plus `extraBytes`, so that
// a bigger allocation fails. False when the limit cannot be set.
bool limitAddressSpace(unsigned long extraBytes);

// The owner of a file, or -1 when it cannot be looked at.
long ownerOf(const std::string& path);

// True when the sanitizer that the tests may be built with ends the process on a failed
// allocation, so that running out of memory cannot be watched from inside.
bool allocationFailureKillsProcess();

// In a child: the lease this process holds on `path` taken away without its notice arriving,
// as the kernel does once a program has sat stopped past the lease-break time. How many
// descriptors let go of one.
int dropLeaseSilently(const std::string& path);
