// What the reading and the writing side both know of an image: its width,
// its height and the element width of its pixel array. The reader's header
// (xbm/read/header_reader.h) and the save's (xbm/write/header_writer.h)
// each add what is theirs alone.
#ifndef XBM_COMMON_IMAGE_SHAPE_H
#define XBM_COMMON_IMAGE_SHAPE_H

#include <stdint.h>

// Element widths of the pixel array.
enum : uint8_t { XBM_ELEMENT_WORD = 0, XBM_ELEMENT_BYTE = 1 };

struct XbmImageShape {
  int32_t width;
  int32_t height;
  uint8_t elementWidth; // XBM_ELEMENT_WORD or XBM_ELEMENT_BYTE
};

#endif
