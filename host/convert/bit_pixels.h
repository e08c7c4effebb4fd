// A 1-bit picture (PBM bits, XBM) presented as pixels, for the stages
// between a reader and the bitmapper: grey of maxval 1, 0 for a black
// (set) bit and 1 for a white one. Only when a stage is asked for: without
// one, bits stay bits.
//
// A source that pushes its rows (the filter's load delivers them all in
// one call) is taken whole first, at one bit a pixel; one that pulls hands
// them on row by row.
#ifndef XBM_HOST_CONVERT_BIT_PIXELS_H
#define XBM_HOST_CONVERT_BIT_PIXELS_H

#include <memory>
#include <vector>

#include <string>

#include "host/convert/bitmapper.h"
#include "host/convert/image.h"
#include "host/convert/pixel_source.h"

class BitPixels final : public PixelSource {
public:
  explicit BitPixels(std::unique_ptr<RowSource> bits);
  ImageSize size() const override { return size_; }
  PixelLayout layout() const override;
  void readRow8(uint8_t *samples) override;
  void readRow16(uint16_t *samples) override;

private:
  template <typename Sample> void expand(Sample *samples);

  std::unique_ptr<RowSource> bits_;
  ImageSize size_;
  size_t rowBytes_ = 0;
  std::vector<uint8_t> whole_; // a pushing source's rows
  std::vector<uint8_t> row_;
  int32_t next_ = 0;
};

// Whether `settings` ask for a stage (settings.stages, stages.h).
bool asksForStages(const BitmapSettings &settings);

// The 1-bit rows `bits` as they are, or, when `settings` ask for a stage,
// taken as grey pixels through the stages and made bits again (messages
// name `path`).
std::unique_ptr<RowSource> bitsThroughStages(std::unique_ptr<RowSource> bits,
                                             const BitmapSettings &settings,
                                             const std::string &path);

#endif
