// The kernel's open flags (kernel/services.h, the C run-time's) in a POSIX
// system's own, for every POSIX program of the tree that opens files for
// the filter: the stand-in kernel, the reference host's own files and the
// benchmark's kernel of plain system calls. Access mode 3 is no mode the
// C run-time knows: read-only. Descriptors are closed on exec.
#ifndef XBM_HOST_KERNEL_POSIX_OPEN_FLAGS_H
#define XBM_HOST_KERNEL_POSIX_OPEN_FLAGS_H

#include <fcntl.h>
#include <stdint.h>

#include "kernel/services.h"

static inline int posixOpenFlags(int32_t flags) {
  int os = O_CLOEXEC;
  switch (flags & 0x3) {
  case KERNEL_OPEN_WRITE_ONLY:
    os |= O_WRONLY;
    break;
  case KERNEL_OPEN_READ_WRITE:
    os |= O_RDWR;
    break;
  default:
    os |= O_RDONLY;
  }
  if ((flags & KERNEL_OPEN_APPEND) != 0)
    os |= O_APPEND;
  if ((flags & KERNEL_OPEN_CREATE) != 0)
    os |= O_CREAT;
  if ((flags & KERNEL_OPEN_TRUNCATE) != 0)
    os |= O_TRUNC;
  if ((flags & KERNEL_OPEN_EXCLUSIVE) != 0)
    os |= O_EXCL;
  return os;
}

#endif
