// The process: the filter's shared library, the folder the tool was
// started from, the environment and the system's words for a failure.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "filter/version.h"
#include "host/platform/platform.h"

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
  return splitPath(std::string(buffer.data(), static_cast<size_t>(n))).folder;
}

std::string environment(const char *name) {
  const char *value = getenv(name);
  return value != nullptr ? value : std::string();
}

std::string systemTemporaryFolder() {
  const std::string folder = environment("TMPDIR");
  return folder.empty() ? std::string("/tmp") : folder;
}

bool temporaryFolderFromEnvironment() {
  return !environment("TMPDIR").empty();
}

std::string lastErrorText() {
  return strerror(errno);
}

} // namespace platform
