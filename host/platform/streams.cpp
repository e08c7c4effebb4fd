// Standard input, output and error, and writing a descriptor as raw bytes.
#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include "host/platform/platform.h"

namespace platform {

int64_t readStandardInput(void *bytes, size_t count) {
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, bytes, count);
    // A read that a signal interrupts before any byte arrives is repeated; a short count goes back
    // as it is and does not mean the end.
    if (n >= 0 || errno != EINTR)
      return n;
  }
}

bool writeDescriptor(int fd, const void *bytes, size_t count) {
  const int to = fd < 0 ? STDOUT_FILENO : fd;
  const char *p = static_cast<const char *>(bytes);
  // One write may take only part: if 4 of 10 bytes go out, p moves on by 4 and count drops to 6.
  while (count > 0) {
    const ssize_t n = write(to, p, count);
    if (n < 0 && errno == EINTR)
      continue;
    // Zero counts as failure too, since retrying it could loop forever.
    if (n <= 0)
      return false;
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool writeStandardOutput(const void *bytes, size_t count) {
  return writeDescriptor(-1, bytes, count);
}

// Empties stdio's buffer, which writeDescriptor bypasses: text printed earlier must be flushed
// before raw bytes to stay ahead of them.
bool flushStandardOutput() {
  return fflush(stdout) == 0;
}

bool standardErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}
bool standardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

int32_t standardInputHandle() {
  return STDIN_FILENO;
}

int32_t standardOutputHandle() {
  return STDOUT_FILENO;
}

} // namespace platform
