// Open files, by their descriptor: what they are and whose.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/platform/platform.h"

namespace platform {

namespace {

// Fills what a stat record alone can tell; facts.appends is left as it was, because append mode
// belongs to an open descriptor.
void describe(const struct stat &st, FileFacts &facts) {
  facts.kind = S_ISREG(st.st_mode)   ? PathKind::Regular
               : S_ISDIR(st.st_mode) ? PathKind::Folder
                                     : PathKind::Special;
  facts.links = static_cast<uint32_t>(st.st_nlink);
  facts.device = static_cast<uint64_t>(st.st_dev);
  facts.inode = static_cast<uint64_t>(st.st_ino);
  // Root may give the file its owner back; anyone else owns it or not.
  facts.mine = st.st_uid == geteuid() || geteuid() == 0;
  // An empty regular file gives 0, so -1 marks a folder, pipe or device without ambiguity.
  facts.size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
}

} // namespace

bool fileFacts(int32_t handle, FileFacts &facts) {
  struct stat st;
  if (fstat(handle, &st) != 0)
    return false;
  describe(st, facts);
  // If the flags cannot be read, appends becomes false and the call still succeeds.
  const int flags = fcntl(handle, F_GETFL);
  facts.appends = flags != -1 && (flags & O_APPEND) != 0;
  return true;
}

// Follows symbolic links, so the facts are the target's, and a dangling link returns false.
bool pathFileFacts(const std::string &path, FileFacts &facts) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return false;
  describe(st, facts);
  return true;
}

// Looks the name up from the held folder descriptor, so a relative name still resolves there after
// the folder is renamed.
bool entryFacts(const Folder &folder, const std::string &name,
                FileFacts &facts) {
  struct stat st;
  if (fstatat(folder.handle, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  describe(st, facts);
  if (S_ISLNK(st.st_mode))
    facts.kind = PathKind::Special;
  return true;
}

// A negative handle stands for standard input here, whereas closeHandle ignores one.
int64_t regularFileSize(int32_t handle) {
  struct stat st;
  if (fstat(handle < 0 ? STDIN_FILENO : handle, &st) != 0 ||
      !S_ISREG(st.st_mode))
    return -1;
  return static_cast<int64_t>(st.st_size);
}

void closeHandle(int32_t handle) {
  if (handle >= 0)
    close(handle);
}

} // namespace platform
