// Large files mapped read-only instead of read, so that opening one costs the page cache the
// kernel keeps anyway rather than a second copy of the file in the editor.
//
// A mapping is only made while it is safe: the file is held under a read lease, so another
// program that opens it for writing or truncates it waits until the lease is given back. When
// that happens the mapped bytes are first copied into memory of the editor's own, in place
// (the text keeps its addresses), and the lease is given back; the same happens before the
// editor stops on ^Z, since a stopped program cannot answer. Where no lease can be had (a file
// of another user, a file system without leases, a file open for writing elsewhere) the file is
// read as before. Should a mapped page still vanish (the editor held stopped past the kernel's
// lease-break time while the file was cut short), the missing bytes read as NUL bytes instead of
// ending the program.
#pragma once

#include <cstddef>
#include <string>

// The file at `path` mapped read-only, with `headerSize` writable bytes (at most 256) just
// before the first byte for the caller's bookkeeping; nullptr when the file is smaller than
// `minSize`, over 4 GiB, not a regular file or cannot be held under a lease (read it instead).
// `size` receives the file's size.
char* mapFileBytes(const std::string& path, size_t headerSize, size_t minSize, size_t& size);

// Gives back a mapping made by mapFileBytes.
void unmapFileBytes(const char* bytes);

// The memory of pages in [from, to) of a mapped file that were read is handed back; they are
// read again from the page cache when next needed. Does nothing outside such a mapping, or
// once its bytes are the editor's own.
void releaseMappedPages(const char* from, const char* to);

// Every mapped file copied into the editor's memory and its lease given back. Async-signal-safe.
void copyMappedFilesIntoMemory();

// For a SIGBUS at `addr`: when it lies in a mapped file, the page reads as zeros from now on and
// true is returned (the faulting read may go on). Async-signal-safe.
bool repairMappedFault(const void* addr);

// For a system call that failed with EFAULT on `size` bytes at `from`: the kernel reports a
// vanished page of a mapped file to its own reads that way, not by SIGBUS. The pages there past
// the file's present end read as zeros from now on; true when there were any, so that the call
// is worth one more try. Async-signal-safe.
bool repairMappedRange(const void* from, size_t size);
