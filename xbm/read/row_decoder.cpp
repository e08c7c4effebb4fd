// The row decoder.
//
// The array holds comma-separated integer literals. A byte element carries
// 8 pixels, a word element 16 (its first 8 in the low byte); in the file
// the leftmost pixel is an element's least significant bit, in the host's
// row it is a byte's most significant bit, so every byte is bit-reversed.
//
// The decoder works on one text line at a time (see line_reader.h). A row
// may end in the middle of a line; the file is then put back right after the
// comma that followed the row's last value, so the next row starts there.
// Anything that is not a literal (a comment, a brace, a stray word) is
// passed over up to the next comma.
#include "xbm/read/row_decoder.h"

#include <string.h>

#include "filter/result_codes.h"
#include "kernel/probe.h"
#include "kernel/services.h"
#include "xbm/read/line_reader.h"
#include "xbm/read/parse_long.h"

namespace {

constexpr uint8_t reverseBits(uint8_t b) {
  uint8_t r = 0;
  for (int k = 0; k < 8; ++k) {
    if (b & (1u << k))
      r = static_cast<uint8_t>(r | (0x80u >> k));
  }
  return r;
}

struct ReversalTable {
  uint8_t bytes[256];
  constexpr ReversalTable() : bytes() {
    for (int i = 0; i < 256; ++i)
      bytes[i] = reverseBits(static_cast<uint8_t>(i));
  }
};

constexpr ReversalTable kReversed;

static_assert(kReversed.bytes[0x01] == 0x80 && kReversed.bytes[0x80] == 0x01 &&
                  kReversed.bytes[0x0f] == 0xf0 &&
                  kReversed.bytes[0x12] == 0x48,
              "bit reversal table");

// Bytes of a row of `width` pixels: (width + 7) / 8, truncating towards
// zero, computed without overflow.
int64_t rowBytesFor(int32_t width) {
  return (static_cast<int64_t>(width) + 7) / 8;
}

// Hex digit values; 16 for any other byte.
struct HexDigits {
  uint8_t of[256];
  constexpr HexDigits() : of() {
    for (int c = 0; c < 256; ++c)
      of[c] = static_cast<uint8_t>(c >= '0' && c <= '9'   ? c - '0'
                                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                          : 16);
  }
};

constexpr HexDigits kHexDigits;

// Most elements are spaces, "0x" and one to four hex digits. Such a literal
// (up to seven digits, so no overflow) is read here as xbmParseLong would
// read it; false hands anything else to xbmParseLong.
inline bool parseShortHex(const char *text, int32_t *value, const char **end) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p == ' ')
    ++p;
  if (p[0] != '0' || (p[1] | 0x20) != 'x')
    return false;
  p += 2;
  // Two digits, as most writers give a byte: looked at once.
  const unsigned high = kHexDigits.of[p[0]];
  const unsigned low = high < 16 ? kHexDigits.of[p[1]] : 16;
  if (low < 16 && kHexDigits.of[p[2]] >= 16) {
    *value = static_cast<int32_t>(high << 4 | low);
    *end = reinterpret_cast<const char *>(p + 2);
    return true;
  }
  uint32_t v = 0;
  const unsigned char *digits = p;
  for (unsigned d; (d = kHexDigits.of[*p]) < 16 && p - digits < 7; ++p)
    v = v << 4 | d;
  if (p == digits || kHexDigits.of[*p] < 16)
    return false;
  *value = static_cast<int32_t>(v);
  *end = reinterpret_cast<const char *>(p);
  return true;
}

// The first comma at or after `p` in the NUL-terminated line, or null. It
// is usually the very next byte.
inline const char *nextComma(const char *p) {
  while (*p != ',' && *p != '\0')
    ++p;
  return *p == ',' ? p : nullptr;
}

// A row that fails part way keeps the bytes decoded so far and is zero from
// byte `from` on, as if it had been cleared before decoding (a row that
// succeeds has every byte written, so it is never cleared first). Returns
// `result`.
int32_t clearRest(uint8_t *row, int32_t from, int32_t rowBytes,
                  int32_t result) {
  if (from < rowBytes)
    memset(row + from, 0, static_cast<size_t>(rowBytes - from));
  return result;
}

} // namespace

int32_t xbmReadRow(int32_t handle, const XbmHeader *header, uint8_t *row,
                   int32_t rowBytes, uint8_t elementWidth) {
  // A negative count (widths below -14) can never be a buffer.
  if (header == nullptr || rowBytes < 0 ||
      rowBytes != rowBytesFor(header->width) ||
      !xbmIsWritable(row, static_cast<uint32_t>(rowBytes)))
    return ERR_BAD_BUFFER;
  const int32_t step = elementWidth == XBM_ELEMENT_BYTE ? 1 : 2;
  if (rowBytes == 0)
    return RESULT_OK;

  char line[kLineBufferSize];
  int32_t lineStart = 0;     // file offset L of line[0]
  const char *cursor = line; // next text to parse
  bool needLine = true;
  bool commaInLine = false; // the last value's comma is in `line`

  for (int32_t e = 0; e < rowBytes;) {
    if (needLine) {
      lineStart = FileSeek(handle, 0, KERNEL_SEEK_CUR);
      if (lineStart < 0)
        return clearRest(row, e, rowBytes, ERR_FILE_SEEK);
      const int32_t result = xbmReadLine(handle, line, kLineBufferSize);
      if (result != RESULT_OK)
        return clearRest(row, e, rowBytes, result);
      cursor = line;
      needLine = false;
    }

    const char *start = cursor;
    // The line is used up: as nothing that is no literal and has no comma,
    // it sends the decoder on to the next line.
    if (*start == '\0') {
      needLine = true;
      continue;
    }
    const char *end = start;
    int32_t value;
    if (!parseShortHex(start, &value, &end))
      value = xbmParseLong(start, &end);
    // A literal holds no comma, so the next comma from the cursor is the
    // one after the value, or the one that ends the text that is no value.
    const char *comma = nextComma(end);
    if (comma != nullptr)
      cursor = comma + 1;

    if (end == start) {
      // No literal here: pass over up to the next comma, or the line.
      if (comma == nullptr)
        needLine = true;
      continue;
    }

    const uint16_t bits = static_cast<uint16_t>(value);
    row[e] = kReversed.bytes[bits & 0xFFu];
    if (step == 2 && e + 1 < rowBytes)
      row[e + 1] = kReversed.bytes[bits >> 8];
    // Words: an odd row length drops the second byte of the last word.
    commaInLine = comma != nullptr;
    if (comma == nullptr && e < rowBytes - 1)
      needLine = true;
    e += step;
  }

  // The row ended in the middle of the line: the next row starts right after
  // the comma that followed this row's last value.
  if (commaInLine) {
    const int64_t next = static_cast<int64_t>(lineStart) + (cursor - line);
    if (next > INT32_MAX ||
        FileSeek(handle, static_cast<int32_t>(next), KERNEL_SEEK_SET) != next)
      return ERR_FILE_SEEK;
  }
  return RESULT_OK;
}
