// The kernel stand-in's system calls on POSIX systems (host/kernel/os.h).
// 64-bit file offsets on every target, so that positions compare alike.
#define _FILE_OFFSET_BITS 64

#include "host/kernel/os.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/kernel/posix_open_flags.h"
#include "kernel/services.h"

namespace {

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
  return ::open(name, posixOpenFlags(flags), osMode(mode));
}

int reopen(int fd, int32_t flags) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0)
    return -1;
  if (::lseek(copy, 0, SEEK_SET) != 0 ||
      ((flags & KERNEL_OPEN_TRUNCATE) != 0 && ::ftruncate(copy, 0) != 0)) {
    ::close(copy);
    return -1;
  }
  return copy;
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
