#include "xbm/read/parse_long.h"

#include "xbm/read/ascii.h"

int32_t xbmParseLong(const char *text, const char **end) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (ascii::isSpace(*p))
    ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  unsigned base = 10;
  // "0x" selects hex and is skipped even when no hex digit follows, so a
  // bare "0x" is no number at all.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    base = 8;
  }
  // Accumulate in 64 bits and stop growing once beyond the 32-bit range.
  const uint64_t limit = negative ? 2147483648u : 2147483647u;
  uint64_t value = 0;
  bool overflow = false;
  const unsigned char *digits = p;
  for (unsigned d; (d = ascii::digitValue(*p)) < base; ++p) {
    if (!overflow) {
      value = value * base + d;
      overflow = value > limit;
    }
  }
  if (p == digits) {
    if (end != nullptr)
      *end = text;
    return 0;
  }
  if (end != nullptr)
    *end = reinterpret_cast<const char *>(p);
  if (overflow)
    return negative ? INT32_MIN : INT32_MAX;
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(value))
                  : static_cast<int32_t>(value);
}
