// The rules of a text line, on bytes in memory.
//
// A line is at most kXbmLineWindow characters. It ends at LF or CR once a
// visible character has been seen; line ends before that (blank lines)
// merge into the line that follows, as blanks. A line that fills the window
// without a line end is cut right after its last comma, so that a literal is
// never split between two lines; without a comma it is bad data. Any byte
// other than tab, LF, CR and 0x20-0x7E is bad data. File positions are
// 32-bit: a line that would end beyond them cannot be stood after.
//
// The header reader (through line_reader.h) and both paths of the row
// decoder (row_lines.h) find every line with xbmFindLine; nothing here reads
// a file.
#ifndef XBM_READ_LINE_RULES_H
#define XBM_READ_LINE_RULES_H

#include <stdint.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filter/result_codes.h"
#include "xbm/common/ascii.h"
#include "xbm/common/branch_hints.h"
#include "xbm/read/fast_paths.h"

// The most characters a line holds.
constexpr int32_t kXbmLineWindow = 255;

// Where a line ends, in the text from its start.
struct XbmLineExtent {
  int32_t length;   // its characters (the terminator not included)
  int32_t consumed; // the bytes it takes up (the terminator included)
  int32_t visible;  // index of its first visible character, or -1
  bool terminated;  // it ends at a line end
};

// The line that starts at `text`, the file's byte at `offset`: `n` bytes
// from there are at hand (the first kXbmLineWindow of them are looked at),
// and when they are fewer than the window they are all there are before the
// end of the file. Returns RESULT_OK, ERR_BAD_DATA (no bytes, a bad byte, or
// a full window without a line end or a comma) or ERR_FILE_SEEK (the line
// would end beyond 32-bit positions).
// Inline: both paths of the decoder call it for every line, and each
// keeps of its answer only what it needs.
inline int32_t xbmFindLine(const char *text, int32_t n, int64_t offset,
                           XbmLineExtent *line);

// --- How -----------------------------------------------------------------
namespace line_rules {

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

inline constexpr LineClasses kLineClasses;

// (Indexed by bytes, as every lookup is: the header is compiled into
// programs that warn of a character as a subscript.)
static_assert(kLineClasses.of[0x0D] == kLineEnd &&
                  kLineClasses.of[0x7F] == kBad &&
                  kLineClasses.of[0x80] == kBad &&
                  kLineClasses.of[0x7E] == kVisible,
              "line classes: CR, DEL, 0x80, '~'");

// Eight bytes at a time: most of a line is printable ASCII with no line end
// in it, which these tests recognise without looking at each byte.
inline constexpr uint64_t kEachByte = 0x0101010101010101ull;
inline constexpr uint64_t kHighBits = 0x8080808080808080ull;
inline constexpr uint64_t kSpaces = 0x20 * kEachByte;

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
  if (kXbmFastPaths) {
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
  }
#endif
  if (kXbmFastPaths) {
    for (; n - i >= 8; i += 8) {
      uint64_t x;
      memcpy(&x, buffer + i, sizeof x);
      const uint64_t m = outsidePrintable(x);
      if (m != 0)
        return i + firstFlagged(m);
    }
  }
  for (; i < n; ++i) {
    const uint8_t c = kLineClasses.of[static_cast<unsigned char>(buffer[i])];
    if (c != kVisible && c != kSpace)
      break;
  }
  return i;
}

// Where a full window without a line end is cut: right after the last comma
// of its `n` bytes, so that no literal is split (the length of the line), or
// -1 when they hold no comma (bad data).
inline int32_t cutAfterLastComma(const char *text, int32_t n) {
  int32_t comma = n - 1;
  while (comma >= 0 && text[comma] != ',')
    --comma;
  return comma < 0 ? -1 : comma + 1;
}

} // namespace line_rules

// Tabs and line ends before the first visible character count as spaces:
// they are passed over first, byte by byte (a row that starts where a line
// ends begins with one), so that past them every line end is the
// terminator and only the bytes outside printable ASCII need work.
__attribute__((always_inline)) inline int32_t
xbmFindLine(const char *text, int32_t n, int64_t offset, XbmLineExtent *line) {
  using namespace line_rules;
  const int32_t window = n < kXbmLineWindow ? n : kXbmLineWindow;
  // Line ends, spaces and tabs: the only bytes up to a space that are no
  // bad data. The first other byte is visible, or bad data that the scan
  // below reports.
  constexpr uint64_t kBlanks =
      1ull << '\n' | 1ull << '\r' | 1ull << ' ' | 1ull << '\t';
  int32_t i = 0;
  while (i < window && static_cast<unsigned char>(text[i]) <= ' ' &&
         (kBlanks >> static_cast<unsigned char>(text[i]) & 1))
    ++i;
  // From there on only the bytes outside printable ASCII need a look: tabs
  // are passed over, the first line end ends the line, any other is bad.
  const char *rest = text + i;
  const int32_t left = window - i;
  int32_t k = nextOutsidePrintable(rest, 0, left);
  while (k < left && rest[k] == '\t')
    k = nextOutsidePrintable(rest, k + 1, left);
  if (k < left) {
    if (kLineClasses.of[static_cast<unsigned char>(rest[k])] != kLineEnd)
      return ERR_BAD_DATA;
    line->visible = i;
    line->length = i + k;
    line->consumed = i + k + 1;
    line->terminated = true;
    return XBM_UNLIKELY(offset + line->consumed > INT32_MAX) ? ERR_FILE_SEEK
                                                             : RESULT_OK;
  }
  // No line end: the text ran out, or the window is full and cut.
  if (n <= 0)
    return ERR_BAD_DATA;
  line->visible = i < window ? i : -1;
  line->terminated = false;
  if (n >= kXbmLineWindow) {
    const int32_t cut = cutAfterLastComma(text, window);
    if (cut < 0)
      return ERR_BAD_DATA;
    line->length = line->consumed = cut;
  } else {
    line->length = line->consumed = window;
  }
  if (XBM_UNLIKELY(offset + line->consumed > INT32_MAX))
    return ERR_FILE_SEEK;
  return RESULT_OK;
}

#endif
