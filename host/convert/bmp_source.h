// BMP through stb_image's BMP decoder (built here with BMP alone).
//
// In: Windows bitmaps of 1, 4, 8, 16, 24 and 32 bits a pixel, bottom-up
// and top-down, BI_RGB and BI_BITFIELDS (run-length compressed ones are
// refused); a 32-bit image's alpha when its masks give one and some pixel
// is not fully transparent (stb_image takes a bitmap of alpha 0 throughout
// as opaque, as its writers mean it). Bottom-up rows come last-first, so
// the file and its decoded pixels are held whole, each up to
// reader_support::kMaxHeldBytes; the header's size is checked before the
// pixels are taken.
// Out: 8-bit RGB rows, RGBA with alpha (maxval 255).
#ifndef XBM_HOST_CONVERT_BMP_SOURCE_H
#define XBM_HOST_CONVERT_BMP_SOURCE_H

#include <memory>

#include "host/convert/reader_support.h"
#include "host/tool/kernel_stream.h"

class BmpSource : public EightBitSource {
public:
  // Reads `in`, already open and not yet read (a look at its first bytes
  // with peek() is fine), to its end, and decodes it.
  explicit BmpSource(KernelInput &&in);
  ~BmpSource() override;
  ImageSize size() const override { return size_; }
  PixelLayout layout() const override;
  void readRow8(uint8_t *samples) override;

private:
  struct Pixels;
  std::unique_ptr<Pixels> pixels_;
  ImageSize size_;
  int channels_ = 3;
  int32_t nextRow_ = 0;
};

#endif
