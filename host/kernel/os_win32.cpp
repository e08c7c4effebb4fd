// The kernel stand-in's system calls on Windows (host/kernel/os.h), over
// the C run-time's files. Files are always opened in binary mode, so reads
// and writes carry the file's bytes unchanged (no line-end translation, no
// end of file at a Ctrl-Z byte) and positions are the file's own; handles
// are not inherited by child processes.
#include "host/kernel/os.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>

#include "kernel/services.h"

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

} // namespace

namespace corvane_os {

int open(const char *name, int32_t flags, int32_t mode) {
  return _open(name, osFlags(flags), osMode(mode));
}

int reopen(int fd, int32_t flags) {
  const int copy = _dup(fd);
  if (copy < 0)
    return -1;
  if (_lseeki64(copy, 0, SEEK_SET) != 0 ||
      ((flags & KERNEL_OPEN_TRUNCATE) != 0 && _chsize_s(copy, 0) != 0)) {
    _close(copy);
    return -1;
  }
  return copy;
}

bool close(int fd) {
  return _close(fd) == 0;
}

// The C run-time takes unsigned int counts and returns int; the kernel
// never asks for more than 0x7fffffff bytes.
int64_t read(int fd, void *buffer, size_t count) {
  return _read(fd, buffer, static_cast<unsigned int>(count));
}

int64_t write(int fd, const void *buffer, size_t count) {
  return _write(fd, buffer, static_cast<unsigned int>(count));
}

int64_t seek(int fd, int64_t offset, Whence whence) {
  const int w = whence == Whence::Start     ? SEEK_SET
                : whence == Whence::Current ? SEEK_CUR
                                            : SEEK_END;
  return _lseeki64(fd, offset, w);
}

bool isRegularFile(int fd) {
  struct _stati64 st;
  return _fstati64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}

} // namespace corvane_os
