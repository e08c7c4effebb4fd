#include "xbm/read/line_reader.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filter/branch_hints.h"
#include "filter/result_codes.h"
#include "kernel/probe.h"
#include "kernel/services.h"
#include "xbm/read/ascii.h"
#include "xbm/read/block_reader.h"

namespace {

// What a byte means to a line. Text is printable ASCII (0x20-0x7E) and
// tabs, CRs and LFs; any other byte is bad data.
enum LineClass : uint8_t { kVisible, kSpace, kTab, kLineEnd, kBad };

struct LineClasses {
  uint8_t of[256];
  constexpr LineClasses() : of() {
    for (int c = 0; c < 256; ++c)
      of[c] = c == '\n' || c == '\r'   ? kLineEnd
              : c == '\t'              ? kTab
              : c == ' '               ? kSpace
              : !ascii::isPrintable(c) ? kBad
                                       : kVisible;
  }
};

constexpr LineClasses kLineClasses;

static_assert(kLineClasses.of['\r'] == kLineEnd &&
                  kLineClasses.of[0x7F] == kBad &&
                  kLineClasses.of[0x80] == kBad &&
                  kLineClasses.of['~'] == kVisible,
              "line classes");

// Eight bytes at a time: most of a line is printable ASCII with no line end
// in it, which these tests recognise without looking at each byte.
constexpr uint64_t kEachByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint64_t kSpaces = 0x20 * kEachByte;

// The high bit of every byte of `x` below 0x20 or above 0x7E. Borrows and
// carries between bytes start only at such a byte, so the flag of the
// first one in memory order is always exact (later flags may not be).
inline uint64_t outsidePrintable(uint64_t x) {
  const uint64_t below = (x - kSpaces) & ~x & kHighBits;
  const uint64_t above = ((x + kEachByte) | x) & kHighBits;
  return below | above;
}

// Index of the first byte in memory order flagged in `m` (not 0).
inline int32_t firstFlagged(uint64_t m) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return __builtin_clzll(m) / 8;
#else
  return __builtin_ctzll(m) / 8;
#endif
}

// Index of the first byte at or after `i` that is not printable ASCII, or
// `n` when there is none.
__attribute__((always_inline)) inline int32_t
nextOutsidePrintable(const char *buffer, int32_t i, int32_t n) {
#if defined(__SSE2__)
  // Sixteen at a time: less 0x20, printable ASCII is 0x00-0x5E and every
  // other byte 0x5F-0xFF; adding 0x21 with unsigned saturation lifts exactly
  // those to 0x80 and above, where the byte's top bit flags it.
  const __m128i lower = _mm_set1_epi8(0x20);
  const __m128i lift = _mm_set1_epi8(0x21);
  const auto flags = [&](int32_t at) {
    const __m128i x =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(buffer + at));
    return static_cast<uint64_t>(static_cast<unsigned>(
        _mm_movemask_epi8(_mm_adds_epu8(_mm_sub_epi8(x, lower), lift))));
  };
  // Sixty-four at a time, the four tests' flags in one mask: where in the
  // block the byte stands costs no branch (the distance to a line end varies
  // from one call to the next).
  for (; n - i >= 64; i += 64) {
    const uint64_t m = flags(i) | flags(i + 16) << 16 | flags(i + 32) << 32 |
                       flags(i + 48) << 48;
    if (m != 0)
      return i + __builtin_ctzll(m);
  }
  for (; n - i >= 16; i += 16) {
    const uint64_t m = flags(i);
    if (m != 0)
      return i + __builtin_ctzll(m);
  }
#endif
  for (; n - i >= 8; i += 8) {
    uint64_t x;
    memcpy(&x, buffer + i, sizeof x);
    const uint64_t m = outsidePrintable(x);
    if (m != 0)
      return i + firstFlagged(m);
  }
  for (; i < n; ++i) {
    const uint8_t c = kLineClasses.of[static_cast<unsigned char>(buffer[i])];
    if (c != kVisible && c != kSpace)
      break;
  }
  return i;
}

} // namespace

