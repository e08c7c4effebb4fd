// PNG in through libpng, one row at a time.
//
// Any bit depth and colour type, as a PixelSource: grey, grey and alpha,
// RGB or RGBA of 8 or 16 bits (full scale 255 or 65535), palette images as
// RGBA of 8 bits; composited over white by the bitmapper, so that a fully
// transparent pixel is white. Gamma and colour-space chunks are not
// applied. A palette index beyond the palette is refused. Images wider
// than 2^24 pixels are refused.
//
// Interlaced images arrive in passes over the whole image. Made bits by a
// threshold, each pixel's bit is its own: openPng() makes each pass's rows
// bits as they come and holds the image whole as bits, up to 128 MiB
// (PngPassBits). Otherwise libpng puts the passes together and the
// decoded rows are held whole, up to 512 MiB.
#ifndef XBM_HOST_CONVERT_PNG_SOURCE_H
#define XBM_HOST_CONVERT_PNG_SOURCE_H

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "host/convert/bitmapper.h"
#include "host/convert/image.h"
#include "host/convert/kernel_stream.h"
#include "host/convert/pixel_source.h"

class PngSource : public PixelSource {
public:
  // How an interlaced image's rows are read: put together by libpng and
  // held whole (Whole), or pass by pass with readPassBits (Passes), which
  // then reads them all: readRow8 and readRow16 are for Whole.
  enum class Interlaced { Whole, Passes };

  // Reads from `in`, already open and not yet read (a look at its first
  // bytes with peek() is fine).
  explicit PngSource(KernelInput &&in, Interlaced mode = Interlaced::Whole);
  ~PngSource() override;
  ImageSize size() const override { return size_; }
  PixelLayout layout() const override;
  void readRow8(uint8_t *samples) override;
  void readRow16(uint16_t *samples) override;
  void readRowInto(std::vector<uint8_t> &samples) override;
  using PixelSource::readRowInto;

  bool interlaced() const;
  // Passes: every pass read and its rows made bits by `settings`, each
  // pixel's bit set in `image` (rowBytes(width) a row, zeroed), then the
  // rest of the file.
  void readPassBits(const BitmapSettings &settings, uint8_t *image);

  struct State;

private:
  std::unique_ptr<State> state_;
  ImageSize size_;
};

// An interlaced PNG made bits by a threshold, pass by pass, held whole as
// bits.
class PngPassBits : public RowSource {
public:
  PngPassBits(std::unique_ptr<PngSource> png, const BitmapSettings &settings,
              const std::string &path);
  ~PngPassBits() override;
  ImageSize size() const override { return png_->size(); }
  bool pulls() const override { return true; }
  void readRow(uint8_t *row) override;

private:
  std::unique_ptr<PngSource> png_;
  BitmapSettings settings_;
  std::string path_;
  uint8_t *image_ = nullptr; // from calloc
  int32_t nextRow_ = 0;
};

// A reader of the PNG file `in`, made bits by `settings`.
std::unique_ptr<RowSource>
openPng(KernelInput &&in, const BitmapSettings &settings = BitmapSettings());

#endif
