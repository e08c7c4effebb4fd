// The stages between a reader and the bitmapper (host/convert/stages.h) on
// any small picture and any settings: every size the fit may plan, every
// turn, background and tone. The result must have the plan's size, every
// sample within its maxval, and every source row read once, whatever the
// settings.
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "host/convert/stages.h"

namespace {

// Input bytes, taken in turn; zeros once they run out.
struct Bytes {
  const uint8_t *data;
  size_t size;
  size_t at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
};

class Picture final : public PixelSource {
public:
  Picture(ImageSize size, PixelLayout layout, Bytes &bytes)
      : size_(size), layout_(layout),
        samples_(size_t(size.width) * size.height * layout.samplesPerPixel) {
    for (uint16_t &s : samples_) {
      const uint32_t v = bytes.next() | uint32_t(bytes.next()) << 8;
      s = static_cast<uint16_t>(v % (layout.maxval + 1));
    }
  }
  ImageSize size() const override { return size_; }
  PixelLayout layout() const override { return layout_; }
  void readRow8(uint8_t *out) override {
    const size_t n = samplesInRow(size_.width, layout_);
    if (rows >= size_.height || layout_.maxval > 255)
      abort(); // past the end, or the wrong width of samples
    for (size_t k = 0; k < n; ++k)
      out[k] = static_cast<uint8_t>(samples_[n * size_t(rows) + k]);
    ++rows;
  }
  void readRow16(uint16_t *out) override {
    const size_t n = samplesInRow(size_.width, layout_);
    if (rows >= size_.height)
      abort();
    for (size_t k = 0; k < n; ++k)
      out[k] = samples_[n * size_t(rows) + k];
    ++rows;
  }
  int orientation() const override { return exif; }

  int exif = 1;
  int32_t rows = 0;

private:
  ImageSize size_;
  PixelLayout layout_;
  std::vector<uint16_t> samples_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Bytes in{data, size};
  const ImageSize picture{1 + in.next() % 48, 1 + in.next() % 48};
  PixelLayout layout;
  const uint8_t kind = in.next();
  const uint32_t maxvals[] = {1, 15, 255, 1000, 65535};
  layout.maxval = maxvals[kind % 5];
  layout.colours = (kind / 5) % 2 ? 3 : 1;
  layout.alpha = (kind / 10) % 2;
  layout.samplesPerPixel = layout.colours + layout.alpha + (kind / 20) % 2;
  StageSettings st;
  st.fit.mode = static_cast<FitMode>(in.next() % 4);
  st.fit.width = in.next() % 72;
  st.fit.height = in.next() % 72;
  const uint8_t turn = in.next();
  st.rotate = 90 * (turn % 4);
  st.flip = turn & 4;
  st.flop = turn & 8;
  st.invert = turn & 16;
  st.background = {in.next(), in.next(), in.next()};
  const double gammas[] = {1.0, 0.1, 0.45, 2.2, 10.0};
  st.tone.gamma = gammas[in.next() % 5];
  st.tone.brightness = int32_t(in.next() % 201) - 100;
  st.tone.contrast = int32_t(in.next() % 201) - 100;
  Picture source(picture, layout, in);
  source.exif = 1 + turn / 32;

  PixelStages stages;
  PixelSource &out = stages.build(source, st);
  const FitPlan &plan = stages.plan();
  const ImageSize made = out.size();
  if (made.width != plan.target.width || made.height != plan.target.height)
    abort();
  const PixelLayout l = out.layout();
  const size_t n = samplesInRow(made.width, l);
  std::vector<uint16_t> row;
  std::vector<uint8_t> narrow;
  for (int32_t y = 0; y < made.height; ++y) {
    readWide(out, row, narrow);
    for (size_t k = 0; k < n; ++k)
      if (row[k] > l.maxval)
        abort();
  }
  if (source.rows != picture.height)
    abort(); // a row left unread, or read twice
  return 0;
}
