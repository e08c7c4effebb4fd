/*
 * Converts rows between 8-bit and 16-bit samples around a stage's single nextRow(), so either read
 * call uses up one row.
 */
#include "host/convert/stage.h"

#include <stdexcept>

size_t samplesInRow(int32_t width, const PixelLayout &layout) {
  // A width of zero or less gives no samples. The product is made in 64 bits, and the limit below
  // counts uint16_t units, so the row's size in bytes fits a size_t too.
  const uint64_t count = static_cast<uint64_t>(width > 0 ? width : 0) *
                         uint64_t(layout.samplesPerPixel);
  if (count > SIZE_MAX / sizeof(uint16_t))
    throw std::length_error("a row too long to hold");
  return static_cast<size_t>(count);
}

void readWide(PixelSource &source, std::vector<uint16_t> &samples,
              std::vector<uint8_t> &narrow) {
  if (source.wide()) {
    source.readRowInto(samples);
    return;
  }
  const size_t count = samplesInRow(source.size().width, source.layout());
  source.readRowInto(narrow);
  if (samples.size() < count)
    samples.resize(count);
  for (size_t k = 0; k < count; ++k)
    samples[k] = narrow[k];
}

void PixelStage::readRow8(uint8_t *samples) {
  const size_t count = samplesInRow(size().width, layout());
  wide_.resize(count);
  nextRow(wide_.data());
  for (size_t k = 0; k < count; ++k)
    samples[k] = static_cast<uint8_t>(wide_[k]);
}

void PixelStage::readRow16(uint16_t *samples) {
  nextRow(samples);
}
