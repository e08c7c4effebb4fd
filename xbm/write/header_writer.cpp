// The header writer: see header_writer.h.
#include "xbm/write/header_writer.h"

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

// A header line formatted into a scratch buffer (no C library formatting:
// the filter imports none of stdio): the pieces that fit, and the length
// the whole line has.
struct ScratchLine {
  char *text;
  int64_t length;

  void add(const char *piece, size_t n) {
    for (size_t i = 0; i < n; ++i, ++length)
      if (length < kXbmScratchSize)
        text[length] = piece[i];
  }
  void add(const char *piece) { add(piece, strlen(piece)); }
  // A number in decimal, as %d writes it.
  void addNumber(int32_t value) {
    char digits[12];
    int count = 0;
    int64_t v = value;
    const bool negative = v < 0;
    if (negative)
      v = -v;
    do {
      digits[sizeof digits - 1 - count++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    if (negative)
      digits[sizeof digits - 1 - count++] = '-';
    add(digits + sizeof digits - count, static_cast<size_t>(count));
  }
};

static_assert(kXbmScratchSize + 1 <= kXbmBlockSize,
              "a scratch line and its line end fit the block");

} // namespace

int32_t xbmWriteHeader(XbmWriter *writer, const XbmSaveHeader *header) {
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
  ScratchLine lines[3] = {{scratch[0], 0}, {scratch[1], 0}, {scratch[2], 0}};
  lines[0].add("#define ");
  lines[0].add(name);
  lines[0].add("_width ");
  lines[0].addNumber(header->width);
  lines[0].add(" ");
  lines[1].add("#define ");
  lines[1].add(name);
  lines[1].add("_height ");
  lines[1].addNumber(header->height);
  lines[1].add(" ");
  lines[2].add("static unsigned char ");
  lines[2].add(name);
  lines[2].add("_bits[] = { ");
  int n[3];
  for (int line = 0; line < 3; ++line) {
    if (lines[line].length >= kXbmScratchSize)
      return ERR_BAD_BUFFER;
    n[line] = static_cast<int>(lines[line].length);
  }
  for (int line = 0; line < 3; ++line)
    append(writer, scratch[line], n[line], line < 2);
  return RESULT_OK;
}
