// The kernel stand-in on Windows: the eight services over the C run-time's
// files and heap. Files are always opened in binary mode, so reads and
// writes carry the file's bytes unchanged (no line-end translation) and the
// positions the filter sees are the file's own; handles are not inherited
// by child processes.
#include "host/kernel/corvane_kernel.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

// The kernel's open flags are this C run-time's own: the access mode and
// the append, create, truncate and exclusive bits pass through unchanged;
// whatever else is asked (text mode, inheritance) gives way to binary mode
// and no inheritance.
static_assert(KERNEL_OPEN_WRITE_ONLY == _O_WRONLY &&
                  KERNEL_OPEN_READ_WRITE == _O_RDWR &&
                  KERNEL_OPEN_APPEND == _O_APPEND &&
                  KERNEL_OPEN_CREATE == _O_CREAT &&
                  KERNEL_OPEN_TRUNCATE == _O_TRUNC &&
                  KERNEL_OPEN_EXCLUSIVE == _O_EXCL,
              "the kernel's open flags are the C run-time's");
static_assert(KERNEL_MODE_READ == _S_IREAD && KERNEL_MODE_WRITE == _S_IWRITE,
              "the kernel's permission bits are the C run-time's");

int osFlags(int32_t flags) {
  const int32_t passed = KERNEL_OPEN_WRITE_ONLY | KERNEL_OPEN_READ_WRITE |
                         KERNEL_OPEN_APPEND | KERNEL_OPEN_CREATE |
                         KERNEL_OPEN_TRUNCATE | KERNEL_OPEN_EXCLUSIVE;
  return (flags & passed) | _O_BINARY | _O_NOINHERIT;
}

// A new file is always readable; read-only unless the write bit is given.
int osMode(int32_t mode) {
  int m = _S_IREAD;
  if (mode & KERNEL_MODE_WRITE)
    m |= _S_IWRITE;
  return m;
}

// The C run-time takes unsigned int counts but returns int: keep a count in
// the range of the result.
unsigned int clampCount(uint32_t count) {
  return count > 0x7fffffffu ? 0x7fffffffu : count;
}

} // namespace

extern "C" {

int32_t XBM_CALL FileOpen(const char *name, int32_t flags, int32_t mode) {
  if (name == nullptr)
    return KERNEL_INVALID_HANDLE;
  const int fd = _open(name, osFlags(flags), osMode(mode));
  return fd < 0 ? KERNEL_INVALID_HANDLE : fd;
}

int32_t XBM_CALL FileClose(int32_t handle) {
  return _close(handle) == 0 ? 0 : -1;
}

int32_t XBM_CALL FileRead(int32_t handle, void *buffer, uint32_t count) {
  const int n = _read(handle, buffer, clampCount(count));
  return n < 0 ? -1 : n;
}

int32_t XBM_CALL FileWrite(int32_t handle, const void *buffer, uint32_t count) {
  const int n = _write(handle, buffer, clampCount(count));
  return n < 0 ? -1 : n;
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
  const __int64 position = _lseeki64(handle, offset, whence);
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
