// Writing a file over in place: its lock, room for the new image, its
// length.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "host/platform/platform.h"

namespace platform {

Lock tryLockFile(int32_t handle, std::string &error) {
  if (flock(handle, LOCK_EX | LOCK_NB) == 0)
    return Lock::Taken;
  if (errno == EWOULDBLOCK)
    return Lock::Busy;
  error = strerror(errno);
  return Lock::Failed;
}

bool lockFile(int32_t handle, std::string &error) {
  while (flock(handle, LOCK_EX) != 0)
    if (errno != EINTR) {
      error = strerror(errno);
      return false;
    }
  return true;
}

bool reserveSpace(int32_t handle, int64_t bytes, std::string &error) {
  if (bytes == 0)
    return true;
  // fallocate itself, not posix_fallocate: where the file system cannot
  // reserve room, the C library's stand-in would read the file, which is
  // open for writing only.
  if (fallocate(handle, 0, 0, static_cast<off_t>(bytes)) == 0)
    return true;
  if (errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
    error = strerror(errno);
    return false;
  }
  // No reservation: the free space must hold what the file grows by.
  struct stat st;
  struct statvfs fs;
  if (fstat(handle, &st) != 0 || fstatvfs(handle, &fs) != 0)
    return true;
  const int64_t grows = bytes - static_cast<int64_t>(st.st_size);
  const uint64_t unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  const uint64_t free = static_cast<uint64_t>(fs.f_bavail) * unit;
  // Room for the blocks that grow, and one block of the file system's own.
  if (grows <= 0 || static_cast<uint64_t>(grows) + unit <= free)
    return true;
  error = strerror(ENOSPC);
  return false;
}

bool setFileLength(int32_t handle, int64_t bytes, std::string &error) {
  if (ftruncate(handle, static_cast<off_t>(bytes)) == 0)
    return true;
  error = strerror(errno);
  return false;
}

} // namespace platform
