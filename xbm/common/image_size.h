// The image size the information query reports for a header's width and
// height, and the sizes it refuses to describe. A save refuses the same
// sizes, so that every file it writes is one the query describes.
#ifndef XBM_COMMON_IMAGE_SIZE_H
#define XBM_COMMON_IMAGE_SIZE_H

#include <stdint.h>

// Largest image size a FileInfo can report.
constexpr int64_t kXbmMaxImageSize = INT32_MAX;

// Bytes per row padded to 4 bytes, times the rows, computed in 64 bits; -1
// for a negative width or height, or a size above kXbmMaxImageSize.
inline int64_t xbmImageSize(int32_t bitsPerPixel, int32_t width,
                            int32_t height) {
  if (width < 0 || height < 0)
    return -1;
  const int64_t size = (static_cast<int64_t>(bitsPerPixel) * width + 31) / 32 *
                       4 * static_cast<int64_t>(height);
  return size > kXbmMaxImageSize ? -1 : size;
}

#endif
