// The kernel stand-in's system calls on POSIX systems (host/kernel/os.h).
// 64-bit file offsets on every target, so that positions compare alike.
#define _FILE_OFFSET_BITS 64

#include "host/kernel/os.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/services.h"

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

namespace corvane_os {

int open(const char *name, int32_t flags, int32_t mode) {
  return ::open(name, osFlags(flags), osMode(mode));
}

bool close(int fd) {
  return ::close(fd) == 0;
}

int64_t read(int fd, void *buffer, size_t count) {
  return ::read(fd, buffer, count);
}

int64_t write(int fd, const void *buffer, size_t count) {
  return ::write(fd, buffer, count);
}

int64_t seek(int fd, int64_t offset, Whence whence) {
  const int w = whence == Whence::Start     ? SEEK_SET
                : whence == Whence::Current ? SEEK_CUR
                                            : SEEK_END;
  return ::lseek(fd, static_cast<off_t>(offset), w);
}

bool isRegularFile(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace corvane_os
