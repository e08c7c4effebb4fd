// The kernel stand-in: the eight services over the operating system's files
// and the C heap.
#include "kernel/services.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

int osFlags(int32_t flags) {
  int os = O_RDONLY;
  switch (flags & 0x3) {
  case KERNEL_OPEN_WRITE_ONLY:
    os = O_WRONLY;
    break;
  case KERNEL_OPEN_READ_WRITE:
    os = O_RDWR;
    break;
  default:
    break;
  }
  if (flags & KERNEL_OPEN_APPEND)
    os |= O_APPEND;
  if (flags & KERNEL_OPEN_CREATE)
    os |= O_CREAT;
  if (flags & KERNEL_OPEN_TRUNCATE)
    os |= O_TRUNC;
  if (flags & KERNEL_OPEN_EXCLUSIVE)
    os |= O_EXCL;
  return os | O_CLOEXEC;
}

mode_t osMode(int32_t mode) {
  mode_t m = 0;
  if (mode & KERNEL_MODE_READ)
    m |= 0444;
  if (mode & KERNEL_MODE_WRITE)
    m |= 0222;
  return m;
}

} // namespace

extern "C" {

int32_t XBM_CALL FileOpen(const char *name, int32_t flags, int32_t mode) {
  if (name == nullptr)
    return KERNEL_INVALID_HANDLE;
  const int fd = open(name, osFlags(flags), osMode(mode));
  return fd < 0 ? KERNEL_INVALID_HANDLE : fd;
}

int32_t XBM_CALL FileClose(int32_t handle) {
  return close(handle) == 0 ? 0 : -1;
}

int32_t XBM_CALL FileRead(int32_t handle, void *buffer, uint32_t count) {
  if (count > 0x7fffffffu)
    count = 0x7fffffffu;
  const ssize_t n = read(handle, buffer, count);
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

int32_t XBM_CALL FileWrite(int32_t handle, const void *buffer,
                           uint32_t count) {
  if (count > 0x7fffffffu)
    count = 0x7fffffffu;
  const ssize_t n = write(handle, buffer, count);
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

int32_t XBM_CALL FileSeek(int32_t handle, int32_t offset, int32_t origin) {
  const int whence = origin == KERNEL_SEEK_SET   ? SEEK_SET
                     : origin == KERNEL_SEEK_CUR ? SEEK_CUR
                                                 : -1;
  if (whence < 0)
    return -1;
  const off_t position = lseek(handle, offset, whence);
  return (position < 0 || position > 0x7fffffff)
             ? -1
             : static_cast<int32_t>(position);
}

void *XBM_CALL MemAlloc(uint32_t size) { return malloc(size == 0 ? 1 : size); }

void XBM_CALL MemFree(void *pointer) { free(pointer); }

int32_t XBM_CALL SetBitmapPalette(void *, const void *, int32_t) { return 1; }

} // extern "C"
