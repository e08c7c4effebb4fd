// A kernel that keeps its files in memory: the eight services defined in
// the program that links this file (with CORVANE_KERNEL_BUILD), so that the
// filter binds to them in place of the kernel stand-in's. Two programs use
// it: the in-process benchmark (bench_filter_memory), which measures the
// filter's own work apart from the file system, and the web page's module
// (host/web), where the page hands in a file's bytes and takes the saved
// bytes back.
//
// Files are named byte arrays that live until removed; a handle is a
// position in one of them. One thread only.
#ifndef XBM_HOST_KERNEL_MEMORY_KERNEL_H
#define XBM_HOST_KERNEL_MEMORY_KERNEL_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// Size of the named file, or -1 when there is none.
int64_t memoryFileSize(const std::string &name);

// The named file's bytes (valid until the file is next written or removed),
// or null when there is none; `size` gets its size.
const unsigned char *memoryFileBytes(const std::string &name, size_t &size);

// Makes the named file `size` bytes long, replacing any file of that name,
// and returns its bytes for the caller to fill (valid as memoryFileBytes'
// are). Throws std::bad_alloc when there is no memory for them; the
// services themselves never throw (a failed call instead).
unsigned char *memoryFileCreate(const std::string &name, size_t size);

// Forgets the named file and frees its bytes.
void memoryFileRemove(const std::string &name);

// Number of FileOpen calls served so far: 0 means the filter is bound to
// some other kernel.
int64_t memoryKernelOpens();

#endif
