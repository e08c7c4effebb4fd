// Every operating-system call the tool makes, behind one narrow interface:
// loading the filter, where the tool itself lives, temporary folders beside
// a target, renaming over a target, the terminal test and standard output.
// A port to another system replaces platform.cpp alone.
#ifndef XBM_HOST_TOOL_PLATFORM_H
#define XBM_HOST_TOOL_PLATFORM_H

#include <stddef.h>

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
// Creates a fresh, private folder inside `parent` whose name starts with
// `prefix`; returns its path, or empty on failure (reason in `error`).
std::string makeTemporaryFolder(const std::string &parent,
                                const std::string &prefix, std::string &error);
bool removeFile(const std::string &path);
bool removeFolder(const std::string &path);
// Replaces `to` with `from` in one step; false with the reason on failure.
bool renameOver(const std::string &from, const std::string &to,
                std::string &error);

// The current folder, and changing it; false on failure.
std::string currentFolder();
bool changeFolder(const std::string &path);

// Standard output as raw bytes (no line-end translation); false on failure.
bool writeStandardOutput(const void *bytes, size_t count);
bool flushStandardOutput();
bool standardErrorIsTerminal();
bool standardOutputIsTerminal();

// The system's words for its last failed call (errno or GetLastError).
std::string lastErrorText();

} // namespace platform

#endif
