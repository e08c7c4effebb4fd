// Scaling in linear light, a few rows at a time.
//
// Samples are taken from their coded values to linear light (the sRGB
// curve of the bitmapper's kLinearLight), filtered there, and coded again:
// a scaled photo keeps its brightness, and a fine black and white pattern
// becomes the grey a display shows of it. The filtering is stb's resampler
// (stb_image_resize): Mitchell-Netravali when a side shrinks, Catmull-Rom
// when it grows, edges clamped.
//
// The picture streams. Each side is scaled on its own: source rows, a few
// at a time, to the target's width; then, from a window of those narrow
// rows just tall enough for the filter's reach, a band of target rows at a
// time. The window holds about (band + 4) x source height / target height
// rows of the target's width (band: 8 rows, or 2 when one takes more than
// 8 source rows), never the source's full height.
//
// A source that decodes at a reduced scale (a JPEG's DCT scaling) is asked
// to first, for the smallest such scale still at least the target.
#ifndef XBM_HOST_CONVERT_SCALE_H
#define XBM_HOST_CONVERT_SCALE_H

#include "host/convert/stage.h"

class ScaledSource final : public PixelStage {
public:
  // `source` is opaque (after BackgroundSource); `target` at least 1 x 1.
  // The result has the source's colours and a maxval of 255, or 65535 for
  // a source of more than 8 bits.
  ScaledSource(PixelSource &source, ImageSize target);
  ImageSize size() const override { return target_; }
  PixelLayout layout() const override { return layout_; }

  // Bytes the stage holds at most for the window and its buffers (for the
  // benchmarks' memory figures and the tests).
  size_t peakBytes() const { return peakBytes_; }

private:
  void nextRow(uint16_t *samples) override;
  void makeBand();
  void narrowRows(int32_t count);
  void track();

  PixelSource &source_;
  ImageSize from_, target_;
  PixelLayout layout_;
  uint32_t channels_ = 1;
  std::vector<float> toLinear_;  // source code -> linear light
  std::vector<uint16_t> toCode_; // linear light x 65536 -> code
  std::vector<float> batch_;     // source rows in linear light
  std::vector<float> window_;    // narrow rows [windowTop_, windowEnd_)
  int32_t windowTop_ = 0, windowEnd_ = 0;
  std::vector<float> band_; // target rows [bandTop_, bandEnd_)
  int32_t bandTop_ = 0, bandEnd_ = 0;
  int32_t row_ = 0;
  std::vector<uint16_t> in_;
  std::vector<uint8_t> narrow_;
  std::vector<unsigned char> arena_; // the resampler's work memory
  size_t peakBytes_ = 0;
};

#endif
