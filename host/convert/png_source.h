// PNG through libpng, one row at a time.
//
// In: any bit depth and colour type. Pixels are made bits by the settings
// given (bitmapper.h: full scale 255, or 65535 for 16-bit samples), composited
// over white by their alpha; so a fully transparent pixel is white. Gamma
// and colour-space chunks are not applied. A palette index beyond the
// palette is refused. Images wider than 2^24 pixels are refused, and so are
// interlaced ones above 128 MiB at one bit a pixel (rows padded to bytes):
// their rows arrive in passes, so they are the one case held whole, as
// bits; to be dithered, as their decoded rows, up to 512 MiB.
// Out: a 1-bit greyscale image (PNG 0 is black), not interlaced.
#ifndef XBM_HOST_CONVERT_PNG_SOURCE_H
#define XBM_HOST_CONVERT_PNG_SOURCE_H

#include <memory>

#include "host/convert/bitmapper.h"
#include "host/convert/image.h"
#include "host/convert/kernel_stream.h"

class PngSource : public RowSource {
public:
  // Reads from `in`, already open and not yet read (a look at its first
  // bytes with peek() is fine).
  explicit PngSource(KernelInput &&in,
                     const BitmapSettings &settings = BitmapSettings());
  ~PngSource() override;
  ImageSize size() const override { return size_; }
  bool pulls() const override { return true; }
  void readRow(uint8_t *row) override;

  struct State;

private:
  std::unique_ptr<State> state_;
  ImageSize size_;
};

class PngSink : public RowSink {
public:
  explicit PngSink(ByteOutput &out);
  ~PngSink() override;
  void begin(ImageSize size) override;
  void row(const uint8_t *row) override;
  void end() override;

  struct State;

private:
  std::unique_ptr<State> state_;
};

#endif
