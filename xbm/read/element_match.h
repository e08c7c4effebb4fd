// Element matching: the literals of the pixel array, read from bytes.
//
// Pure functions over the text of one line, for the row decoder
// (row_decoder.cpp): the general path reads any literal with xbmParseLong
// (parseLiteral) and the comma after it (nextComma); the fast matchers read
// the spellings most writers give an element in fewer steps (parseShortHex,
// commonElement, byteElement), and each gives what the general path would
// give or nothing, never a different value or comma. Nothing here knows
// of lines, rows or files.
#ifndef XBM_READ_ELEMENT_MATCH_H
#define XBM_READ_ELEMENT_MATCH_H

#include <stdint.h>
#include <string.h>

#include "xbm/common/ascii.h"
#include "xbm/common/bit_reversal.h"
#include "xbm/common/check.h"
#include "xbm/read/parse_long.h"

namespace elements {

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

inline constexpr HexDigits kHexDigits;

// A byte written "0xHL" is H * 16 + L, and reversed its bits are L's four
// reversed, then H's: each hex digit's share of the row's byte, looked up
// by its character. A byte that is no hex digit has bit 8 set in both, so
// that one test of the two shares' sum of bits tells a bad digit.
struct ReversedDigits {
  uint16_t first[256];  // H: its bits reversed, in the low four bits
  uint16_t second[256]; // L: its bits reversed, in the high four bits
  constexpr ReversedDigits() : first(), second() {
    for (int c = 0; c < 256; ++c) {
      const unsigned digit = kHexDigits.of[c];
      first[c] = digit < 16 ? kXbmReversed.of[digit] >> 4 : 0x100;
      second[c] = digit < 16 ? kXbmReversed.of[digit] : 0x100;
    }
  }
};

inline constexpr ReversedDigits kReversedDigits;

static_assert((kReversedDigits.first[0x31] | kReversedDigits.second[0x32]) ==
                      kXbmReversed.of[0x12] &&
                  (kReversedDigits.first[0x41] |
                   kReversedDigits.second[0x66]) == kXbmReversed.of[0xAF] &&
                  kReversedDigits.second[0x67] > 0xFF,
              "reversed digits: '1' '2', 'A' 'f', 'g'");

// A literal's value and the end of its text; both come back by value, so
// that nothing of the decoder's loop needs an address (and its state stays
// in registers).
struct Literal {
  const char *end;
  int32_t value;
};

// Most elements are spaces, "0x" and one to four hex digits. Such a literal
// (up to seven digits, so no overflow) is read here as xbmParseLong would
// read it: returns it, or a null end to hand anything else to xbmParseLong.
inline Literal parseShortHex(const char *text) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p == ' ')
    ++p;
  if (p[0] != '0' || (p[1] | 0x20) != 'x')
    return {nullptr, 0};
  p += 2;
  // Two digits, as most writers give a byte: looked at once.
  const unsigned high = kHexDigits.of[p[0]];
  const unsigned low = high < 16 ? kHexDigits.of[p[1]] : 16;
  if (low < 16 && kHexDigits.of[p[2]] >= 16)
    return {reinterpret_cast<const char *>(p + 2),
            static_cast<int32_t>(high << 4 | low)};
  uint32_t v = 0;
  const unsigned char *digits = p;
  for (unsigned d; (d = kHexDigits.of[*p]) < 16 && p - digits < 7; ++p)
    v = v << 4 | d;
  if (p == digits || kHexDigits.of[*p] < 16)
    return {nullptr, 0};
  return {reinterpret_cast<const char *>(p), static_cast<int32_t>(v)};
}

// The first comma at or after `p` in the NUL-terminated line, or null. It
// is usually the very next byte.
inline const char *nextComma(const char *p) {
  while (*p != ',' && *p != '\0')
    ++p;
  return *p == ',' ? p : nullptr;
}

