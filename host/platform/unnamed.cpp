// Files without a name (O_TMPFILE): the tool's scratch files and new
// images, which nothing can leave behind, and the one step that gives a
// complete image its name.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "host/platform/platform.h"

namespace platform {

int32_t makeUnnamedFile(const Folder &folder, std::string &error) {
#ifdef O_TMPFILE
  const int fd =
      openat(folder.handle, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0)
    return fd;
  // EISDIR, EOPNOTSUPP: a system or file system without such files.
  error = errno == EISDIR || errno == EOPNOTSUPP
              ? "the file system has no unnamed files"
              : strerror(errno);
#else
  (void)folder;
  error = "the system has no unnamed files";
#endif
  return -1;
}

int32_t makeScratchFile(const Folder &folder, std::string &error) {
  const int32_t unnamed = makeUnnamedFile(folder, error);
  if (unnamed >= 0)
    return unnamed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ".xbm-scratch-" + randomLetters();
    holdSignals();
    const int fd = openat(folder.handle, name.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const int reason = errno;
    if (fd >= 0)
      unlinkat(folder.handle, name.c_str(), 0);
    releaseSignals();
    if (fd >= 0)
      return fd;
    if (reason != EEXIST) {
      error = strerror(reason);
      return -1;
    }
  }
  error = "every name tried was taken";
  return -1;
}

bool nameUnnamedFile(int32_t handle, const Folder &folder,
                     const std::string &name, std::string &error) {
  // Through the descriptor's name in /proc: linkat with AT_EMPTY_PATH would
  // need a privilege, this needs none. linkat never replaces a file.
  char own[64];
  snprintf(own, sizeof own, "/proc/self/fd/%d", static_cast<int>(handle));
  if (linkat(AT_FDCWD, own, folder.handle, name.c_str(), AT_SYMLINK_FOLLOW) ==
      0)
    return true;
  error = strerror(errno);
  return false;
}

bool renameIn(const Folder &folder, const std::string &fromName,
              const std::string &toName, std::string &error) {
  if (renameat(folder.handle, fromName.c_str(), folder.handle,
               toName.c_str()) == 0)
    return true;
  error = strerror(errno);
  return false;
}

bool removeFileIn(const Folder &folder, const std::string &name) {
  return unlinkat(folder.handle, name.c_str(), 0) == 0;
}

size_t longestName(const Folder &folder) {
  const long n = fpathconf(folder.handle, _PC_NAME_MAX);
  return n > 0 ? static_cast<size_t>(n) : 255;
}

std::string randomLetters() {
  static const char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned calls = 0;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t seed = static_cast<uint64_t>(now.tv_nsec) ^
                  (static_cast<uint64_t>(now.tv_sec) << 20) ^
                  (static_cast<uint64_t>(getpid()) << 40) ^
                  (static_cast<uint64_t>(++calls) * 0x9E3779B97F4A7C15u);
  std::string name;
  for (int i = 0; i < 8; ++i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    name += kLetters[(seed >> 33) % 62];
  }
  return name;
}

} // namespace platform
