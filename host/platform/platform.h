// Every operating-system call the tool and the conversion library make, behind
// one narrow interface, in groups of one concern each. On POSIX systems each
// group has a file of its own (named at the group); on Windows win32.cpp holds
// them all, and its empty or refusing functions say what Windows lacks.
#ifndef XBM_HOST_PLATFORM_PLATFORM_H
#define XBM_HOST_PLATFORM_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace platform {

// --- The process: the filter's library, the tool's folder, the environment
// (process.cpp) ---------------------------------------------------

// A loaded shared library; null handle when loading failed.
struct Library {
  void *handle = nullptr;
};

// Loads the library at `path`; on failure returns a null handle and puts the
// system's reason in `error`.
Library loadLibrary(const std::string &path, std::string &error);
// File name of the shared library called `base` ("libBASE.so.1", "BASE.dll").
std::string sharedLibraryName(const std::string &base);
// Resolves an export by name, or on systems that bind by number, by ordinal.
void *findSymbol(Library library, const char *name, int ordinal);

// Folder holding the running executable, without a trailing separator;
// empty when the system cannot say.
std::string executableFolder();
// The value of an environment variable, empty when unset.
std::string environment(const char *name);
// The system's folder for temporary files ($TMPDIR, /tmp, %TEMP%), and
// whether $TMPDIR named it.
std::string systemTemporaryFolder();
bool temporaryFolderFromEnvironment();

// The system's words for its last failed call (errno or GetLastError).
std::string lastErrorText();

// --- Paths and folders (paths.cpp) --------------------------------

// Separator between folders in a path, and whether `c` separates folders.
char pathSeparator();
bool isPathSeparator(char c);
bool fileExists(const std::string &path);

// A path split at its last separator, the one place paths are split: the
// folder ("." when there is none, the separator alone for a name in the
// root) and the name after it (empty when the path ends in a separator).
struct PathParts {
  std::string folder;
  std::string name;
};
inline PathParts splitPath(const std::string &path) {
  size_t cut = path.size();
  while (cut > 0 && !isPathSeparator(path[cut - 1]))
    --cut;
  PathParts parts;
  parts.name = path.substr(cut);
  parts.folder = cut == 0   ? std::string(".")
                 : cut == 1 ? path.substr(0, 1)
                            : path.substr(0, cut - 1);
  return parts;
}

// What a path names, symbolic links followed.
enum class PathKind { Missing, Regular, Folder, Special };
struct PathFacts {
  PathKind kind = PathKind::Missing;
  uint32_t links = 0; // names of a regular file (hard links)
};
PathFacts pathFacts(const std::string &path);
// Whether `path` itself is a symbolic link (not followed).
bool isSymbolicLink(const std::string &path);

// A folder held open, so that the files in it are reached by their own
// names whatever the length of its path and wherever the current folder is
// (a descriptor where the system has them; else its path).
struct Folder {
  int handle = -1;
  std::string path;
};
// Opens the folder at `path` through the system's own path resolution;
// false with the reason in `error`.
bool openFolder(const std::string &path, Folder &folder, std::string &error);
void closeFolder(Folder &folder);
// The path of `name` in `folder`, for messages and for systems that open
// files by path alone.
std::string pathIn(const Folder &folder, const std::string &name);
// Opens the file `name` in `folder` with the kernel's open flags; the
// kernel handle, or -1 with the reason in lastErrorText().
int32_t openFileIn(const Folder &folder, const std::string &name,
                   int32_t flags);

// --- Open files, by their handle (files.cpp) ----------------------

// What an open file is: its kind, names and identity, whether the process
// owns it (or may give any file its owner back: root), whether it was
// opened for appending, and its size (regular files; -1 otherwise).
struct FileFacts {
  PathKind kind = PathKind::Missing;
  uint32_t links = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool mine = false;
  bool appends = false;
  int64_t size = -1;
};
bool fileFacts(int32_t handle, FileFacts &facts);
// The facts of the file `path` names, links followed by the system.
bool pathFileFacts(const std::string &path, FileFacts &facts);
// The facts of the entry `name` in `folder`, a link not followed; false
// when there is none.
bool entryFacts(const Folder &folder, const std::string &name,
                FileFacts &facts);
inline bool sameFile(const FileFacts &a, const FileFacts &b) {
  return a.kind != PathKind::Missing && a.device == b.device &&
         a.inode == b.inode;
}
// The size of the regular file open as `handle` (standard input: -1 as a
// handle), or -1 when it is no regular file.
int64_t regularFileSize(int32_t handle);
void closeHandle(int32_t handle);

// --- Opening OUT as the shell's `> OUT` would (output.cpp) --------

enum class Opened { File, Missing, DanglingLink, Folder, Refused };
// Opens `path` for writing through the system's own path resolution, its
// link rules, permissions and mounts applying, without emptying or making
// it; a FIFO is waited on as an ordinary open waits. File, with the handle;
// Missing when no file is there; DanglingLink for a symbolic link to
// nothing; Folder; Refused with the system's words in `error`.
Opened openForWriting(const std::string &path, int32_t &handle,
                      std::string &error);
