// A picture held in memory as a PixelSource, for the stages' tests: it
// counts the rows read and can pretend to decode at a reduced scale.
#ifndef XBM_TESTS_STAGES_TEST_PICTURE_H
#define XBM_TESTS_STAGES_TEST_PICTURE_H

#include <stdint.h>

#include <vector>

#include "host/convert/pixel_source.h"
#include "host/convert/stage.h"

// Both read methods share rowsRead as their position in samples_. Nothing stops a read past the
// last row, so a test that reads the same picture twice must set rowsRead back to 0.
class TestPicture : public PixelSource {
public:
  // Samples start at zero, so a test sets only those that matter; with an alpha channel, an
  // untouched pixel is fully clear.
  TestPicture(int32_t width, int32_t height, PixelLayout layout)
      : size_{width, height}, layout_(layout),
        samples_(size_t(width) * height * layout.samplesPerPixel) {}
  ImageSize size() const override { return size_; }
  PixelLayout layout() const override { return layout_; }
  // Keeps the low 8 bits of each sample, so it gives true values only up to 255.
  void readRow8(uint8_t *samples) override {
    const size_t n = samplesInRow(size_.width, layout_);
    for (size_t k = 0; k < n; ++k)
      samples[k] = static_cast<uint8_t>(samples_[n * size_t(rowsRead) + k]);
    ++rowsRead;
  }
  void readRow16(uint16_t *samples) override {
    const size_t n = samplesInRow(size_.width, layout_);
    for (size_t k = 0; k < n; ++k)
      samples[k] = samples_[n * size_t(rowsRead) + k];
    ++rowsRead;
  }
  // Records the size asked for and declines, so the rows keep their full size and the caller must
  // do the scaling.
  bool reduceTo(ImageSize atLeast) override {
    askedFor = atLeast;
    return false;
  }
  int orientation() const override { return exif; }

  // Samples of a pixel lie side by side, alpha last: in an RGB picture 2 wide, at(1, 0, 2) is
  // sample (0 x 2 + 1) x 3 + 2 = 5. Neither coordinates nor c are checked.
  uint16_t &at(int32_t x, int32_t y, uint32_t c = 0) {
    return samples_[(size_t(y) * size_.width + x) * layout_.samplesPerPixel +
                    c];
  }

  int exif = 1;
  int32_t rowsRead = 0;
  ImageSize askedFor;

private:
  ImageSize size_;
  PixelLayout layout_;
  std::vector<uint16_t> samples_;
};

// Sets maxval alone; the tests count on the defaults of PixelLayout for one colour, one sample per
// pixel and no alpha.
inline PixelLayout greyLayout(uint32_t maxval = 255) {
  PixelLayout l;
  l.maxval = maxval;
  return l;
}

inline PixelLayout rgbLayout(uint32_t maxval = 255, bool alpha = false) {
  PixelLayout l;
  l.maxval = maxval;
  l.colours = 3;
  l.alpha = alpha;
  l.samplesPerPixel = alpha ? 4 : 3;
  return l;
}

// Every row of `source`, 16-bit samples one row after the other.
inline std::vector<uint16_t> readAll(PixelSource &source) {
  const ImageSize s = source.size();
  const size_t n = samplesInRow(s.width, source.layout());
  std::vector<uint16_t> all, row;
  std::vector<uint8_t> narrow;
  // Reads as many rows as the source reports, from wherever it stands, so the source must not have
  // been read before.
  for (int32_t y = 0; y < s.height; ++y) {
    readWide(source, row, narrow);
    all.insert(all.end(), row.begin(), row.begin() + std::ptrdiff_t(n));
  }
  return all;
}

#endif
