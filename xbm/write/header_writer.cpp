// The header writer: see header_writer.h.
#include "xbm/write/header_writer.h"

#include <stdio.h>
#include <string.h>

#include "filter/result_codes.h"
#include "kernel/guards.h"

namespace {

// The staged header text. Each line is formatted into a scratch buffer of
// its own first, then appended.
class HeaderText {
public:
  explicit HeaderText(char *staging) : staging_(staging) {}

  // Appends the `n` formatted bytes of `scratch` (snprintf's result) and,
  // when asked, a line end. False when the line did not fit the scratch.
  bool append(const char *scratch, int n, bool lineEnd) {
    if (n < 0 || n >= kXbmScratchSize)
      return false;
    memcpy(staging_ + length_, scratch, static_cast<size_t>(n));
    length_ += static_cast<uint32_t>(n);
    if (lineEnd)
      staging_[length_++] = '\n';
    return true;
  }
  uint32_t length() const { return length_; }

private:
  char *staging_;
  uint32_t length_ = 0;
};

static_assert(3 * kXbmScratchSize + 2 <= kXbmStagingSize,
              "three scratch lines and two line ends fit the staging buffer");

} // namespace

int32_t xbmWriteHeader(int32_t handle, const XbmHeader *header) {
  if (header == nullptr || header->baseName == nullptr)
    return ERR_BAD_BUFFER;
  KernelBuffer staging(kXbmStagingSize);
  if (!staging.ok())
    return ERR_NO_MEMORY;
  if (FileSeek(handle, 0, KERNEL_SEEK_SET) < 0)
    return ERR_FILE_SEEK;

  const char *name = header->baseName;
  HeaderText text(staging.chars());
  char scratch[kXbmScratchSize];
  int n = snprintf(scratch, sizeof scratch, "#define %s_width %d ", name,
                   static_cast<int>(header->width));
  if (!text.append(scratch, n, true))
    return ERR_BAD_BUFFER;
  n = snprintf(scratch, sizeof scratch, "#define %s_height %d ", name,
               static_cast<int>(header->height));
  if (!text.append(scratch, n, true))
    return ERR_BAD_BUFFER;
  n = snprintf(scratch, sizeof scratch, "static unsigned char %s_bits[] = { ",
               name);
  if (!text.append(scratch, n, false))
    return ERR_BAD_BUFFER;

  const int32_t written = FileWrite(handle, staging.chars(), text.length());
  return written == static_cast<int32_t>(text.length()) ? RESULT_OK
                                                        : ERR_FILE_WRITE;
}
