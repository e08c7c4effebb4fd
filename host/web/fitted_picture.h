// The page's pictures through the tool's fitting stages (host/convert/
// stages.h): RGBA held whole, as the browser has already decoded it whole,
// then scaled, turned, toned and placed by the code the tool runs, and
// made bits by the tool's bitmapper, so that the page gives the tool's
// bits for the same picture and settings, fit included.
#ifndef XBM_HOST_WEB_FITTED_PICTURE_H
#define XBM_HOST_WEB_FITTED_PICTURE_H

#include <stdint.h>

#include <memory>
#include <vector>

#include "host/convert/bitmapper.h"
#include "host/convert/pixel_source.h"
#include "host/convert/stages.h"
#include "host/web/picture.h"

// RGBA rows (8 bits a sample, alpha not premultiplied) held in memory.
class HeldPicture final : public PixelSource {
public:
  HeldPicture(ImageSize size, std::vector<uint8_t> rgba)
      : size_(size), rgba_(std::move(rgba)) {}
  ImageSize size() const override { return size_; }
  PixelLayout layout() const override;
  void readRow8(uint8_t *samples) override;
  void readRow16(uint16_t *samples) override;

private:
  ImageSize size_;
  std::vector<uint8_t> rgba_;
  int32_t next_ = 0;
};

// Every row of `pixels` made bits by `settings`, inverted with `invert`,
// into `out`.
void fitInto(std::unique_ptr<PixelSource> pixels,
             const BitmapSettings &settings, bool invert, Bitmap1 &out);

// RGBA strips in, held until the last, then fitted and made bits.
class FittedConverter {
public:
  void begin(ImageSize size);
  void rows(const uint8_t *rgba, int32_t count);
  void end(const StageSettings &stages, const BitmapSettings &settings,
           bool invert, Bitmap1 &out);

private:
  ImageSize size_;
  std::vector<uint8_t> rgba_;
  int32_t next_ = 0;
};

#endif