// The spellings most writers give an element, "0xHH," and "0xHHHH," after
// blanks, and "0xHH ," (a space before the comma), read from one word of
// the text: returns the value and the element's comma, or a null comma for
// anything else (which the general path reads alike). The blanks passed
// over are those xbmParseLong passes over: in a line, white space is only
// spaces, tabs and the line ends before its first visible character. A
// match needs every byte up to its comma, and the comma before the line's
// end `stop`, so the bytes after the line never decide; the block has NULs
// after its last byte to read a word into.
struct Element {
  const char *comma;
  uint32_t value;
};
// The shortest of them, "0xHH,".
inline constexpr int64_t kShortestElement = 5;

inline Element commonElement(const char *text, const char *stop) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const char *p = text;
  // The only bytes up to a space a line holds are those.
  while (p < stop && static_cast<unsigned char>(*p) <= ' ')
    ++p;
  uint64_t w;
  memcpy(&w, p, sizeof w);
  // "0x" or "0X", then two hex digits.
  if ((w & 0xDFFF) != 0x5830)
    return {nullptr, 0};
  const unsigned h = kHexDigits.of[(w >> 16) & 0xFF];
  const unsigned l = kHexDigits.of[(w >> 24) & 0xFF];
  if ((h | l) >= 16)
    return {nullptr, 0};
  const unsigned c4 = (w >> 32) & 0xFF;
  const char *comma = nullptr;
  uint32_t value = h << 4 | l;
  if (c4 == ',') {
    comma = p + 4;
  } else if (c4 == ' ' && ((w >> 40) & 0xFF) == ',') {
    comma = p + 5;
  } else {
    const unsigned h2 = kHexDigits.of[c4];
    const unsigned l2 = kHexDigits.of[(w >> 40) & 0xFF];
    if ((h2 | l2) < 16 && ((w >> 48) & 0xFF) == ',') {
      comma = p + 6;
      value = value << 8 | h2 << 4 | l2;
    }
  }
  // A line ends at a line end or, cut, just after a comma, and neither is a
  // digit or the space of an element: a match's comma always stands before
  // `stop`, so the bytes after the line never decide.
  if (comma != nullptr) {
    XBM_CHECK(comma < stop);
    return {comma, value};
  }
#else
  (void)text;
  (void)stop;
#endif
  return {nullptr, 0};
}

// The commonest byte elements, read from one word at `p`: "0xHH," (as
// most writers give a byte array and every element after the first of a
// line), " 0xHH," (the first of a line) and " 0xHH ," (as this product
// writes them): commonElement's spellings with no blank or one space
// before them, with the row's byte (the value's bits reversed) in place of
// the value. The same comma as commonElement for them; a null comma for
// anything else.
inline Element byteElement(const char *p, const char *stop) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint64_t w;
  memcpy(&w, p, sizeof w);
  const char *comma;
  // "0x" or "0X", two bytes, ","; the same after a space; and with a space
  // before the comma.
  if ((w & 0xFF0000DFFFull) == 0x2C00005830ull) {
    comma = p + 4;
  } else if ((w & 0xFFFF0000DFFFFFull) == 0x2C200000583020ull) {
    comma = p + 6;
    w >>= 8;
  } else if ((w & 0xFF0000DFFFFFull) == 0x2C0000583020ull) {
    comma = p + 5;
    w >>= 8;
  } else {
    return {nullptr, 0};
  }
  const unsigned reversed = kReversedDigits.first[(w >> 16) & 0xFF] |
                            kReversedDigits.second[(w >> 24) & 0xFF];
  if (reversed <= 0xFF) {
    XBM_CHECK(comma < stop); // as in commonElement
    return {comma, reversed};
  }
#else
  (void)p;
  (void)stop;
#endif
  return {nullptr, 0};
}

// Anything that is not a short hex literal, through xbmParseLong (its end
// is `start` when there is none). Kept out of line and marked rare: the
// decoder's loop has everything else inlined, and most files hold nothing
// but short hex.
__attribute__((noinline, cold)) inline Literal parseLiteral(const char *start) {
  const char *end = start;
  const int32_t value = xbmParseLong(start, &end);
  return {end, value};
}

} // namespace elements

#endif
