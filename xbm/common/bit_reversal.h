// The bit order of the pixel array: in the file an element's least
// significant bit is its leftmost pixel, in the host's rows a byte's most
// significant bit is. Every byte is reversed on the way in and on the way
// out, through this table.
#ifndef XBM_COMMON_BIT_REVERSAL_H
#define XBM_COMMON_BIT_REVERSAL_H

#include <stdint.h>

struct XbmBitReversal {
  uint8_t of[256];
  constexpr XbmBitReversal() : of() {
    for (int b = 0; b < 256; ++b) {
      uint8_t r = 0;
      for (int k = 0; k < 8; ++k) {
        if (b & (1 << k))
          r = static_cast<uint8_t>(r | (0x80u >> k));
      }
      of[b] = r;
    }
  }
};

// Byte b with its bit order reversed: kXbmReversed.of[b].
inline constexpr XbmBitReversal kXbmReversed;

static_assert(kXbmReversed.of[0x01] == 0x80 && kXbmReversed.of[0x80] == 0x01 &&
                  kXbmReversed.of[0x0f] == 0xf0 &&
                  kXbmReversed.of[0x12] == 0x48,
              "bit reversal table");

#endif
