// JPEG through libjpeg (libjpeg-turbo), one row at a time.
//
// In: baseline and progressive JPEG, grey, YCbCr, RGB, and CMYK or YCCK
// (made RGB as netpbm's jpegtopnm makes it: Adobe's inverted CMYK when the
// file carries Adobe's marker). Rows are decoded as they are asked for; a
// progressive image is held by libjpeg as its coefficients, up to
// kMaxMemory. reduceTo() has libjpeg decode at M/8 of the size (DCT
// scaling), orientation() is EXIF's tag from the APP1 segment. A file that
// ends before its last row is refused, as is one of more than kMaxScans
// scans.
// Out: 8-bit grey or RGB rows (maxval 255).
#ifndef XBM_HOST_CONVERT_JPEG_SOURCE_H
#define XBM_HOST_CONVERT_JPEG_SOURCE_H

#include <memory>

#include "host/convert/kernel_stream.h"
#include "host/convert/reader_support.h"

class JpegSource : public EightBitSource {
public:
  // Reads from `in`, already open and not yet read (a look at its first
  // bytes with peek() is fine). Reads the header: size() is known after.
  explicit JpegSource(KernelInput &&in);
  ~JpegSource() override;
  ImageSize size() const override { return size_; }
  PixelLayout layout() const override;
  void readRow8(uint8_t *samples) override;
  bool reduceTo(ImageSize atLeast) override;
  int orientation() const override { return orientation_; }

  struct State;

private:
  std::unique_ptr<State> state_;
  ImageSize size_;
  int orientation_ = 1;
};

// EXIF's orientation tag (1 to 8) in the body of an APP1 segment ("Exif",
// two zero bytes, then a TIFF header and its first directory); 1 when the
// segment holds none or a value out of range.
int exifOrientation(const uint8_t *data, size_t size);

#endif
