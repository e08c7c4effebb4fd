// POSIX implementation of the tool's system interface.
#include "host/tool/platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "filter/version.h"
#include "kernel/services.h"

namespace platform {

namespace {

// Links followed before a chain counts as a loop, as the system's own limit.
constexpr int kMaxLinks = 40;

// The guarded temporary folder, as the signal handler needs it: descriptors
// of the folder and of its parent, so that the handler depends on no
// current folder, and plain names in fixed buffers, since a handler may not
// allocate. A conversion makes at most a few files in its folder.
constexpr int kGuardedFiles = 4;
int gParentFd = -1;
int gFolderFd = -1;
char gFolderName[NAME_MAX + 1];
char gFileNames[kGuardedFiles][NAME_MAX + 1];
volatile sig_atomic_t gFileUsed[kGuardedFiles];
volatile sig_atomic_t gGuarding = 0;
volatile sig_atomic_t gProgressShown = 0;

// The signals whose default action ends the process, but SIGKILL and
// SIGSTOP, which cannot be caught, and SIGXFSZ, which is ignored instead.
// The first ones come from outside and are held off while a file is
// written over in place; the faults after them are raised by the process
// itself and cannot wait.
const int kOutsideSignals[] = {
    SIGHUP,    SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    SIGXCPU,   SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
};
const int kFaultSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS,
                             SIGFPE, SIGSEGV, SIGSYS};

// Only async-signal-safe calls: write, unlinkat, signal, raise. The signal
// is blocked while its handler runs, so the raise takes effect, with the
// default action, as the handler returns.
extern "C" void onStopSignal(int signalNumber) {
  const int saved = errno;
  if (gProgressShown) {
    static const char kClear[] = "\r\033[K";
    const ssize_t ignored = write(STDERR_FILENO, kClear, sizeof kClear - 1);
    (void)ignored;
    gProgressShown = 0;
  }
  if (gGuarding) {
    for (int i = 0; i < kGuardedFiles; ++i)
      if (gFileUsed[i])
        unlinkat(gFolderFd, gFileNames[i], 0);
    unlinkat(gParentFd, gFolderName, AT_REMOVEDIR);
  }
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
  errno = saved;
}

// A signal the tool was started with ignored (nohup, a background job)
// stays ignored.
void handle(int signalNumber) {
  struct sigaction old;
  if (sigaction(signalNumber, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
    return;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = onStopSignal;
  sigfillset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

sigset_t outsideSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : kOutsideSignals)
    sigaddset(&set, signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    sigaddset(&set, signalNumber);
  return set;
}

sigset_t gHeldMask;
int gHoldDepth = 0;

void copyName(char (&to)[NAME_MAX + 1], const std::string &name) {
  const size_t n = name.size() < NAME_MAX ? name.size() : NAME_MAX;
  memcpy(to, name.data(), n);
  to[n] = '\0';
}

// The folder part of `path` ("." when it has none) and its last part.
std::string folderPart(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".")
         : slash == 0               ? std::string("/")
                                    : path.substr(0, slash);
}

int openFlags(int32_t flags) {
  int os = O_CLOEXEC;
  switch (flags & 3) {
  case KERNEL_OPEN_WRITE_ONLY:
    os |= O_WRONLY;
    break;
  case KERNEL_OPEN_READ_WRITE:
    os |= O_RDWR;
    break;
  default:
    os |= O_RDONLY;
  }
  if ((flags & KERNEL_OPEN_APPEND) != 0)
    os |= O_APPEND;
  if ((flags & KERNEL_OPEN_CREATE) != 0)
    os |= O_CREAT;
  if ((flags & KERNEL_OPEN_TRUNCATE) != 0)
    os |= O_TRUNC;
  if ((flags & KERNEL_OPEN_EXCLUSIVE) != 0)
    os |= O_EXCL;
  return os;
}

// Random letters for a folder's name (mkdtemp's, made relative to a
// descriptor).
std::string randomName(unsigned attempt) {
  static const char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t seed = static_cast<uint64_t>(now.tv_nsec) ^
                  (static_cast<uint64_t>(now.tv_sec) << 20) ^
                  (static_cast<uint64_t>(getpid()) << 40) ^
                  (static_cast<uint64_t>(attempt) * 0x9E3779B97F4A7C15u);
  std::string name;
  for (int i = 0; i < 6; ++i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    name += kLetters[(seed >> 33) % 62];
  }
  return name;
}

// Renames without replacing what is there (a folder would replace an empty
// one of the same name).
int renameNoReplace(int fromFd, const char *from, int toFd, const char *to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(fromFd, from, toFd, to, RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return -1;
#endif
  if (faccessat(toFd, to, F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return renameat(fromFd, from, toFd, to);
}

// The access control list of a file, as the system keeps it in the
// attribute system.posix_acl_access: a version word, then entries of a
// 16-bit tag, 16-bit permission bits and a 32-bit id.
constexpr char kAclAttribute[] = "system.posix_acl_access";
constexpr uint16_t kAclGroupObject = 0x04;
// The permission bits of the list's group entry (not of its mask), or -1.
int aclGroupBits(const std::vector<char> &acl) {
  constexpr size_t kHeader = 4, kEntry = 8;
  for (size_t at = kHeader; at + kEntry <= acl.size(); at += kEntry) {
    // Little-endian words, whatever the machine's order.
    const unsigned char *entry =
        reinterpret_cast<const unsigned char *>(acl.data()) + at;
    const unsigned tag = entry[0] | entry[1] << 8;
    if (tag == kAclGroupObject)
      return entry[2] & 7;
  }
  return -1;
}

bool attributeNames(const std::string &path, std::vector<char> &names) {
  for (;;) {
    const ssize_t n = listxattr(path.c_str(), nullptr, 0);
    if (n < 0)
      return errno == ENOTSUP;
    names.resize(static_cast<size_t>(n));
    const ssize_t got = listxattr(path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE)
      return false;
  }
}

bool attributeValue(const std::string &path, const char *name,
                    std::vector<char> &value) {
  for (;;) {
    const ssize_t n = getxattr(path.c_str(), name, nullptr, 0);
    if (n < 0)
      return false;
    value.resize(static_cast<size_t>(n));
    const ssize_t got =
        getxattr(path.c_str(), name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE)
      return false;
  }
}

} // namespace

Library loadLibrary(const std::string &path, std::string &error) {
  Library library;
  library.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library.handle == nullptr) {
    const char *reason = dlerror();
    error = reason != nullptr ? reason : "cannot load";
  }
  return library;
}

std::string sharedLibraryName(const std::string &base) {
  // The run-time name, with the interface's major version, as the loader
  // knows it: the bare name is for linkers and comes with the headers.
  return "lib" + base + ".so." + std::to_string(XBM_FILTER_VERSION_MAJOR);
}

void *findSymbol(Library library, const char *name, int) {
  return library.handle == nullptr ? nullptr : dlsym(library.handle, name);
}

std::string executableFolder() {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), PATH_MAX);
  if (n <= 0)
    return std::string();
  std::string path(buffer.data(), static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string environment(const char *name) {
  const char *value = getenv(name);
  return value != nullptr ? value : std::string();
}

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

std::string followLinks(const std::string &path, std::string &error) {
  std::string at = path;
  std::vector<char> buffer(PATH_MAX + 1);
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat st;
    bool open = false;
    // A descriptor's name (/proc/self/fd/N) links to no path to be
    // followed; the chain ends there.
    if (descriptorNamed(at, open) >= 0)
      return at;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return at;
    const ssize_t n = readlink(at.c_str(), buffer.data(), PATH_MAX);
    if (n < 0) {
      error = strerror(errno);
      return std::string();
    }
    const std::string target(buffer.data(), static_cast<size_t>(n));
    const size_t slash = at.rfind('/');
    // A relative link is read from the folder that holds it.
    at = target[0] == '/' || slash == std::string::npos
             ? target
             : at.substr(0, slash + 1) + target;
  }
  error = strerror(ELOOP);
  return std::string();
}

Kept keepAttributes(const std::string &old, const Folder &folder,
                    const std::string &name, std::string &error) {
  struct stat st;
  if (stat(old.c_str(), &st) != 0) {
    error = strerror(errno);
    return Kept::Failed;
  }
  const int fd = openat(folder.handle, name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = strerror(errno);
    return Kept::Failed;
  }
  Kept kept = Kept::All;
  std::string missed;
  // Owner and group first (a change of owner clears the set-ID bits); a
  // process that may not give the file away may still keep its group.
  if (fchown(fd, st.st_uid, st.st_gid) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // The new file stays the process's own.
  }
  std::vector<char> names, value, acl;
  const bool listed = attributeNames(old, names);
  const bool hasAcl = attributeValue(old, kAclAttribute, acl);
  // With an access control list, the mode's group bits are its mask; the
  // new file's bits take the list's group entry instead until the list is
  // copied, so that it never allows more than the old file did.
  mode_t mode = st.st_mode & 07777;
  const int groupBits = hasAcl ? aclGroupBits(acl) : -1;
  if (groupBits >= 0)
    mode = (mode & ~static_cast<mode_t>(070)) |
           static_cast<mode_t>(groupBits << 3);
  // A list the new file took from its folder's default, which the old file
  // did not have, goes: the new file allows what the old one did.
  if (!hasAcl && fremovexattr(fd, kAclAttribute) != 0 && errno != ENODATA &&
      errno != ENOTSUP) {
    kept = Kept::NotAll;
    missed = "the lack of an access control list (" +
             std::string(strerror(errno)) + ")";
  }
  if (fchmod(fd, mode) != 0) {
    error = strerror(errno);
    close(fd);
    return Kept::Failed;
  }
  if (!listed) {
    kept = Kept::NotAll;
    missed += std::string(missed.empty() ? "" : ", ") +
              "its extended attributes (" + strerror(errno) + ")";
  }
  for (size_t at = 0; listed && at < names.size();) {
    const char *attribute = names.data() + at;
    at += strlen(attribute) + 1;
    if (!attributeValue(old, attribute, value) ||
        fsetxattr(fd, attribute, value.data(), value.size(), 0) != 0) {
      const int reason = errno;
      // One the system set on the new file by itself is kept if the same.
      std::vector<char> fresh(value.size() + 1);
      const ssize_t n = fgetxattr(fd, attribute, fresh.data(), fresh.size());
      if (n == static_cast<ssize_t>(value.size()) &&
          memcmp(fresh.data(), value.data(), value.size()) == 0)
        continue;
      kept = Kept::NotAll;
      missed += std::string(missed.empty() ? "" : ", ") + "the attribute " +
                attribute + " (" + strerror(reason) + ")";
    }
  }
  close(fd);
  if (kept == Kept::NotAll)
    error = missed;
  return kept;
}

std::string systemTemporaryFolder() {
  const std::string folder = environment("TMPDIR");
  return folder.empty() ? std::string("/tmp") : folder;
}

bool temporaryFolderFromEnvironment() {
  return !environment("TMPDIR").empty();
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

// The folder is made under a name of its own, locked, and only then given
// its searched-for name, so that a run clearing away stale folders never
// sees one that is not yet locked.
bool makeTemporaryFolder(const Folder &parent, const std::string &prefix,
                         Folder &made, std::string &error) {
  constexpr unsigned kAttempts = 100;
  for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string letters = randomName(attempt);
    const std::string building = ".xbm-new-" + letters;
    const std::string name = prefix + letters;
    if (mkdirat(parent.handle, building.c_str(), 0700) != 0) {
      if (errno == EEXIST)
        continue;
      error = strerror(errno);
      return false;
    }
    const int fd = openat(parent.handle, building.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        renameNoReplace(parent.handle, building.c_str(), parent.handle,
                        name.c_str()) != 0) {
      const int reason = errno;
      if (fd >= 0)
        close(fd);
      unlinkat(parent.handle, building.c_str(), AT_REMOVEDIR);
      if (reason == EEXIST || reason == ENOTEMPTY)
        continue;
      error = strerror(reason);
      return false;
    }
    made.handle = fd;
    made.path = pathIn(parent, name);
    return true;
  }
  error = "every name tried was taken";
  return false;
}

void removeStaleFolders(const Folder &parent, const std::string &prefix) {
  const int listFd =
      openat(parent.handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0)
    return;
  DIR *dir = fdopendir(listFd);
  if (dir == nullptr) {
    close(listFd);
    return;
  }
  std::vector<std::string> stale;
  while (const struct dirent *entry = readdir(dir))
    if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
      stale.push_back(entry->d_name);
  closedir(dir);
  for (const std::string &name : stale) {
    const int fd = openat(parent.handle, name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
      continue;
    struct stat st;
    // Another user's folder, or one whose run is still going, stays.
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() ||
        flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      continue;
    }
    const int inner = dup(fd);
    DIR *files = inner >= 0 ? fdopendir(inner) : nullptr;
    if (files != nullptr) {
      std::vector<std::string> names;
      while (const struct dirent *entry = readdir(files))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
          names.push_back(entry->d_name);
      closedir(files);
      for (const std::string &file : names)
        unlinkat(fd, file.c_str(), 0);
    } else if (inner >= 0) {
      close(inner);
    }
    unlinkat(parent.handle, name.c_str(), AT_REMOVEDIR);
    close(fd);
  }
}

int32_t openFileIn(const Folder &folder, const std::string &name,
                   int32_t flags) {
  // A new file is made as any program makes one: 0666, less the umask.
  return openat(folder.handle, name.c_str(), openFlags(flags), 0666);
}

bool removeFileIn(const Folder &folder, const std::string &name) {
  return unlinkat(folder.handle, name.c_str(), 0) == 0;
}

bool removeFolderIn(const Folder &parent, const std::string &name) {
  return unlinkat(parent.handle, name.c_str(), AT_REMOVEDIR) == 0;
}

bool renameIn(const Folder &from, const std::string &fromName, const Folder &to,
              const std::string &toName, std::string &error) {
  if (renameat(from.handle, fromName.c_str(), to.handle, toName.c_str()) == 0)
    return true;
  error = strerror(errno);
  return false;
}

bool linkIn(const Folder &from, const std::string &fromName, const Folder &to,
            const std::string &toName, std::string &error) {
  if (linkat(from.handle, fromName.c_str(), to.handle, toName.c_str(), 0) == 0)
    return true;
  error = strerror(errno);
  return false;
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
  const int result = posix_fallocate(handle, 0, static_cast<off_t>(bytes));
  // A file system that cannot reserve room is written without.
  if (result == 0 || result == EOPNOTSUPP || result == EINVAL)
    return true;
  error = strerror(result);
  return false;
}

bool setFileLength(int32_t handle, int64_t bytes, std::string &error) {
  if (ftruncate(handle, static_cast<off_t>(bytes)) == 0)
    return true;
  error = strerror(errno);
  return false;
}

int64_t regularFileSize(int32_t handle) {
  struct stat st;
  if (fstat(handle < 0 ? STDIN_FILENO : handle, &st) != 0 ||
      !S_ISREG(st.st_mode))
    return -1;
  return static_cast<int64_t>(st.st_size);
}

int descriptorNamed(const std::string &path, bool &open) {
  open = false;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size())
    return -1;
  int fd = 0;
  for (size_t i = slash + 1; i < path.size(); ++i) {
    if (path[i] < '0' || path[i] > '9' || fd > 100000000)
      return -1;
    fd = fd * 10 + (path[i] - '0');
  }
  // The folder is this process's descriptor folder however it is named:
  // /proc/self/fd, /dev/fd or /proc/PID/fd.
  struct stat folder, own;
  if (stat(folderPart(path).c_str(), &folder) != 0 ||
      stat("/proc/self/fd", &own) != 0 || folder.st_dev != own.st_dev ||
      folder.st_ino != own.st_ino)
    return -1;
  open = fcntl(fd, F_GETFD) != -1;
  return fd;
}

void installSignalHandlers() {
  // A file-size limit makes a write fail with EFBIG, reported as any
  // failed write is, rather than ending the process.
  signal(SIGXFSZ, SIG_IGN);
  for (int signalNumber : kOutsideSignals)
    handle(signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    handle(signalNumber);
  for (int signalNumber : kFaultSignals)
    handle(signalNumber);
}

void guardFolder(const Folder &parent, const std::string &name,
                 const Folder &folder) {
  unguardFolder();
  copyName(gFolderName, name);
  gParentFd = fcntl(parent.handle, F_DUPFD_CLOEXEC, 0);
  gFolderFd = fcntl(folder.handle, F_DUPFD_CLOEXEC, 0);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gGuarding = 1;
}

void guardFile(const std::string &name) {
  for (int i = 0; i < kGuardedFiles; ++i)
    if (!gFileUsed[i]) {
      copyName(gFileNames[i], name);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      gFileUsed[i] = 1;
      return;
    }
}

void unguardFile(const std::string &name) {
  for (int i = 0; i < kGuardedFiles; ++i)
    if (gFileUsed[i] && name == gFileNames[i])
      gFileUsed[i] = 0;
}

void unguardFolder() {
  gGuarding = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  for (int i = 0; i < kGuardedFiles; ++i)
    gFileUsed[i] = 0;
  if (gFolderFd >= 0)
    close(gFolderFd);
  if (gParentFd >= 0)
    close(gParentFd);
  gFolderFd = gParentFd = -1;
}

void holdStopSignals() {
  if (gHoldDepth++ > 0)
    return;
  const sigset_t stop = outsideSignals();
  sigprocmask(SIG_BLOCK, &stop, &gHeldMask);
}

void releaseStopSignals() {
  if (gHoldDepth == 0 || --gHoldDepth > 0)
    return;
  sigprocmask(SIG_SETMASK, &gHeldMask, nullptr);
}

void progressShown(bool shown) {
  gProgressShown = shown ? 1 : 0;
}

void testStop(const char *phase) {
  static const char *const wanted = getenv("XBM_TEST_STOP_AT");
  if (wanted != nullptr && strcmp(wanted, phase) == 0)
    raise(SIGSTOP);
}

bool currentFolder(Folder &folder, std::string &error) {
  // Held open rather than named: a folder whose path is longer than the
  // system's limit is still returned to.
  int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    fd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = strerror(errno);
    return false;
  }
  folder.handle = fd;
  folder.path = ".";
  return true;
}

bool changeFolder(const Folder &folder) {
  return fchdir(folder.handle) == 0;
}

int64_t readStandardInput(void *bytes, size_t count) {
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, bytes, count);
    if (n >= 0 || errno != EINTR)
      return n;
  }
}

bool writeDescriptor(int fd, const void *bytes, size_t count) {
  const int to = fd < 0 ? STDOUT_FILENO : fd;
  const char *p = static_cast<const char *>(bytes);
  while (count > 0) {
    const ssize_t n = write(to, p, count);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool writeStandardOutput(const void *bytes, size_t count) {
  return writeDescriptor(-1, bytes, count);
}

bool flushStandardOutput() {
  return fflush(stdout) == 0;
}

bool standardErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}
bool standardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

std::string lastErrorText() {
  return strerror(errno);
}

} // namespace platform
