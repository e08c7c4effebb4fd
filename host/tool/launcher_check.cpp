// The launcher's check, done by the tool itself: bin/xbm builds the tool in
// .xbm-build/ and runs it, and a shell would pay a stat of its own for every
// source on every run. So bin/xbm only names the checkout (in
// XBM_LAUNCHER_ROOT) and the tool, before main, compares the times of the
// sources listed in .xbm-build/sources (one path from the root a line,
// written by bin/xbm after every build) with its own. When one is newer, or
// the list cannot be read, the run goes back to bin/xbm with
// XBM_LAUNCHER_REBUILD set, which rebuilds and runs the new tool without
// asking again. Run any other way the tool does none of this.
//
// glibc hands the program's arguments to the functions it runs before main;
// elsewhere bin/xbm is not used, and nothing is checked. Only the build that
// bin/xbm makes compiles this file (XBM_LAUNCHER_CHECK).
#include <stdlib.h> // (which tells __GLIBC__)

#if defined(__GLIBC__)
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

bool newer(const struct stat &a, const struct stat &b) {
  return a.st_mtim.tv_sec != b.st_mtim.tv_sec
             ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
             : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// Whether a listed source is newer than the tool, or the list or the tool
// cannot be looked at. Paths are looked up from the root's folder, which is
// opened once.
bool stale(int root) {
  struct stat tool;
  if (fstatat(root, ".xbm-build/bin/xbm", &tool, 0) != 0)
    return true;
  const int list = openat(root, ".xbm-build/sources", O_RDONLY | O_CLOEXEC);
  if (list < 0)
    return true;
  std::string text;
  char chunk[4096];
  ssize_t n;
  while ((n = read(list, chunk, sizeof chunk)) > 0)
    text.append(chunk, static_cast<size_t>(n));
  close(list);
  if (n < 0 || text.empty() || text.back() != '\n')
    return true;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    text[end] = '\0';
    struct stat source;
    if (fstatat(root, text.c_str() + at, &source, 0) != 0 ||
        newer(source, tool))
      return true;
    at = end + 1;
  }
  return false;
}

__attribute__((constructor)) void checkForTheLauncher(int argc, char **argv,
                                                      char **) {
  const char *named = getenv("XBM_LAUNCHER_ROOT");
  if (named == nullptr)
    return;
  const std::string root = named;
  unsetenv("XBM_LAUNCHER_ROOT");
  const int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool rebuild = folder < 0 || stale(folder);
  if (folder >= 0)
    close(folder);
  if (!rebuild)
    return;
  std::string launcher = root + "/bin/xbm";
  std::vector<char *> args;
  args.push_back(&launcher[0]);
  for (int i = 1; i < argc; ++i)
    args.push_back(argv[i]);
  args.push_back(nullptr);
  setenv("XBM_LAUNCHER_REBUILD", "1", 1);
  execv(launcher.c_str(), args.data());
  // Without the launcher, the tool at hand runs.
  unsetenv("XBM_LAUNCHER_REBUILD");
}

} // namespace
#endif
