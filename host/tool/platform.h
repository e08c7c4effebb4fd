// Every operating-system call the tool makes, behind one narrow interface:
// loading the filter, where the tool itself lives, what kind of file a path
// names, folders held open and the files made and renamed in them, locked
// temporary folders and their removal when a signal stops the tool, a
// replaced file's attributes, writing a file over in place, descriptors
// named as paths, the terminal test, standard input and output. A port to
// another system replaces platform.cpp alone.
#ifndef XBM_HOST_TOOL_PLATFORM_H
#define XBM_HOST_TOOL_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace platform {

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

// Separator between folders in a path, and whether `c` separates folders.
char pathSeparator();
bool isPathSeparator(char c);
bool fileExists(const std::string &path);

// What a path names, symbolic links followed.
enum class PathKind { Missing, Regular, Folder, Special };
struct PathFacts {
  PathKind kind = PathKind::Missing;
  uint32_t links = 0; // names of a regular file (hard links)
};
PathFacts pathFacts(const std::string &path);
// The path a chain of symbolic links starting at `path` ends at (`path`
// itself when it is no link; the end may not exist). Empty, with the reason
// in `error`, for a loop or an unreadable link.
std::string followLinks(const std::string &path, std::string &error);
// A folder held open, so that the files in it are reached by their own
// names whatever the length of its path and wherever the current folder is
// (a descriptor where the system has them; else its path).
struct Folder {
  int handle = -1;
  std::string path;
};
// Opens the folder at `path`; false with the reason in `error`.
bool openFolder(const std::string &path, Folder &folder, std::string &error);
void closeFolder(Folder &folder);
// The path of `name` in `folder`, for messages and for systems that open
// files by path alone.
std::string pathIn(const Folder &folder, const std::string &name);

// How a replaced file's attributes went to the new file.
enum class Kept { All, NotAll, Failed };
// Gives the file `name` in `folder` the permission bits of the file `old`,
// its owner and group where the process may set them, its access control
// list and its extended attributes. NotAll, with what could not be copied
// in `error`, when some of those stay behind (the new file then has no
// wider access than the old one); Failed, with the reason, when the
// permissions cannot be set at all.
Kept keepAttributes(const std::string &old, const Folder &folder,
                    const std::string &name, std::string &error);

// The system's folder for temporary files ($TMPDIR, /tmp, %TEMP%), and
// whether $TMPDIR named it.
std::string systemTemporaryFolder();
bool temporaryFolderFromEnvironment();
// Creates a fresh, private folder inside `parent` whose name starts with
// `prefix`, opened as `made` and locked for as long as this process holds
// it (a crashed process lets go of it). `made.path` is its path; false
// with the reason in `error`.
bool makeTemporaryFolder(const Folder &parent, const std::string &prefix,
                         Folder &made, std::string &error);
// Removes the folders in `parent` whose names start with `prefix` and
// whose lock no process holds: those of runs that were killed. A folder
// in use is never touched.
void removeStaleFolders(const Folder &parent, const std::string &prefix);
// Opens the file `name` in `folder` with the kernel's open flags; the
// kernel handle, or -1 with the reason in lastErrorText().
int32_t openFileIn(const Folder &folder, const std::string &name,
                   int32_t flags);
bool removeFileIn(const Folder &folder, const std::string &name);
bool removeFolderIn(const Folder &parent, const std::string &name);
// Replaces `toName` in `to` with `fromName` of `from` in one step; false
// with the reason on failure.
bool renameIn(const Folder &from, const std::string &fromName, const Folder &to,
              const std::string &toName, std::string &error);
// Gives the file `fromName` in `from` a second name, `toName` in `to`,
// never replacing a file there; false with the reason on failure.
bool linkIn(const Folder &from, const std::string &fromName, const Folder &to,
            const std::string &toName, std::string &error);

// Writing a file over in place (a file of several names): an exclusive
// lock held until the handle closes (another run waits for it), room for
// `bytes` made before anything is overwritten, and the length set. False
// with the reason on failure.
bool lockFile(int32_t handle, std::string &error);
bool reserveSpace(int32_t handle, int64_t bytes, std::string &error);
bool setFileLength(int32_t handle, int64_t bytes, std::string &error);
// The size of the regular file open as `handle` (standard input: -1 as a
// handle), or -1 when it is no regular file.
int64_t regularFileSize(int32_t handle);

// The descriptor a path such as /dev/stdout, /dev/fd/N or /proc/self/fd/N
// names (after its links), or -1 when it names none. `open` tells whether
// that descriptor is open in this process.
int descriptorNamed(const std::string &path, bool &open);

// Removal of a temporary folder when a signal stops the tool: the folder
// and the names of the files that may be in it are recorded here, and the
// signal's handler unlinks them and removes the folder before the signal
// takes its usual course (and exit status). Every signal whose default
// action ends the process is handled so; SIGXFSZ is ignored, so that a
// file-size limit is an ordinary failed write. One folder at a time; a
// file name is recorded before the file is made. Where the system has no
// such signals, these do nothing.
void installSignalHandlers();
void guardFolder(const Folder &parent, const std::string &name,
                 const Folder &folder);
void guardFile(const std::string &name);
void unguardFile(const std::string &name);
void unguardFolder();
// Holds those signals off between the two calls (one that comes meanwhile
// takes effect at the last release); the calls nest.
void holdStopSignals();
void releaseStopSignals();
// Whether a progress line stands on standard error, for the handler to
// clear it.
void progressShown(bool shown);
// Test hook: when XBM_TEST_STOP_AT names `phase`, the tool stops itself
// (SIGSTOP) there, so that a test can signal it at that point. Nothing
// happens otherwise.
void testStop(const char *phase);

// The current folder, held open, and going back to it; false on failure.
bool currentFolder(Folder &folder, std::string &error);
bool changeFolder(const Folder &folder);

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

// The system's words for its last failed call (errno or GetLastError).
std::string lastErrorText();

} // namespace platform

#endif
