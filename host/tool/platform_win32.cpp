// Windows implementation of the tool's system interface. The filter is
// loaded with LoadLibrary and its operations found by ordinal, as a host on
// this system binds them; files the kernel opens go through the C run-time,
// so its errno carries the reasons the kernel's failures leave behind.
#include "host/tool/platform.h"

#include <windows.h>

#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <vector>

#include "kernel/services.h"

namespace platform {

namespace {

// Name attempts for a temporary folder before giving up on a parent that
// keeps answering "already exists".
constexpr int kFolderAttempts = 100;
// Characters of the random part of a temporary folder's name.
constexpr int kFolderNameDigits = 8;

// The system's words for a Win32 error code, without the line end
// FormatMessage appends, and with the code itself.
std::string win32ErrorText(DWORD code) {
  char *text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
  std::string words =
      length > 0 && text != nullptr ? std::string(text, length) : "";
  if (text != nullptr)
    LocalFree(text);
  while (!words.empty() && (words.back() == '\r' || words.back() == '\n' ||
                            words.back() == ' ' || words.back() == '.'))
    words.pop_back();
  if (words.empty())
    words = "system error";
  return words + " (Windows error " + std::to_string(code) + ")";
}

std::string lastWin32ErrorText() {
  return win32ErrorText(GetLastError());
}

// Letters and digits for a folder name; the name need not be unpredictable,
// only unlikely to be taken (CreateDirectory refuses one that is).
std::string folderNameDigits(unsigned attempt) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  LARGE_INTEGER ticks;
  QueryPerformanceCounter(&ticks);
  uint64_t seed = static_cast<uint64_t>(ticks.QuadPart) ^
                  (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
                  (static_cast<uint64_t>(attempt) * 0x9E3779B97F4A7C15u);
  std::string digits;
  for (int i = 0; i < kFolderNameDigits; ++i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    digits += kDigits[(seed >> 33) % 36];
  }
  return digits;
}

// _isatty is also true of the NUL device and of serial ports: a terminal is
// a character device that is a console.
bool isConsole(FILE *stream, DWORD which) {
  DWORD mode;
  return _isatty(_fileno(stream)) != 0 &&
         GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

} // namespace

Library loadLibrary(const std::string &path, std::string &error) {
  Library library;
  library.handle = reinterpret_cast<void *>(LoadLibraryA(path.c_str()));
  if (library.handle == nullptr)
    error = lastWin32ErrorText();
  return library;
}

std::string sharedLibraryName(const std::string &base) {
  return base + ".dll";
}

// The filter's exports are bound by ordinal, as the host toolkit binds them.
void *findSymbol(Library library, const char *, int ordinal) {
  if (library.handle == nullptr)
    return nullptr;
  return reinterpret_cast<void *>(
      GetProcAddress(static_cast<HMODULE>(library.handle),
                     MAKEINTRESOURCEA(static_cast<WORD>(ordinal))));
}

std::string executableFolder() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(),
                                       static_cast<DWORD>(buffer.size()));
    if (n == 0)
      return std::string();
    if (n < buffer.size()) {
      std::string path(buffer.data(), n);
      const size_t cut = path.find_last_of("\\/");
      return cut == std::string::npos ? std::string() : path.substr(0, cut);
    }
    // Truncated: try again with room to spare.
    buffer.resize(buffer.size() * 2);
  }
}

std::string environment(const char *name) {
  const char *value = getenv(name);
  return value != nullptr ? value : std::string();
}

char pathSeparator() {
  return '\\';
}
bool isPathSeparator(char c) {
  return c == '\\' || c == '/';
}

bool fileExists(const std::string &path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The handle asks for no access, so that it opens devices (NUL, CON) and
// folders alike; the file type tells a device or pipe from a file.
PathFacts pathFacts(const std::string &path) {
  PathFacts facts;
  const HANDLE h = CreateFileA(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return facts;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    facts.kind = PathKind::Special;
  } else if (GetFileInformationByHandle(h, &info)) {
    facts.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                     ? PathKind::Folder
                     : PathKind::Regular;
    facts.links = info.nNumberOfLinks;
  } else {
    facts.kind = PathKind::Regular;
    facts.links = 1;
  }
  CloseHandle(h);
  return facts;
}

// Symbolic links are rare on this system and need a privilege to make:
// a link named as the target is replaced like a file.
std::string followLinks(const std::string &path, std::string &) {
  return path;
}

// A new file takes the access rules of its folder, as the old one did.
Kept keepAttributes(const std::string &, const Folder &, const std::string &,
                    std::string &) {
  return Kept::All;
}

std::string systemTemporaryFolder() {
  char buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof buffer, buffer);
  if (n == 0 || n > MAX_PATH)
    return ".";
  std::string folder(buffer, n);
  while (folder.size() > 1 && isPathSeparator(folder.back()))
    folder.pop_back();
  return folder;
}

bool temporaryFolderFromEnvironment() {
  return !environment("TMP").empty() || !environment("TEMP").empty();
}

// Folders are known by their paths here.
bool openFolder(const std::string &path, Folder &folder, std::string &) {
  folder.handle = -1;
  folder.path = path.empty() ? std::string(".") : path;
  return true;
}

void closeFolder(Folder &) {}

std::string pathIn(const Folder &folder, const std::string &name) {
  return isPathSeparator(folder.path.back()) ? folder.path + name
                                             : folder.path + '\\' + name;
}

