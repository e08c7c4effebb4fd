// Every operating-system call the tool makes, behind one narrow interface:
// loading the filter, where the tool itself lives, what kind of file a path
// names, temporary folders and their removal when a signal stops the tool,
// renaming over a target, the terminal test, standard input and output.
// A port to another system replaces platform.cpp alone.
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
// File name of the shared library called `base` ("libBASE.so", "BASE.dll").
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
// Gives the file `fresh` the permission bits of the file `old`, and its
// owner and group where the process may set them; false with the reason
// when the permissions cannot be set.
bool keepAttributes(const std::string &old, const std::string &fresh,
                    std::string &error);
// The system's folder for temporary files ($TMPDIR, /tmp, %TEMP%).
std::string systemTemporaryFolder();
// Creates a fresh, private folder inside `parent` whose name starts with
// `prefix`; returns its path, or empty on failure (reason in `error`).
std::string makeTemporaryFolder(const std::string &parent,
                                const std::string &prefix, std::string &error);
bool removeFile(const std::string &path);
bool removeFolder(const std::string &path);
// Replaces `to` with `from` in one step; false with the reason on failure.
bool renameOver(const std::string &from, const std::string &to,
                std::string &error);

// Removal of a temporary folder when SIGINT, SIGTERM, SIGHUP or SIGPIPE
// stops the tool: the folder and the names of the files that may be in it
// are recorded here, and the signal's handler unlinks them and removes the
// folder before the signal takes its usual course (and exit status). One
// folder at a time; a file name is recorded before the file is made.
// Where the system has no such signals, these do nothing.
void guardFolder(const std::string &folder);
void guardFile(const std::string &name);
void unguardFolder();
// Holds those signals off between the two calls (one that comes meanwhile
// takes effect at the release): making or removing a folder and guarding
// it is one step for them.
void holdStopSignals();
void releaseStopSignals();

// The current folder, and changing it; false on failure.
std::string currentFolder();
bool changeFolder(const std::string &path);

// Up to `count` bytes of standard input as raw bytes: 0 at its end, -1 on
// failure.
int64_t readStandardInput(void *bytes, size_t count);
// Standard output as raw bytes (no line-end translation); false on failure.
bool writeStandardOutput(const void *bytes, size_t count);
bool flushStandardOutput();
bool standardErrorIsTerminal();
bool standardOutputIsTerminal();

// The system's words for its last failed call (errno or GetLastError).
std::string lastErrorText();

} // namespace platform

#endif