// Tabs and line ends before the first visible character count as spaces:
// they are passed over first, byte by byte (a row that starts where a line
// ends begins with one), so that past them every line end is the
// terminator and only the bytes outside printable ASCII need work.
int32_t xbmFindLine(const char *text, int32_t n, bool full,
                    XbmLineExtent *line) {
  int32_t i = 0;
  for (; i < n; ++i) {
    const uint8_t c = kLineClasses.of[static_cast<unsigned char>(text[i])];
    if (c == kVisible || c == kBad)
      break;
  }
  line->visible =
      i < n && kLineClasses.of[static_cast<unsigned char>(text[i])] == kVisible
          ? i
          : -1;
  for (i = nextOutsidePrintable(text, i, n); i < n;
       i = nextOutsidePrintable(text, i + 1, n)) {
    switch (kLineClasses.of[static_cast<unsigned char>(text[i])]) {
    case kLineEnd:
      line->length = i;
      line->consumed = i + 1;
      line->terminated = true;
      return RESULT_OK;
    case kTab:
      break;
    default:
      return ERR_BAD_DATA;
    }
  }
  line->terminated = false;
  if (full) {
    const int32_t cut = xbmCutAfterLastComma(text, n);
    if (cut < 0)
      return ERR_BAD_DATA;
    line->length = line->consumed = cut;
  } else {
    line->length = line->consumed = n;
  }
  return RESULT_OK;
}

int32_t xbmCutAfterLastComma(const char *text, int32_t n) {
  int32_t comma = n - 1;
  while (comma >= 0 && text[comma] != ',')
    --comma;
  return comma < 0 ? -1 : comma + 1;
}

int32_t xbmFindLineEnd(const char *text, int32_t n) {
  int32_t i = nextOutsidePrintable(text, 0, n);
  while (i < n && text[i] == '\t')
    i = nextOutsidePrintable(text, i + 1, n);
  if (i == n)
    return kXbmNoLineEnd;
  return kLineClasses.of[static_cast<unsigned char>(text[i])] == kLineEnd
             ? i
             : kXbmBadByte;
}

int32_t xbmReadFully(int32_t handle, void *buffer, int32_t count) {
  char *bytes = static_cast<char *>(buffer);
  int32_t total = 0;
  while (total < count) {
    const int32_t n =
        FileRead(handle, bytes + total, static_cast<uint32_t>(count - total));
    if (XBM_UNLIKELY(n < 0))
      return -1;
    if (XBM_UNLIKELY(n == 0))
      break;
    total += n;
  }
  return total;
}

int32_t xbmReadLine(XbmReader *reader, char *buffer, int32_t size) {
  if (size < 2 || size > kXbmReadCarry ||
      !xbmIsWritable(buffer, static_cast<uint32_t>(size - 1)))
    return ERR_BAD_BUFFER;
  buffer[size - 1] = '\0';
  int32_t start;
  if (XBM_UNLIKELY(reader->tell(&start) != RESULT_OK))
    return ERR_FILE_SEEK;
  int32_t n = reader->fill(size - 1);
  if (XBM_UNLIKELY(n < 0))
    return n;
  if (n > size - 1)
    n = size - 1;
  if (XBM_UNLIKELY(n == 0))
    return ERR_BAD_DATA;

  const char *text = reader->block + reader->at;
  XbmLineExtent line;
  const int32_t result = xbmFindLine(text, n, n == size - 1, &line);
  if (XBM_UNLIKELY(result != RESULT_OK))
    return result;
  // File positions are 32-bit: a line that would end beyond them cannot be
  // positioned after.
  if (XBM_UNLIKELY(static_cast<int64_t>(start) + line.consumed > INT32_MAX))
    return ERR_FILE_SEEK;
  // The line's characters, with tabs and the line ends before its first
  // visible character (the only ones in it) made spaces.
  for (int32_t i = 0; i < line.length; ++i) {
    const char c = text[i];
    buffer[i] = c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
  }
  buffer[line.length] = '\0';
  reader->at += line.consumed;
  return RESULT_OK;
}
