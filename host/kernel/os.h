// The operating system under the kernel stand-in: the only system calls
// the portable kernel (corvane_kernel.cpp) makes, with one implementation
// per system (os_posix.cpp, os_win32.cpp).
//
// Descriptors are the system's own small non-negative integers and serve
// as the kernel's handles. Files are raw bytes on every system (no line-end
// translation) and positions are 64-bit.
#ifndef XBM_HOST_KERNEL_OS_H
#define XBM_HOST_KERNEL_OS_H

#include <stddef.h>
#include <stdint.h>

namespace corvane_os {

enum class Whence { Start, Current, End };

// Opens `name` with the kernel's open flags and permission bits
// (kernel/services.h) turned into the system's; the descriptor, or -1.
int open(const char *name, int32_t flags, int32_t mode);

// A new descriptor of the file open as `fd`, at its start, and emptied
// when `flags` ask for it (KERNEL_OPEN_TRUNCATE); -1 on failure.
int reopen(int fd, int32_t flags);

// False when the system reports a failure (the descriptor is gone anyway).
bool close(int fd);

// Bytes moved (at most `count`, which is at most 0x7fffffff; a read gives 0
// at the end of the file), or -1 on failure.
int64_t read(int fd, void *buffer, size_t count);
int64_t write(int fd, const void *buffer, size_t count);

// The new position from the start of the file, or -1.
int64_t seek(int fd, int64_t offset, Whence whence);

// True for a regular file (not a pipe, terminal or device).
bool isRegularFile(int fd);

} // namespace corvane_os

#endif
