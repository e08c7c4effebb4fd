// Opening OUT as the shell's `> OUT` opens it: by the system's own path
// resolution, so that its rules on links (fs.protected_symlinks), its
// permissions and its mounts decide; and the names of descriptors.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/platform/platform.h"

namespace platform {

Opened openForWriting(const std::string &path, int32_t &handle,
                      std::string &error) {
  handle = -1;
  // Not blocking first: a FIFO no one reads yet is then opened as the
  // shell opens it, waiting for its reader.
  int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENXIO)
    fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int reason = errno;
    if (reason == EISDIR)
      return Opened::Folder;
    if (reason == ENOENT)
      return isSymbolicLink(path) ? Opened::DanglingLink : Opened::Missing;
    error = strerror(reason);
    return Opened::Refused;
  }
  // The shell's open carries O_CREAT, and with it the system's rule on
  // other users' files in sticky folders (fs.protected_regular): a regular
  // file is asked for again so, and that open is the one kept.
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const int again =
        open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    const int reason = errno;
    close(fd);
    if (again < 0) {
      error = strerror(reason);
      return Opened::Refused;
    }
    fd = again;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1)
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  handle = fd;
  return Opened::File;
}

bool openForCreating(const std::string &path, int32_t &handle,
                     std::string &error) {
  handle = open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (handle >= 0)
    return true;
  error = strerror(errno);
  return false;
}

bool emptyFromStart(int32_t handle, std::string &error) {
  struct stat st;
  if (fstat(handle, &st) != 0 || !S_ISREG(st.st_mode))
    return true;
  if (lseek(handle, 0, SEEK_SET) == 0 && ftruncate(handle, 0) == 0)
    return true;
  error = strerror(errno);
  return false;
}

bool cutAtPosition(int32_t handle, std::string &error) {
  struct stat st;
  if (fstat(handle, &st) != 0 || !S_ISREG(st.st_mode))
    return true;
  const off_t at = lseek(handle, 0, SEEK_CUR);
  if (at >= 0 && (at >= st.st_size || ftruncate(handle, at) == 0))
    return true;
  error = strerror(errno);
  return false;
}

int descriptorNamed(const std::string &path, bool &open, bool &foreign) {
  open = foreign = false;
  if (path == "/dev/stdout" || path == "/dev/stderr" || path == "/dev/stdin") {
    const int fd = path == "/dev/stdin" ? 0 : path == "/dev/stdout" ? 1 : 2;
    open = fcntl(fd, F_GETFD) != -1;
    return fd;
  }
  const PathParts parts = splitPath(path);
  if (parts.folder == "." || parts.name.empty())
    return -1;
  int fd = 0;
  for (char c : parts.name) {
    if (c < '0' || c > '9' || fd > 100000000)
      return -1;
    fd = fd * 10 + (c - '0');
  }
  // The folder is this process's descriptor folder however it is named:
  // /proc/self/fd, /dev/fd or /proc/PID/fd, by its identity.
  const std::string &folder = parts.folder;
  struct stat at, own;
  if (stat(folder.c_str(), &at) != 0 || stat("/proc/self/fd", &own) != 0)
    return -1;
  if (at.st_dev != own.st_dev || at.st_ino != own.st_ino) {
    // Another process's descriptor folder: on the same file system as
    // this one's, and named so.
    struct stat proc;
    const size_t cut = folder.size() >= 3 ? folder.size() - 3 : 0;
    foreign = stat("/proc", &proc) == 0 && at.st_dev == proc.st_dev &&
              folder.compare(cut, std::string::npos, "/fd") == 0;
    return -1;
  }
  open = fcntl(fd, F_GETFD) != -1;
  return fd;
}

} // namespace platform
