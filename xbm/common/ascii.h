// Fixed ASCII character classes, independent of any locale: the one place
// that says which byte is what (the per-byte tables of the line reader, the
// number parser and the row decoder are built from these).
//
// White space is exactly 0x09-0x0D and 0x20; letters are A-Z and a-z;
// digits 0-9; printable text is 0x20-0x7E, the space included. Bytes
// 0x80-0xFF belong to no class. Case folding touches A-Z only.
#ifndef XBM_COMMON_ASCII_H
#define XBM_COMMON_ASCII_H

#include <stdint.h>
#include <string.h>

namespace ascii {

constexpr bool isSpace(unsigned char c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

constexpr bool isPrintable(unsigned char c) {
  return c >= 0x20 && c <= 0x7E;
}

constexpr unsigned char toLower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Value of c as a digit in bases up to 36 (0-9, then a-z or A-Z as 10-35);
// 36 or more for any other byte.
constexpr unsigned digitValue(unsigned char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  const unsigned char lower = toLower(c);
  if (lower >= 'a' && lower <= 'z')
    return lower - 'a' + 10u;
  return 36;
}

// Whole-text equality ignoring the case of A-Z, over [a, a + n) and the
// NUL-terminated b.
inline bool equalsIgnoreCase(const char *a, uint32_t n, const char *b) {
  for (uint32_t i = 0; i < n; ++i) {
    if (b[i] == '\0' || toLower(static_cast<unsigned char>(a[i])) !=
                            toLower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return b[n] == '\0';
}

// A token: the bytes [begin, end) of a text.
struct Token {
  const char *begin;
  const char *end;
  uint32_t size() const { return static_cast<uint32_t>(end - begin); }
};

inline bool isOneOf(char c, const char *set) {
  return c != '\0' && strchr(set, c) != nullptr;
}

// The first token of [p, end) delimited by the bytes of `delimiters`, or
// false when [p, end) holds none. Keeps no state between calls: the next
// token starts at the returned token's end.
inline bool nextToken(const char *p, const char *end, const char *delimiters,
                      Token *token) {
  while (p < end && isOneOf(*p, delimiters))
    ++p;
  if (p == end)
    return false;
  token->begin = p;
  while (p < end && !isOneOf(*p, delimiters))
    ++p;
  token->end = p;
  return true;
}

} // namespace ascii

#endif
