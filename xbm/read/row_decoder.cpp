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

#include "filter/branch_hints.h"
#include "filter/host_records.h"
#include "filter/result_codes.h"
#include "kernel/probe.h"
#include "kernel/services.h"
#include "xbm/read/ascii.h"
#include "xbm/read/bit_reversal.h"
#include "xbm/read/line_reader.h"
#include "xbm/read/parse_long.h"

namespace {

// Hex digit values; 16 for any other byte.
struct HexDigits {
  uint8_t of[256];
  constexpr HexDigits() : of() {
    for (int c = 0; c < 256; ++c) {
      const unsigned digit = ascii::digitValue(c);
      of[c] = static_cast<uint8_t>(digit < 16 ? digit : 16);
    }
  }
};

constexpr HexDigits kHexDigits;

// Most elements are spaces, "0x" and one to four hex digits. Such a literal
// (up to seven digits, so no overflow) is read here as xbmParseLong would
// read it: returns the end of the literal, or null to hand anything else to
// xbmParseLong.
inline const char *parseShortHex(const char *text, int32_t *value) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p == ' ')
    ++p;
  if (p[0] != '0' || (p[1] | 0x20) != 'x')
    return nullptr;
  p += 2;
  // Two digits, as most writers give a byte: looked at once.
  const unsigned high = kHexDigits.of[p[0]];
  const unsigned low = high < 16 ? kHexDigits.of[p[1]] : 16;
  if (low < 16 && kHexDigits.of[p[2]] >= 16) {
    *value = static_cast<int32_t>(high << 4 | low);
    return reinterpret_cast<const char *>(p + 2);
  }
  uint32_t v = 0;
  const unsigned char *digits = p;
  for (unsigned d; (d = kHexDigits.of[*p]) < 16 && p - digits < 7; ++p)
    v = v << 4 | d;
  if (p == digits || kHexDigits.of[*p] < 16)
    return nullptr;
  *value = static_cast<int32_t>(v);
  return reinterpret_cast<const char *>(p);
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
__attribute__((noinline, cold)) int32_t
clearRest(uint8_t *row, int32_t from, int32_t rowBytes, int32_t result) {
  if (from < rowBytes)
    memset(row + from, 0, static_cast<size_t>(rowBytes - from));
  return result;
}

// Anything that is not a short hex literal, through xbmParseLong: returns
// the end of the literal (`start` when there is none) and stores its value.
// Kept out of line and marked rare (the decoder's loop has everything else
// inlined, and most files hold nothing but short hex), and the end comes
// back by value, so that nothing of the loop needs an address.
__attribute__((noinline, cold)) const char *parseLiteral(const char *start,
                                                         int32_t *value) {
  const char *end = start;
  *value = xbmParseLong(start, &end);
  return end;
}

} // namespace

// Everything the loop calls is inlined into it (the line reader among them),
// so that its state stays in registers across the kernel calls.
__attribute__((flatten)) int32_t xbmReadRow(int32_t handle,
                                            const XbmHeader *header,
                                            uint8_t *row, int32_t rowBytes,
                                            uint8_t elementWidth) {
  // A negative count (widths below -14) can never be a buffer.
  if (header == nullptr || rowBytes < 0 ||
      rowBytes != xbmRowBytes(header->width) ||
      !xbmIsWritable(row, static_cast<uint32_t>(rowBytes)))
    return ERR_BAD_BUFFER;
  const int32_t step = elementWidth == XBM_ELEMENT_BYTE ? 1 : 2;
  if (rowBytes == 0)
    return RESULT_OK;

  char line[kLineBufferSize];
  int32_t e = 0; // the next byte of the row
  // One line per round; a row may take many lines, or end inside one.
  for (;;) {
    const int32_t lineStart = FileSeek(handle, 0, KERNEL_SEEK_CUR);
    if (XBM_UNLIKELY(lineStart < 0))
      return clearRest(row, e, rowBytes, ERR_FILE_SEEK);
    const int32_t result = xbmReadLine(handle, line, kLineBufferSize);
    if (XBM_UNLIKELY(result != RESULT_OK))
      return clearRest(row, e, rowBytes, result);

    // The line used up, as nothing that is no literal and has no comma,
    // sends the decoder on to the next line.
    for (const char *cursor = line; *cursor != '\0';) {
      const char *start = cursor;
      int32_t value;
      const char *end = parseShortHex(start, &value);
      if (XBM_UNLIKELY(end == nullptr))
        end = parseLiteral(start, &value);
      // A literal holds no comma, so the next comma from the cursor is the
      // one after the value, or the one that ends the text that is no value.
      const char *comma = nextComma(end);
      if (end == start) {
        // No literal here: pass over up to the next comma, or the line.
        if (comma == nullptr)
          break;
        cursor = comma + 1;
        continue;
      }

      const uint16_t bits = static_cast<uint16_t>(value);
      row[e] = kXbmReversed.of[bits & 0xFFu];
      // Words: an odd row length drops the second byte of the last word.
      if (step == 2 && e + 1 < rowBytes)
        row[e + 1] = kXbmReversed.of[bits >> 8];
      e += step;
      if (e >= rowBytes) {
        // A last value with no comma after it in the line leaves the file
        // after the line. Otherwise the row ended in the middle of the line:
        // the next row starts right after that comma.
        if (comma == nullptr)
          return RESULT_OK;
        const int64_t next =
            static_cast<int64_t>(lineStart) + (comma + 1 - line);
        if (XBM_UNLIKELY(next > INT32_MAX ||
                         FileSeek(handle, static_cast<int32_t>(next),
                                  KERNEL_SEEK_SET) != next))
          return ERR_FILE_SEEK;
        return RESULT_OK;
      }
      if (comma == nullptr)
        break;
      cursor = comma + 1;
    }
  }
}
