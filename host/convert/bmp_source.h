// BMP, read here: no library of the field reads every BMP that writers make
// (stb_image, the one Debian ships, reads no run-length compression, which
// ImageMagick writes by default for 8-bit palettes); the format is a fixed
// header, a palette or masks, and rows.
//
// In: Windows bitmaps of every header (OS/2's 12-byte core header and
// Windows' 40 to 124 bytes), 1, 4 and 8 bits a pixel through a palette
// (RLE8 and RLE4 compression too), 16 and 32 bits by masks (BI_BITFIELDS;
// 5-5-5 and 8-8-8 by default), 24 bits; alpha where a mask gives it.
// Top-down rows stream; bottom-up ones, and run-length compressed ones, are
// held whole as the file stores them, up to reader_support::kMaxHeldBytes
// (the header's claim checked before any is held). A palette index beyond
// the palette, a file that ends early, and embedded JPEG or PNG are
// refused. Colours of a mask are scaled to 8 bits as netpbm's bmptopnm
// scales them (rounded down); pixels a run-length file skips take the
// palette's first colour.
// Out: 8-bit RGB rows, RGBA with an alpha mask (maxval 255).
#ifndef XBM_HOST_CONVERT_BMP_SOURCE_H
#define XBM_HOST_CONVERT_BMP_SOURCE_H

#include <memory>

#include "host/convert/kernel_stream.h"
#include "host/convert/reader_support.h"

class BmpSource : public EightBitSource {
public:
  // Reads from `in`, already open and not yet read (a look at its first
  // bytes with peek() is fine), up to the pixels.
  explicit BmpSource(KernelInput &&in);
  ~BmpSource() override;
  ImageSize size() const override { return size_; }
  PixelLayout layout() const override;
  void readRow8(uint8_t *samples) override;

  struct State;

private:
  std::unique_ptr<State> state_;
  ImageSize size_;
};

#endif
