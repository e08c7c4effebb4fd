// POSIX implementation of the tool's system interface.
#include "host/tool/platform.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform {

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

std::string currentFolder() {
  std::vector<char> buffer(PATH_MAX + 1);
  return getcwd(buffer.data(), buffer.size()) != nullptr
             ? std::string(buffer.data())
             : std::string();
}

bool changeFolder(const std::string &path) {
  return chdir(path.c_str()) == 0;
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
