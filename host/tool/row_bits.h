// A reader's grey and colour rows made into the tool's bit rows: the
// Bitmapper of dither.h with its work memory, failures as ToolError.
#ifndef XBM_HOST_TOOL_ROW_BITS_H
#define XBM_HOST_TOOL_ROW_BITS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "host/tool/dither.h"

class RowBits {
public:
  // For an image of `width` pixels read from `path` (named in messages);
  // with `sampleRow`, a buffer for a row of 16-bit samples as well.
  void start(const std::string &path, int32_t width, const PixelLayout &layout,
             const BitmapSettings &settings, bool sampleRow = false);
  uint16_t *samples() { return samples_.data(); }
  void row(const uint8_t *samples, uint8_t *bits) {
    bitmapper_.row(samples, bits);
  }
  void row(const uint16_t *samples, uint8_t *bits) {
    bitmapper_.row(samples, bits);
  }

private:
  std::vector<int32_t> work_;
  std::vector<uint16_t> samples_;
  Bitmapper bitmapper_;
};

#endif
