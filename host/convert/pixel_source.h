// Pixels before they become bits: what the readers of grey and colour
// pictures hand out, and what each stage between a reader and the
// bitmapper (scaling, orientation, light) takes and hands on.
//
// A row is size().width pixels of layout().samplesPerPixel samples each, 0
// to layout().maxval (the layout's rules, in bitmapper.h), top row first.
// Samples are 8-bit when layout().maxval is at most 255 (readRow8), 16-bit
// otherwise (readRow16); a source implements the one its maxval calls for.
#ifndef XBM_HOST_CONVERT_PIXEL_SOURCE_H
#define XBM_HOST_CONVERT_PIXEL_SOURCE_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "host/convert/bitmapper.h"
#include "host/convert/image.h"

class PixelSource {
public:
  virtual ~PixelSource() = default;
  virtual ImageSize size() const = 0;
  virtual PixelLayout layout() const = 0;
  bool wide() const { return layout().maxval > 255; }
  // The next row's samples into `samples` (width x samplesPerPixel).
  virtual void readRow8(uint8_t *samples) = 0;
  virtual void readRow16(uint16_t *samples) = 0;
  // The next row into `samples`, which holds at least the whole row
  // afterwards. A source whose rows come from a stream grows it as the
  // samples arrive, so that a header that claims a huge row over a few
  // bytes costs those bytes; these defaults size it whole at once.
  virtual void readRowInto(std::vector<uint8_t> &samples) {
    samples.resize(rowSamples());
    readRow8(samples.data());
  }
  virtual void readRowInto(std::vector<uint16_t> &samples) {
    samples.resize(rowSamples());
    readRow16(samples.data());
  }
  // Samples in a row: width x samplesPerPixel.
  size_t rowSamples() const {
    const ImageSize s = size();
    return s.width > 0 ? static_cast<size_t>(s.width) * layout().samplesPerPixel
                       : 0;
  }
  // Before the first row: a source that can decode at a reduced scale
  // (JPEG's DCT scaling) takes the smallest such scale whose size is at
  // least `atLeast` in both dimensions, and size() tells the result. False
  // when the size stays. The stage that scales calls it; nothing else.
  virtual bool reduceTo(ImageSize atLeast) {
    (void)atLeast;
    return false;
  }
  // How the rows are to be turned to be seen upright, as EXIF's
  // orientation tag gives it: 1 (as stored) to 8. The stage that orients
  // applies it before any rotation asked for; size() is as stored.
  virtual int orientation() const { return 1; }
};

#endif
