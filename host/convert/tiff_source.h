// TIFF through libtiff: the first image of the file.
//
// In: libtiff's every compression. Grey (either sense), RGB and palette
// images of 1, 2, 4, 8 or 16 bits a sample with their samples together
// (PLANARCONFIG_CONTIG, or one sample a pixel), in strips or tiles, are
// read a strip or a row of tiles at a time at their own depth, as netpbm's
// tifftopnm gives them row by row (-byrow), an alpha sample kept (associated
// alpha divided out). Any other kind libtiff's RGBA interface reads (YCbCr,
// CMYK, Lab, separate planes, other depths) is read through it whole at 8 bits,
// up to reader_support::kMaxHeldBytes. TIFF is read by seeking, so the file is
// held whole too, up to that size; libtiff takes no single allocation
// above kMaxAllocation. orientation() is the file's orientation tag (the
// same 1 to 8 as EXIF's), the rows as stored.
// Out: grey or RGB rows, with alpha when the file has it; maxval 2^bits - 1
// (255 for a palette's colours), 16-bit samples above 255.
#ifndef XBM_HOST_CONVERT_TIFF_SOURCE_H
#define XBM_HOST_CONVERT_TIFF_SOURCE_H

#include <memory>

#include "host/convert/kernel_stream.h"
#include "host/convert/pixel_source.h"
#include "host/convert/reader_support.h"

class TiffSource : public PixelSource {
public:
  // Reads `in`, already open and not yet read (a look at its first bytes
  // with peek() is fine), to its end, and reads its first directory.
  explicit TiffSource(KernelInput &&in);
  ~TiffSource() override;
  ImageSize size() const override { return size_; }
  PixelLayout layout() const override;
  void readRow8(uint8_t *samples) override;
  void readRow16(uint16_t *samples) override;
  int orientation() const override { return orientation_; }

  struct State;

private:
  std::unique_ptr<State> state_;
  ImageSize size_;
  int orientation_ = 1;
};

#endif
