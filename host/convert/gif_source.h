// GIF through giflib: the first image of the file, one row at a time.
//
// In: GIF87a and GIF89a; the first image (an animation's first frame) at
// its own size and without the logical screen around it, as netpbm's
// giftopnm gives it; its local colour table, else the global one; the
// transparent index of a graphic control extension before it made alpha.
// An index beyond the colour table is refused. Rows stream as giflib
// decodes them, but for an interlaced image, whose rows arrive in four
// passes: it is held whole as its indices, one byte a pixel, up to
// reader_support::kMaxHeldBytes.
// Out: 8-bit RGB rows, RGBA with a transparent index (maxval 255).
#ifndef XBM_HOST_CONVERT_GIF_SOURCE_H
#define XBM_HOST_CONVERT_GIF_SOURCE_H

#include <memory>

#include "host/convert/kernel_stream.h"
#include "host/convert/reader_support.h"

class GifSource : public EightBitSource {
public:
  // Reads from `in`, already open and not yet read (a look at its first
  // bytes with peek() is fine), up to the first image's pixels.
  explicit GifSource(KernelInput &&in);
  ~GifSource() override;
  ImageSize size() const override { return size_; }
  PixelLayout layout() const override;
  void readRow8(uint8_t *samples) override;

  struct State;

private:
  std::unique_ptr<State> state_;
  ImageSize size_;
};

#endif