bool makeTemporaryFolder(const Folder &parent, const std::string &prefix,
                         Folder &made, std::string &error) {
  const std::string base = pathIn(parent, prefix);
  for (unsigned attempt = 0; attempt < kFolderAttempts; ++attempt) {
    const std::string path = base + folderNameDigits(attempt);
    if (CreateDirectoryA(path.c_str(), nullptr)) {
      made.path = path;
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      error = lastWin32ErrorText();
      return false;
    }
  }
  error = "every name tried was taken";
  return false;
}

// A folder left by a stopped run cannot be told from one in use here.
void removeStaleFolders(const Folder &, const std::string &) {}

int32_t openFileIn(const Folder &folder, const std::string &name,
                   int32_t flags) {
  return FileOpen(pathIn(folder, name).c_str(), flags,
                  KERNEL_MODE_READ | KERNEL_MODE_WRITE);
}

bool removeFileIn(const Folder &folder, const std::string &name) {
  return DeleteFileA(pathIn(folder, name).c_str()) != 0;
}

bool removeFolderIn(const Folder &parent, const std::string &name) {
  return RemoveDirectoryA(pathIn(parent, name).c_str()) != 0;
}

// The temporary folder is beside the target, on the same volume, so the
// move is a rename; MOVEFILE_COPY_ALLOWED is left out so that it never turns
// into a copy that could stop halfway.
bool renameIn(const Folder &from, const std::string &fromName, const Folder &to,
              const std::string &toName, std::string &error) {
  if (MoveFileExA(pathIn(from, fromName).c_str(), pathIn(to, toName).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  error = lastWin32ErrorText();
  return false;
}

bool linkIn(const Folder &from, const std::string &fromName, const Folder &to,
            const std::string &toName, std::string &error) {
  if (CreateHardLinkA(pathIn(to, toName).c_str(),
                      pathIn(from, fromName).c_str(), nullptr))
    return true;
  error = lastWin32ErrorText();
  return false;
}

// Sharing rules, not locks, keep other writers out here; the length is set
// as the copy ends.
bool lockFile(int32_t, std::string &) {
  return true;
}

bool reserveSpace(int32_t, int64_t, std::string &) {
  return true;
}

bool setFileLength(int32_t handle, int64_t bytes, std::string &error) {
  if (_chsize_s(handle, bytes) == 0)
    return true;
  error = strerror(errno);
  return false;
}

int64_t regularFileSize(int32_t handle) {
  struct _stati64 st;
  if (_fstati64(handle < 0 ? _fileno(stdin) : handle, &st) != 0 ||
      (st.st_mode & _S_IFREG) == 0)
    return -1;
  return static_cast<int64_t>(st.st_size);
}

int descriptorNamed(const std::string &, bool &open) {
  open = false;
  return -1;
}

// Ctrl-C reaches a console program on a thread of its own while the main
// thread holds its files open, and an open file cannot be deleted here: a
// stopped conversion may leave its temporary folder behind.
void installSignalHandlers() {}
void guardFolder(const Folder &, const std::string &, const Folder &) {}
void guardFile(const std::string &) {}
void unguardFile(const std::string &) {}
void unguardFolder() {}
void holdStopSignals() {}
void releaseStopSignals() {}
void progressShown(bool) {}
void testStop(const char *) {}

bool currentFolder(Folder &folder, std::string &error) {
  char *path = _getcwd(nullptr, 0);
  if (path == nullptr) {
    error = strerror(errno);
    return false;
  }
  folder.path = path;
  free(path);
  return true;
}

bool changeFolder(const Folder &folder) {
  return _chdir(folder.path.c_str()) == 0;
}

// Standard input, like standard output, starts in text mode, which would
// turn 0x0D 0x0A into 0x0A and stop at a 0x1A byte.
int64_t readStandardInput(void *bytes, size_t count) {
  const int fd = _fileno(stdin);
  if (_setmode(fd, _O_BINARY) == -1)
    return -1;
  const unsigned chunk =
      count > 0x40000000u ? 0x40000000u : static_cast<unsigned>(count);
  return _read(fd, bytes, chunk);
}

bool writeDescriptor(int fd, const void *bytes, size_t count) {
  const int to = fd < 0 ? _fileno(stdout) : fd;
  if ((fd < 0 && fflush(stdout) != 0) || _setmode(to, _O_BINARY) == -1)
    return false;
  const char *p = static_cast<const char *>(bytes);
  while (count > 0) {
    const unsigned chunk =
        count > 0x40000000u ? 0x40000000u : static_cast<unsigned>(count);
    const int n = _write(to, p, chunk);
    if (n <= 0)
      return false;
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Standard output starts in text mode, which would turn every 0x0A byte of
// an image into 0x0D 0x0A: image bytes go out in binary mode. Text the tool
// prints before (nothing, when standard output carries an image) is flushed
// first.
bool writeStandardOutput(const void *bytes, size_t count) {
  return writeDescriptor(-1, bytes, count);
}

bool flushStandardOutput() {
  return fflush(stdout) == 0;
}

bool standardErrorIsTerminal() {
  return isConsole(stderr, STD_ERROR_HANDLE);
}
bool standardOutputIsTerminal() {
  return isConsole(stdout, STD_OUTPUT_HANDLE);
}

std::string lastErrorText() {
  return strerror(errno);
}

} // namespace platform
