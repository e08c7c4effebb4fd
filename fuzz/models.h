// Models of the reading side, written once more from the rules of the
// format as documented, in the plainest way, for the fuzz targets to hold
// the filter against: the integer parser, the line reader and the row
// decoder. They work on the whole file in memory and know no kernel.
#ifndef XBM_FUZZ_MODELS_H
#define XBM_FUZZ_MODELS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "fuzz/line_model.h"

namespace model {

// --- The parser's rules ----------------------------------------------------
// White space: 0x09-0x0D and 0x20. Optional sign. "0x"/"0X": base 16 (the
// prefix is consumed); a leading "0": base 8 (the 0 is a digit); else base
// 10. Digits: 0-9 and letters of either case worth 10 up, below the base.
// Out of the 32-bit range: INT32_MAX, or INT32_MIN when negative, with every
// digit consumed. No digit: 0, nothing consumed.
inline int digit(unsigned char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z')
    return c - 'A' + 10;
  return 99;
}

inline int32_t modelParse(const char *text, size_t *consumed) {
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  while (at(i) == ' ' || (at(i) >= 9 && at(i) <= 13))
    ++i;
  bool minus = false;
  if (at(i) == '+' || at(i) == '-') {
    minus = at(i) == '-';
    ++i;
  }
  int base = 10;
  if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X')) {
    base = 16;
    i += 2;
  } else if (at(i) == '0') {
    base = 8;
  }
  const size_t first = i;
  __int128 value = 0;
  bool huge = false;
  for (; digit(at(i)) < base; ++i) {
    value = value * base + digit(at(i));
    if (value > (__int128(1) << 40))
      huge = true, value = __int128(1) << 40;
  }
  if (i == first) {
    *consumed = 0;
    return 0;
  }
  *consumed = i;
  if (minus)
    value = -value;
  if (huge || value > INT32_MAX)
    return minus ? INT32_MIN : INT32_MAX;
  if (value < INT32_MIN)
    return INT32_MIN;
  return static_cast<int32_t>(value);
}

// --- The row decoder's rules ------------------------------------------------
// From the file position, with a fresh line: parse at the cursor; no number:
// pass over up to the next comma of the line, or take a new line when there
// is none. A number: its low 16 bits, bit-reversed over 8 bits (bytes) or
// 16 (words: the reversal of the low byte first, the second byte dropped
// past the row's end); the cursor goes past the next comma, and without one
// a new line is taken unless the row is complete. A complete row whose last
// value's comma was in the line leaves the file right after that comma;
// otherwise where the line reader left it.
inline uint8_t reversed(uint8_t b) {
  uint8_t r = 0;
  for (int k = 0; k < 8; ++k)
    if (b & (1 << k))
      r = uint8_t(r | (0x80 >> k));
  return r;
}

inline int32_t modelReadRow(const std::vector<uint8_t> &file, size_t *at,
                            int32_t headerWidth, std::vector<uint8_t> *row,
                            int32_t rowBytes, bool words) {
  if (rowBytes < 0 || rowBytes != (int64_t(headerWidth) + 7) / 8)
    return ERR_BAD_BUFFER;
  row->assign(size_t(rowBytes), 0);
  const int32_t step = words ? 2 : 1;
  std::string text;
  size_t lineStart = 0, cursor = 0;
  bool needLine = true, commaInLine = false;
  for (int32_t e = 0; e < rowBytes;) {
    if (needLine) {
      const ModelLine line = modelReadLine(file, *at);
      if (line.result != RESULT_OK)
        return line.result;
      lineStart = *at;
      *at = line.next;
      text = line.text;
      cursor = 0;
      needLine = false;
    }
    size_t consumed = 0;
    const int32_t v = modelParse(text.c_str() + cursor, &consumed);
    const size_t comma = text.find(',', cursor);
    if (consumed == 0) {
      if (comma == std::string::npos)
        needLine = true;
      else
        cursor = comma + 1;
      continue;
    }
    const uint16_t bits = uint16_t(uint32_t(v) & 0xffff);
    (*row)[size_t(e)] = reversed(uint8_t(bits & 0xff));
    if (words && e + 1 < rowBytes)
      (*row)[size_t(e) + 1] = reversed(uint8_t(bits >> 8));
    commaInLine = comma != std::string::npos;
    if (commaInLine)
      cursor = comma + 1;
    else if (e < rowBytes - 1)
      needLine = true;
    e += step;
  }
  if (commaInLine)
    *at = lineStart + cursor;
  return RESULT_OK;
}

} // namespace model

#endif
