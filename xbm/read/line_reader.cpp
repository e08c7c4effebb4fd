#include "xbm/read/line_reader.h"

#include "filter/result_codes.h"
#include "kernel/probe.h"
#include "kernel/services.h"

namespace {

// Classifies the bytes read. Returns the index of the line's terminator, -1
// when there is none, or -2 for a byte outside printable ASCII.
int32_t scanLine(char *buffer, int32_t n) {
  bool visible = false;
  for (int32_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(buffer[i]);
    if (c == '\n' || c == '\r') {
      if (visible) {
        buffer[i] = '\0';
        return i;
      }
      buffer[i] = ' ';
    } else if (c == '\t') {
      buffer[i] = ' ';
    } else if (c == ' ') {
      // passes
    } else if (c < 0x20 || c > 0x7E) {
      return -2;
    } else {
      visible = true;
    }
  }
  return -1;
}

int32_t lastComma(const char *buffer, int32_t n) {
  for (int32_t i = n - 1; i >= 0; --i) {
    if (buffer[i] == ',')
      return i;
  }
  return -1;
}

} // namespace

int32_t xbmReadFully(int32_t handle, void *buffer, int32_t count) {
  char *bytes = static_cast<char *>(buffer);
  int32_t total = 0;
  while (total < count) {
    const int32_t n =
        FileRead(handle, bytes + total, static_cast<uint32_t>(count - total));
    if (n < 0)
      return -1;
    if (n == 0)
      break;
    total += n;
  }
  return total;
}

int32_t xbmReadLine(int32_t handle, char *buffer, int32_t size) {
  if (size < 2 || !xbmIsWritable(buffer, static_cast<uint32_t>(size - 1)))
    return ERR_BAD_BUFFER;
  buffer[size - 1] = '\0';
  const int32_t start = FileSeek(handle, 0, KERNEL_SEEK_CUR);
  if (start < 0)
    return ERR_FILE_SEEK;
  const int32_t n = xbmReadFully(handle, buffer, size - 1);
  if (n < 0)
    return ERR_FILE_READ;
  if (n == 0)
    return ERR_BAD_DATA;

  int32_t consumed = n; // bytes of the file the line takes up
  const int32_t end = scanLine(buffer, n);
  if (end == -2)
    return ERR_BAD_DATA;
  if (end >= 0) {
    consumed = end + 1;
  } else if (n == size - 1) {
    const int32_t comma = lastComma(buffer, n);
    if (comma < 0)
      return ERR_BAD_DATA;
    buffer[comma + 1] = '\0';
    consumed = comma + 1;
  } else {
    buffer[n] = '\0';
  }

  // File positions are 32-bit: a line that would end beyond them cannot be
  // positioned after.
  const int64_t after = static_cast<int64_t>(start) + consumed;
  if (after > INT32_MAX)
    return ERR_FILE_SEEK;
  if (consumed != n &&
      FileSeek(handle, static_cast<int32_t>(after), KERNEL_SEEK_SET) != after)
    return ERR_FILE_SEEK;
  return RESULT_OK;
}
