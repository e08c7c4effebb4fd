// The header writer: see header_writer.h.
#include "xbm/write/header_writer.h"

#include <stdio.h>
#include <string.h>

#include "filter/result_codes.h"
#include "kernel/services.h"
#include "xbm/common/check.h"
#include "xbm/write/block_writer.h"

namespace {

// Stages `n` bytes of `text` and, when asked, a line end. The header starts
// in an empty block and is three scratch lines, far less than a block.
void append(XbmWriter *writer, const char *text, int n, bool lineEnd) {
  XBM_CHECK(writer->room() >= static_cast<uint32_t>(n) + (lineEnd ? 1 : 0));
  memcpy(writer->tail(), text, static_cast<size_t>(n));
  writer->length += static_cast<uint32_t>(n);
  if (lineEnd)
    writer->block[writer->length++] = '\n';
}

static_assert(kXbmScratchSize + 1 <= kXbmBlockSize,
              "a scratch line and its line end fit the block");

} // namespace

int32_t xbmWriteHeader(XbmWriter *writer, const XbmHeader *header) {
  if (header == nullptr || header->baseName == nullptr)
    return ERR_BAD_BUFFER;
  // The header starts the file, which the save has just created empty:
  // nothing is staged, and the file is positioned at its start (a kernel
  // that cannot do so fails the save here rather than write elsewhere).
  XBM_CHECK(writer->length == 0 && !writer->failed);
  if (FileSeek(writer->handle, 0, KERNEL_SEEK_SET) < 0)
    return ERR_FILE_SEEK;

  // Each line is formatted into the scratch first, and staged only when
  // the three have been formatted: a line too long for the scratch leaves
  // nothing staged.
  const char *name = header->baseName;
  char scratch[3][kXbmScratchSize];
  const int n[3] = {
      snprintf(scratch[0], kXbmScratchSize, "#define %s_width %d ", name,
               static_cast<int>(header->width)),
      snprintf(scratch[1], kXbmScratchSize, "#define %s_height %d ", name,
               static_cast<int>(header->height)),
      snprintf(scratch[2], kXbmScratchSize,
               "static unsigned char %s_bits[] = { ", name)};
  // snprintf reports a negative count only for an encoding error, which %s
  // and %d cannot meet, or a text beyond INT_MAX, which the save's
  // identifier (at most 259 characters) cannot make; the count sizes the
  // copy below, so a negative one is refused all the same.
  for (int line = 0; line < 3; ++line) {
    if (n[line] < 0 || n[line] >= kXbmScratchSize)
      return ERR_BAD_BUFFER;
  }
  for (int line = 0; line < 3; ++line)
    append(writer, scratch[line], n[line], line < 2);
  return RESULT_OK;
}
