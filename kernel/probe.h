// Writability probe of a caller's buffer.
//
// Every buffer the filter probes is one of its own or one a host hands it;
// a real probe of the address space (Windows' IsBadWritePtr) is unsafe in a
// multithreaded process, so on every platform the probe is a null check.
#ifndef XBM_KERNEL_PROBE_H
#define XBM_KERNEL_PROBE_H

#include <stddef.h>

inline bool xbmIsWritable(const void *buffer, size_t size) {
  (void)size;
  return buffer != nullptr;
}

#endif
