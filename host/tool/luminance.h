// The one rule by which the tool makes grey and colour pixels black or
// white, for every format it reads (PNG, PGM, PPM, PAM).
#ifndef XBM_HOST_TOOL_LUMINANCE_H
#define XBM_HOST_TOOL_LUMINANCE_H

#include <stdint.h>

// A pixel of samples 0..maxval is black when its luminance, 0.299 R +
// 0.587 G + 0.114 B, composited over white by its alpha (maxval: opaque),
// is below half of full scale. Exact in integers: with maxval up to 65535
// the largest product, 2000 maxval^2, stays below 2^43.
inline bool isBlackPixel(uint32_t r, uint32_t g, uint32_t b, uint32_t a,
                         uint32_t maxval) {
  const uint64_t m = maxval;
  const uint64_t y = 299u * uint64_t(r) + 587u * uint64_t(g) + 114u * b;
  const uint64_t over = y * a + 1000u * m * (m - a); // 1000 m^2 = white
  return 2 * over < 1000u * m * m;
}

#endif
