#include "xbm/read/parse_long.h"

#include "xbm/common/ascii.h"

namespace {

// ascii::digitValue and ascii::isSpace of every byte, looked up rather than
// computed: the row decoder parses one literal per byte of the image.
// Entry bit 7 marks white space; the low bits hold the digit value (36 for
// no digit).
constexpr uint8_t kSpaceBit = 0x80;
constexpr uint8_t kDigitMask = 0x7F;

struct ByteClasses {
  uint8_t of[256];
  constexpr ByteClasses() : of() {
    for (int c = 0; c < 256; ++c) {
      const unsigned digit = ascii::digitValue(c);
      const bool space = ascii::isSpace(c);
      of[c] = static_cast<uint8_t>(digit | (space ? kSpaceBit : 0));
    }
  }
};

constexpr ByteClasses kClasses;

static_assert(kClasses.of[uint8_t{'7'}] == 7 &&
                  kClasses.of[uint8_t{'f'}] == 15 &&
                  kClasses.of[uint8_t{'Z'}] == 35 &&
                  kClasses.of[uint8_t{' '}] == (kSpaceBit | 36) &&
                  kClasses.of[0x0B] == (kSpaceBit | 36) &&
                  kClasses.of[0xE9] == 36,
              "byte classes");

inline unsigned digitOf(unsigned char c) {
  return kClasses.of[c] & kDigitMask;
}

} // namespace

int32_t xbmParseLong(const char *text, const char **end) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (kClasses.of[*p] & kSpaceBit)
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
  for (unsigned d; (d = digitOf(*p)) < base; ++p) {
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
