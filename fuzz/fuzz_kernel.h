// The kernel of the fuzz targets: the eight services over a few in-memory
// files, single-threaded and lean, with counts of live allocations and open
// handles so that every input can be checked for leaks.
//
// A file may be a read-only view of the fuzzer's input (no copy, so a read
// past the input's end shows as a sanitizer report) or a byte vector the
// filter writes. Reads may be limited to a few bytes per call, as a kernel
// that returns short counts would.
#ifndef XBM_FUZZ_FUZZ_KERNEL_H
#define XBM_FUZZ_FUZZ_KERNEL_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "kernel/services.h"

namespace fuzz_kernel {

// Forgets every file, handle and allocation record (it aborts when the
// filter left any allocation or handle behind: call expectClean first for a
// readable message).
void reset();
// A read-only file whose bytes are [data, data + size), not copied.
void putView(const std::string &name, const uint8_t *data, size_t size);
// The bytes of a file the filter wrote, or an empty vector.
std::vector<uint8_t> fileBytes(const std::string &name);
bool hasFile(const std::string &name);
// A handle opened as the host would (not counted as the filter's).
int32_t hostOpen(const std::string &name);
void hostClose(int32_t handle);
int64_t position(int32_t handle);
// Reads return at most this many bytes per call; 0: no limit.
void setReadLimit(uint32_t limit);

size_t liveAllocations();
size_t filterHandles();
// Aborts with a message when the filter holds an allocation or a handle.
void expectClean(const char *after);

} // namespace fuzz_kernel

// Aborts with a message: a property of the filter does not hold.
[[noreturn]] void fuzzFail(const char *what, long long a = 0, long long b = 0);
#define FUZZ_CHECK(cond, ...)                                                  \
  do {                                                                         \
    if (!(cond))                                                               \
      fuzzFail(#cond, ##__VA_ARGS__);                                          \
  } while (0)

#endif
