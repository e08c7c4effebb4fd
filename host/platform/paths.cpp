// Paths and folders, reached through the system's own path resolution:
// what a path names, folders held open and the files in them, the current
// folder.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/kernel/posix_open_flags.h"
#include "host/platform/platform.h"

namespace platform {

char pathSeparator() {
  return '/';
}
bool isPathSeparator(char c) {
  return c == '/';
}

bool fileExists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

PathFacts pathFacts(const std::string &path) {
  PathFacts facts;
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return facts;
  facts.kind = S_ISREG(st.st_mode)   ? PathKind::Regular
               : S_ISDIR(st.st_mode) ? PathKind::Folder
                                     : PathKind::Special;
  facts.links = static_cast<uint32_t>(st.st_nlink);
  return facts;
}

bool isSymbolicLink(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool openFolder(const std::string &path, Folder &folder, std::string &error) {
  const char *at = path.empty() ? "." : path.c_str();
  // A folder the process may search but not read is still opened, for
  // work in it by name.
  int fd = open(at, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES)
    fd = open(at, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = strerror(errno);
    return false;
  }
  folder.handle = fd;
  folder.path = path.empty() ? std::string(".") : path;
  return true;
}

void closeFolder(Folder &folder) {
  if (folder.handle >= 0)
    close(folder.handle);
  folder.handle = -1;
}

std::string pathIn(const Folder &folder, const std::string &name) {
  return folder.path == "/" ? "/" + name : folder.path + "/" + name;
}

int32_t openFileIn(const Folder &folder, const std::string &name,
                   int32_t flags) {
  // A new file is made as any program makes one: 0666, less the umask.
  return openat(folder.handle, name.c_str(), posixOpenFlags(flags), 0666);
}

} // namespace platform
