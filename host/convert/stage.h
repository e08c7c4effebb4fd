// What the stages between a reader and the bitmapper share.
//
// A stage is a PixelSource that wraps another: it pulls its source's rows
// and hands on rows of its own. Stages work in 16-bit samples inside, so
// that one body serves every maxval; a stage whose maxval is at most 255
// hands its rows out narrowed to 8 bits, as the pixel source rules ask.
#ifndef XBM_HOST_CONVERT_STAGE_H
#define XBM_HOST_CONVERT_STAGE_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "host/convert/pixel_source.h"

// Samples in one row of `width` pixels of `layout`; throws
// std::length_error when the count does not fit a size_t.
size_t samplesInRow(int32_t width, const PixelLayout &layout);

// The next row of `source` as 16-bit samples, whatever its maxval
// (values stay on the source's scale: 0 to its maxval), into `samples`,
// which holds at least the row afterwards; it grows as the source's data
// arrives (PixelSource::readRowInto), so that a header that claims a huge
// row over a few bytes costs those bytes here too. `narrow` is scratch the
// caller keeps between rows.
void readWide(PixelSource &source, std::vector<uint16_t> &samples,
              std::vector<uint8_t> &narrow);

class PixelStage : public PixelSource {
public:
  void readRow8(uint8_t *samples) final;
  void readRow16(uint16_t *samples) final;

protected:
  // The next row, as 16-bit samples on the stage's own maxval.
  virtual void nextRow(uint16_t *samples) = 0;

private:
  std::vector<uint16_t> wide_;
};

#endif
