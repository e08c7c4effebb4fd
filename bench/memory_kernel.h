// A kernel that keeps its files in memory, for the in-process benchmark
// (bench_filter_memory): the eight services are defined in the benchmark
// program itself and exported from it, so the filter binds to them in
// place of the kernel stand-in's, and what is measured is the filter's own
// work apart from the file system.
//
// Files are named byte arrays that live until removed; a handle is a
// position in one of them. One thread only.
#ifndef XBM_BENCH_MEMORY_KERNEL_H
#define XBM_BENCH_MEMORY_KERNEL_H

#include <stdint.h>

#include <string>

// Size of the named file, or -1 when there is none.
int64_t memoryFileSize(const std::string &name);

// Forgets the named file and frees its bytes.
void memoryFileRemove(const std::string &name);

// Number of FileOpen calls served so far: 0 means the filter is bound to
// some other kernel.
int64_t memoryKernelOpens();

#endif
