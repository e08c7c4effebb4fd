// The kernel stand-in: the eight services over the operating system's files
// and the C heap. Reads and writes go straight to the system (no buffering),
// so the positions the filter sees are the file's own.
#include "host/kernel/corvane_kernel.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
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

// The C run-time's permission bits: a new file is always readable (the read
// bit changes nothing there), and writable when the write bit is given. The
// system's umask applies as usual.
mode_t osMode(int32_t mode) {
  mode_t m = 0444;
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

int32_t XBM_CALL FileWrite(int32_t handle, const void *buffer, uint32_t count) {
  if (count > 0x7fffffffu)
    count = 0x7fffffffu;
  const ssize_t n = write(handle, buffer, count);
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

int32_t XBM_CALL FileSeek(int32_t handle, int32_t offset, int32_t origin) {
  // Origins are the C run-time's: 0 the start, 1 the current position, 2 the
  // end of the file.
  const int whence = origin == KERNEL_SEEK_SET   ? SEEK_SET
                     : origin == KERNEL_SEEK_CUR ? SEEK_CUR
                     : origin == 2               ? SEEK_END
                                                 : -1;
  if (whence < 0)
    return -1;
  const off_t position = lseek(handle, offset, whence);
  return (position < 0 || position > 0x7fffffff)
             ? -1
             : static_cast<int32_t>(position);
}

void *XBM_CALL MemAlloc(uint32_t size) {
  return malloc(size == 0 ? 1 : size);
}

void XBM_CALL MemFree(void *pointer) {
  free(pointer);
}

// Keeps up to CORVANE_BITMAP_MAX_COLOURS colours inside the bitmap record
// (host/kernel/corvane_kernel.h); returns the number kept, or -1 for a null
// bitmap, null colours with a non-zero count or a negative count.
int32_t XBM_CALL SetBitmapPalette(void *bitmap, const void *colours,
                                  int32_t count) {
  if (bitmap == nullptr || count < 0 || (colours == nullptr && count > 0))
    return -1;
  const int32_t kept =
      count < CORVANE_BITMAP_MAX_COLOURS ? count : CORVANE_BITMAP_MAX_COLOURS;
  unsigned char *record = static_cast<unsigned char *>(bitmap);
  if (kept > 0)
    memcpy(record + CORVANE_BITMAP_COLOURS, colours,
           static_cast<size_t>(kept) * CORVANE_COLOUR_SIZE);
  memcpy(record + CORVANE_BITMAP_COLOUR_COUNT, &kept, sizeof kept);
  return kept;
}

} // extern "C"
