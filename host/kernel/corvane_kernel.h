// What the kernel stand-in adds to the eight services (kernel/services.h):
// where it keeps a bitmap's palette.
//
// SetBitmapPalette stores the colours inside the host's bitmap record, in
// positions the filter never touches, after the fields it uses:
//
//   position  width            use
//   56        32-bit           number of colours kept (0 to 16)
//   60        16 x 4 bytes     the colours, 4-byte entries (red, green, blue,
//                              reserved)
//
// A host using this kernel therefore gives every bitmap at least
// CORVANE_BITMAP_RECORD_SIZE bytes. Fields may be unaligned, so every access
// is a memcpy. C99 and C++.
#ifndef XBM_HOST_KERNEL_CORVANE_KERNEL_H
#define XBM_HOST_KERNEL_CORVANE_KERNEL_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "../../kernel/services.h"

enum {
  CORVANE_BITMAP_COLOUR_COUNT = 56,
  CORVANE_BITMAP_COLOURS = 60,
  CORVANE_BITMAP_MAX_COLOURS = 16,
  CORVANE_COLOUR_SIZE = 4,
  CORVANE_BITMAP_RECORD_SIZE =
      CORVANE_BITMAP_COLOURS + CORVANE_BITMAP_MAX_COLOURS * CORVANE_COLOUR_SIZE
};

// The record's bytes, in the cast each language calls for.
#ifdef __cplusplus
#define CORVANE_RECORD_BYTES(bitmap) static_cast<const unsigned char *>(bitmap)
#else
#define CORVANE_RECORD_BYTES(bitmap) ((const unsigned char *)(bitmap))
#endif

// Number of colours the kernel keeps for `bitmap`.
static inline int32_t corvaneBitmapColourCount(const void *bitmap) {
  const unsigned char *record = CORVANE_RECORD_BYTES(bitmap);
  int32_t count;
  memcpy(&count, record + CORVANE_BITMAP_COLOUR_COUNT, sizeof count);
  return count;
}

// Colour `index` (below the count) as red, green and blue.
static inline void corvaneBitmapColour(const void *bitmap, int32_t index,
                                       uint8_t rgb[3]) {
  const unsigned char *record = CORVANE_RECORD_BYTES(bitmap);
  memcpy(rgb, record + CORVANE_BITMAP_COLOURS + index * CORVANE_COLOUR_SIZE, 3);
}

#endif