// Opens `path` for writing, making the file where it is missing (through
// a link to no file too), as the shell's `> OUT` does, but not emptying
// it; false with the system's words.
bool openForCreating(const std::string &path, int32_t &handle,
                     std::string &error);
// Empties the file open as `handle` and writes from its start (a regular
// file; anything else is left as it is); false with the reason.
bool emptyFromStart(int32_t handle, std::string &error);
// Ends the regular file open as `handle` at its position (anything else is
// left as it is); false with the reason.
bool cutAtPosition(int32_t handle, std::string &error);
// The descriptor a path such as /dev/stdout, /dev/fd/N or /proc/self/fd/N
// names, or -1 when it names none; `open` tells whether that descriptor is
// open in this process. `foreign` is set for another process's descriptor
// folder (/proc/PID/fd/N), which names no descriptor of this one.
int descriptorNamed(const std::string &path, bool &open, bool &foreign);

// --- Files without a name (unnamed.cpp) ---------------------------

// A new file open for reading and writing, with no name in any folder, on
// the file system of `folder`: nothing of it is left when it is closed or
// the process dies. It is made as any program makes a file (0666 less the
// umask, the folder's default access list applying). -1 with the reason
// in `error` where the file system has no such files.
int32_t makeUnnamedFile(const Folder &folder, std::string &error);
// A new scratch file, open for reading and writing: unnamed where the file
// system has such files; else made under a name of its own and unlinked at
// once, signals held between (only SIGKILL or power loss then leaves that
// name, which no run removes). -1 with the reason in `error`.
int32_t makeScratchFile(const Folder &folder, std::string &error);
// Gives the unnamed file open as `handle` the name `name` in `folder` (on
// its file system), never replacing a file there; false with the reason.
bool nameUnnamedFile(int32_t handle, const Folder &folder,
                     const std::string &name, std::string &error);
// Replaces `toName` in `folder` with `fromName` in one step; false with
// the reason.
bool renameIn(const Folder &folder, const std::string &fromName,
              const std::string &toName, std::string &error);
bool removeFileIn(const Folder &folder, const std::string &name);
// The longest file name the folder's file system takes, in bytes.
size_t longestName(const Folder &folder);
// Letters for a name of the tool's own, different on every call.
std::string randomLetters();

// --- A replaced file's attributes (attributes.cpp) ----------------

// How a replaced file's attributes went to the new file.
enum class Kept { All, NotAll, Failed };
// Gives the file open as `to` the permission bits of the one open as
// `from`, its owner and group where the process may set them, its access
// control list and its extended attributes. NotAll, with what could not be
// copied in `error` (names escaped), when some of those stay behind (the
// new file then has no wider access than the old one); Failed, with the
// reason, when the permissions cannot be set at all.
Kept keepAttributes(int32_t from, int32_t to, std::string &error);

// --- Writing a file over in place (in_place.cpp) ------------------

// An exclusive lock on the file open as `handle`, held until it closes, so
// that two runs writing one file over never mix. Busy when another program
// holds one (tryLockFile); lockFile waits, and a signal ends the wait.
enum class Lock { Taken, Busy, Failed };
Lock tryLockFile(int32_t handle, std::string &error);
bool lockFile(int32_t handle, std::string &error);
// Makes sure `bytes` fit in the file before any of it is overwritten: room
// reserved where the file system can reserve it, else its free space
// checked against what the file grows by; where neither can be known, true
// (the file is written in place as cp writes it). False with the reason.
bool reserveSpace(int32_t handle, int64_t bytes, std::string &error);
bool setFileLength(int32_t handle, int64_t bytes, std::string &error);

// --- Signals (signals.cpp) ----------------------------------------

// Every signal whose default action ends the process is caught, so that a
// progress line standing on standard error is cleared before the signal
// takes its usual course (and exit status); SIGXFSZ is ignored, so that a
// file-size limit is an ordinary failed write. Where the system has no
// such signals, these do nothing.
void installSignalHandlers();
// Holds every signal sent from outside (all but SIGKILL and SIGSTOP, the
// faults SIGSEGV, SIGBUS, SIGABRT and the like included: one the process
// raises itself still ends it) between the two calls; one that comes
// meanwhile takes effect at the last release. The calls nest.
void holdSignals();
void releaseSignals();
// Whether a progress line stands on standard error, for the handler to
// clear it.
void progressShown(bool shown);
// Test hook: when XBM_TEST_STOP_AT names `phase`, the tool stops itself
// (SIGSTOP) there, so that a test can signal it at that point. Nothing
// else changes with the variable set.
void testStop(const char *phase);

// --- Standard streams (streams.cpp) -------------------------------

// Up to `count` bytes of standard input as raw bytes: 0 at its end, -1 on
// failure.
int64_t readStandardInput(void *bytes, size_t count);
// Standard output (descriptor -1), or the descriptor `fd`, as raw bytes
// (no line-end translation); false on failure, with the reason in
// lastErrorText().
bool writeDescriptor(int fd, const void *bytes, size_t count);
bool writeStandardOutput(const void *bytes, size_t count);
bool flushStandardOutput();
bool standardErrorIsTerminal();
bool standardOutputIsTerminal();
// The handles of standard input and output, for fileFacts.
int32_t standardInputHandle();
int32_t standardOutputHandle();

} // namespace platform

#endif
