// POSIX implementation of the tool's system interface.
#include "host/tool/platform.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <vector>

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
volatile sig_atomic_t gFileCount = 0;
volatile sig_atomic_t gGuarding = 0;
const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Only async-signal-safe calls: unlinkat, signal, raise. The signal is
// blocked while its handler runs, so the raise takes effect, with the
// default action, as the handler returns.
extern "C" void onStopSignal(int signalNumber) {
  const int saved = errno;
  if (gGuarding) {
    for (sig_atomic_t i = 0; i < gFileCount; ++i)
      unlinkat(gFolderFd, gFileNames[i], 0);
    unlinkat(gParentFd, gFolderName, AT_REMOVEDIR);
  }
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
  errno = saved;
}

// A signal the tool was started with ignored (nohup, a background job)
// stays ignored.
void installStopHandlers() {
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  for (int signalNumber : kStopSignals) {
    struct sigaction old;
    if (sigaction(signalNumber, nullptr, &old) != 0 ||
        old.sa_handler == SIG_IGN)
      continue;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onStopSignal;
    sigfillset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
  }
}

sigset_t gHeldMask;

void copyName(char (&to)[NAME_MAX + 1], const std::string &name) {
  const size_t n = name.size() < NAME_MAX ? name.size() : NAME_MAX;
  memcpy(to, name.data(), n);
  to[n] = '\0';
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
  return "lib" + base + ".so";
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

bool keepAttributes(const std::string &old, const std::string &fresh,
                    std::string &error) {
  struct stat st;
  if (stat(old.c_str(), &st) != 0) {
    error = strerror(errno);
    return false;
  }
  // Owner and group first (a change of owner clears the set-ID bits); a
  // process that may not give the file away may still keep its group.
  if (chown(fresh.c_str(), st.st_uid, st.st_gid) != 0 &&
      chown(fresh.c_str(), static_cast<uid_t>(-1), st.st_gid) != 0) {
    // The new file stays the process's own.
  }
  if (chmod(fresh.c_str(), st.st_mode & 07777) != 0) {
    error = strerror(errno);
    return false;
  }
  return true;
}

std::string systemTemporaryFolder() {
  const std::string folder = environment("TMPDIR");
  return folder.empty() ? std::string("/tmp") : folder;
}

std::string makeTemporaryFolder(const std::string &parent,
                                const std::string &prefix, std::string &error) {
  std::string pattern =
      (parent.empty() ? std::string(".") : parent) + "/" + prefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    error = strerror(errno);
    return std::string();
  }
  return std::string(buffer.data());
}

bool removeFile(const std::string &path) {
  return unlink(path.c_str()) == 0;
}

bool removeFolder(const std::string &path) {
  return rmdir(path.c_str()) == 0;
}

bool renameOver(const std::string &from, const std::string &to,
                std::string &error) {
  if (rename(from.c_str(), to.c_str()) == 0)
    return true;
  error = strerror(errno);
  return false;
}

void guardFolder(const std::string &folder) {
  unguardFolder();
  const size_t slash = folder.rfind('/');
  const std::string parent = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                          : folder.substr(0, slash);
  copyName(gFolderName,
           slash == std::string::npos ? folder : folder.substr(slash + 1));
  gParentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  gFolderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  installStopHandlers();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gGuarding = 1;
}

void guardFile(const std::string &name) {
  if (!gGuarding || gFileCount == kGuardedFiles)
    return;
  copyName(gFileNames[gFileCount], name);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gFileCount = gFileCount + 1;
}

void unguardFolder() {
  gGuarding = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gFileCount = 0;
  if (gFolderFd >= 0)
    close(gFolderFd);
  if (gParentFd >= 0)
    close(gParentFd);
  gFolderFd = gParentFd = -1;
}

void holdStopSignals() {
  sigset_t stop;
  sigemptyset(&stop);
  for (int signalNumber : kStopSignals)
    sigaddset(&stop, signalNumber);
  sigprocmask(SIG_BLOCK, &stop, &gHeldMask);
}

void releaseStopSignals() {
  sigprocmask(SIG_SETMASK, &gHeldMask, nullptr);
}

std::string currentFolder() {
  std::vector<char> buffer(PATH_MAX + 1);
  return getcwd(buffer.data(), buffer.size()) != nullptr
             ? std::string(buffer.data())
             : std::string();
}

bool changeFolder(const std::string &path) {
  return chdir(path.c_str()) == 0;
}

int64_t readStandardInput(void *bytes, size_t count) {
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, bytes, count);
    if (n >= 0 || errno != EINTR)
      return n;
  }
}

bool writeStandardOutput(const void *bytes, size_t count) {
  const char *p = static_cast<const char *>(bytes);
  while (count > 0) {
    const ssize_t n = write(STDOUT_FILENO, p, count);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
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
