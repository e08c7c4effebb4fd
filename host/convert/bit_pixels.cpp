/*
 * Unpacks 1-bit rows into one grey sample a pixel, so that they can go through the stages and be
 * made bits again by a BitmapSource. bitsThroughStages adds that chain only when a stage is asked
 * for. Each read takes the next row, so rows come once and in order.
 */
#include "host/convert/bit_pixels.h"

#include <string.h>

#include "host/convert/bitmap_source.h"
#include "host/convert/stages.h"

namespace {

// Keeps every row a pushing source delivers.
class WholeSink final : public RowSink {
public:
  WholeSink(std::vector<uint8_t> &rows, size_t rowBytes)
      : rows_(rows), rowBytes_(rowBytes) {}
  void begin(ImageSize) override {}
  void row(const uint8_t *row) override {
    rows_.insert(rows_.end(), row, row + rowBytes_);
  }
  void end() override {}

private:
  std::vector<uint8_t> &rows_;
  size_t rowBytes_;
};

} // namespace

BitPixels::BitPixels(std::unique_ptr<RowSource> bits)
    : bits_(std::move(bits)), size_(bits_->size()),
      rowBytes_(rowBytes(size_.width)) {
  row_.resize(rowBytes_ + 1);
}

PixelLayout BitPixels::layout() const {
  PixelLayout l;
  l.maxval = 1;
  return l;
}

template <typename Sample> void BitPixels::expand(Sample *samples) {
  const uint8_t *row = row_.data();
  if (bits_->pulls()) {
    bits_->readRowInto(row_);
    // Fetched again because readRowInto may resize the vector and move its memory.
    row = row_.data();
  } else {
    // The first read drains a pushing source; later reads only index into whole_.
    if (next_ == 0) {
      WholeSink sink(whole_, rowBytes_);
      bits_->pushAll(sink, RowProgress());
    }
    row = whole_.data() + rowBytes_ * size_t(next_);
  }
  ++next_;
  // The leftmost pixel is the top bit: x = 10 takes byte 1 shifted right by 5. The final ^ 1 turns
  // a set bit into sample 0.
  for (int32_t x = 0; x < size_.width; ++x)
    samples[x] = static_cast<Sample>(((row[x >> 3] >> (7 - (x & 7))) & 1) ^ 1);
}

void BitPixels::readRow8(uint8_t *samples) {
  expand(samples);
}
void BitPixels::readRow16(uint16_t *samples) {
  expand(samples);
}

bool asksForStages(const BitmapSettings &settings) {
  return settings.stages != nullptr && settings.stages->any();
}

std::unique_ptr<RowSource> bitsThroughStages(std::unique_ptr<RowSource> bits,
                                             const BitmapSettings &settings,
                                             const std::string &path) {
  if (!asksForStages(settings))
    return bits;
  return std::make_unique<BitmapSource>(
      std::make_unique<BitPixels>(std::move(bits)), settings, path);
}
