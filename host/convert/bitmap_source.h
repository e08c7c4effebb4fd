// Pixels made bits: the Bitmapper of bitmapper.h with its work memory
// (RowBits), and the row source every grey and colour reader is read
// through (BitmapSource over a PixelSource). Failures are ToolError.
//
// Memory follows the data, not what a header claims: the work memory is
// taken with the first row, once its samples have been read, and the row
// of samples grows as the source fills it (PixelSource::readRowInto). A
// file whose header claims a huge width and that holds a few bytes costs a
// few bytes.
#ifndef XBM_HOST_CONVERT_BITMAP_SOURCE_H
#define XBM_HOST_CONVERT_BITMAP_SOURCE_H

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "host/convert/bitmapper.h"
#include "host/convert/image.h"
#include "host/convert/pixel_source.h"

// A Bitmapper and its work memory, taken with the first row.
class RowBits {
public:
  // For an image of `width` pixels read from `path` (named in messages).
  void start(const std::string &path, int32_t width, const PixelLayout &layout,
             const BitmapSettings &settings);

  void row(const uint8_t *samples, uint8_t *bits) {
    if (!started_)
      begin();
    bitmapper_.row(samples, bits);
  }
  void row(const uint16_t *samples, uint8_t *bits) {
    if (!started_)
      begin();
    bitmapper_.row(samples, bits);
  }

private:
  void begin();

  std::string path_;
  int32_t width_ = 0;
  PixelLayout layout_;
  BitmapSettings settings_;
  bool started_ = false;
  std::vector<int32_t> work_;
  Bitmapper bitmapper_;
};

// The rows of `pixels` made bits by `settings`, through the stages
// settings.stages asks for and counted into settings.tally when those are
// set; messages name `path`.
class BitmapSource : public RowSource {
public:
  BitmapSource(std::unique_ptr<PixelSource> pixels,
               const BitmapSettings &settings, const std::string &path);
  ImageSize size() const override { return size_; }
  bool pulls() const override { return true; }
  void readRow(uint8_t *row) override;
  void readRowInto(std::vector<uint8_t> &row) override;

  PixelSource &pixels() { return *pixels_; }

private:
  // The next row's samples into samples8_ or samples16_, and its bits into
  // `row`.
  void readSamples();
  void makeBits(uint8_t *row);

  std::unique_ptr<PixelSource> pixels_;
  ImageSize size_;
  bool wide_ = false;
  RowBits bits_;
  std::vector<uint8_t> samples8_;
  std::vector<uint16_t> samples16_;
  ColourTally *tally_ = nullptr;
};

#endif
