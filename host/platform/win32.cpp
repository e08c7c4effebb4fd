// Windows implementation of the tool's system interface, every group of
// platform.h in one file. What Windows lacks shows in functions that do
// nothing or refuse: no unnamed files (scratch files are deleted by the
// system as they close instead, and an image is written where OUT is), no
// descriptor folder, no owners to keep, no locks or signals to hold. The filter
// is loaded with LoadLibrary and its operations found by ordinal, as a host on
// this system binds them; files the kernel opens go through the C run-time,
// so its errno carries the reasons the kernel's failures leave behind.
#include "host/platform/platform.h"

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

// Name attempts for a scratch file before giving up on a folder that
// keeps answering "already exists".
constexpr int kNameAttempts = 100;
// Characters of the random part of a name of the tool's own.
constexpr int kNameDigits = 8;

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

// Letters and digits for a name; the name need not be unpredictable, only
// unlikely to be taken (an exclusive create refuses one that is).
std::string nameDigits(unsigned attempt) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  LARGE_INTEGER ticks;
  QueryPerformanceCounter(&ticks);
  uint64_t seed = static_cast<uint64_t>(ticks.QuadPart) ^
                  (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
                  (static_cast<uint64_t>(attempt) * 0x9E3779B97F4A7C15u);
  std::string digits;
  for (int i = 0; i < kNameDigits; ++i) {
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
      return splitPath(std::string(buffer.data(), n)).folder;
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

bool isSymbolicLink(const std::string &path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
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

// Folders are known by their paths here (the handle only says "open").
bool openFolder(const std::string &path, Folder &folder, std::string &) {
  folder.handle = 0;
  folder.path = path.empty() ? std::string(".") : path;
  return true;
}

void closeFolder(Folder &folder) {
  folder.handle = -1;
}

std::string pathIn(const Folder &folder, const std::string &name) {
  return isPathSeparator(folder.path.back()) ? folder.path + name
                                             : folder.path + '\\' + name;
}

int32_t openFileIn(const Folder &folder, const std::string &name,
                   int32_t flags) {
  return FileOpen(pathIn(folder, name).c_str(), flags,
                  KERNEL_MODE_READ | KERNEL_MODE_WRITE);
}

// --- Open files ----------------------------------------------------------

namespace {

void describe(HANDLE h, FileFacts &facts) {
  BY_HANDLE_FILE_INFORMATION info;
  // Access rules, not owners, decide here.
  facts.mine = true;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    facts.kind = PathKind::Special;
    return;
  }
  if (!GetFileInformationByHandle(h, &info)) {
    facts.kind = PathKind::Regular;
    facts.links = 1;
    return;
  }
  facts.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                   ? PathKind::Folder
                   : PathKind::Regular;
  facts.links = info.nNumberOfLinks;
  facts.device = info.dwVolumeSerialNumber;
  facts.inode =
      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  facts.size = facts.kind == PathKind::Regular
                   ? static_cast<int64_t>(
                         (static_cast<uint64_t>(info.nFileSizeHigh) << 32) |
                         info.nFileSizeLow)
                   : -1;
}

bool describePath(const std::string &path, DWORD flags, FileFacts &facts) {
  const HANDLE h = CreateFileA(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return false;
  describe(h, facts);
  CloseHandle(h);
  return true;
}

} // namespace

bool fileFacts(int32_t handle, FileFacts &facts) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
  if (h == INVALID_HANDLE_VALUE)
    return false;
  describe(h, facts);
  return true;
}

bool pathFileFacts(const std::string &path, FileFacts &facts) {
  return describePath(path, 0, facts);
}

bool entryFacts(const Folder &folder, const std::string &name,
                FileFacts &facts) {
  return describePath(pathIn(folder, name), FILE_FLAG_OPEN_REPARSE_POINT,
                      facts);
}

int64_t regularFileSize(int32_t handle) {
  struct _stati64 st;
  if (_fstati64(handle < 0 ? _fileno(stdin) : handle, &st) != 0 ||
      (st.st_mode & _S_IFREG) == 0)
    return -1;
  return static_cast<int64_t>(st.st_size);
}

void closeHandle(int32_t handle) {
  if (handle >= 0)
    _close(handle);
}

// --- Opening OUT -----------------------------------------------------------

Opened openForWriting(const std::string &path, int32_t &handle,
                      std::string &error) {
  handle = _open(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  if (handle >= 0)
    return Opened::File;
  const int reason = errno;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Opened::Folder;
  if (reason == ENOENT)
    return isSymbolicLink(path) ? Opened::DanglingLink : Opened::Missing;
  error = strerror(reason);
  return Opened::Refused;
}

bool openForCreating(const std::string &path, int32_t &handle,
                     std::string &error) {
  handle = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
  if (handle >= 0)
    return true;
  error = strerror(errno);
  return false;
}

bool emptyFromStart(int32_t handle, std::string &error) {
  if (_lseeki64(handle, 0, SEEK_SET) == 0 && _chsize_s(handle, 0) == 0)
    return true;
  error = strerror(errno);
  return false;
}

bool cutAtPosition(int32_t handle, std::string &error) {
  struct _stati64 st;
  if (_fstati64(handle, &st) != 0 || (st.st_mode & _S_IFREG) == 0)
    return true;
  const int64_t at = _lseeki64(handle, 0, SEEK_CUR);
  if (at >= 0 && (at >= st.st_size || _chsize_s(handle, at) == 0))
    return true;
  error = strerror(errno);
  return false;
}

// Windows has no folder of a process's descriptors.
int descriptorNamed(const std::string &, bool &open, bool &foreign) {
  open = foreign = false;
  return -1;
}

// --- Files without a name ----------------------------------------------------

// Windows cannot give an open file without a name a name later: a new
// image is written where OUT is, as cp writes it.
int32_t makeUnnamedFile(const Folder &, std::string &error) {
  error = "Windows has no unnamed files";
  return -1;
}

// A file the system deletes as its last handle closes, the process's death
// included.
int32_t makeScratchFile(const Folder &folder, std::string &error) {
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string path =
        pathIn(folder, ".xbm-scratch-" + nameDigits(attempt));
    const int fd = _open(path.c_str(),
                         _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY |
                             _O_TEMPORARY | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE);
    if (fd >= 0)
      return fd;
    if (errno != EEXIST) {
      error = strerror(errno);
      return -1;
    }
  }
  error = "every name tried was taken";
  return -1;
}

bool nameUnnamedFile(int32_t, const Folder &, const std::string &,
                     std::string &error) {
  error = "Windows has no unnamed files";
  return false;
}

bool renameIn(const Folder &folder, const std::string &fromName,
              const std::string &toName, std::string &error) {
  if (MoveFileExA(pathIn(folder, fromName).c_str(),
                  pathIn(folder, toName).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  error = lastWin32ErrorText();
  return false;
}

bool removeFileIn(const Folder &folder, const std::string &name) {
  return DeleteFileA(pathIn(folder, name).c_str()) != 0;
}

size_t longestName(const Folder &) {
  return 255;
}

std::string randomLetters() {
  static unsigned calls = 0;
  return nameDigits(++calls);
}

// --- Attributes, writing in place, signals
// --------------------------------------

// A file is written over in place here, and keeps its own access rules.
Kept keepAttributes(int32_t, int32_t, std::string &) {
  return Kept::All;
}

// Sharing rules, not locks, keep other writers out here; the system
// reports a full disk as the copy runs.
Lock tryLockFile(int32_t, std::string &) {
  return Lock::Taken;
}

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

// Ctrl-C reaches a console program on a thread of its own, and no signal
// can be held off: a progress line is left as it stands.
void installSignalHandlers() {}
void holdSignals() {}
void releaseSignals() {}
void progressShown(bool) {}
void testStop(const char *) {}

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

int32_t standardInputHandle() {
  return _fileno(stdin);
}

int32_t standardOutputHandle() {
  return _fileno(stdout);
}

std::string lastErrorText() {
  return strerror(errno);
}

} // namespace platform
