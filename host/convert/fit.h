// Fitting a picture to a display: the sizes a fit asks for, and the stage
// that places the scaled picture in the target (margins or a crop).
//
//   Fit     keep proportions, the whole picture inside WxH, the margins
//           left over filled with the background
//   Fill    keep proportions, WxH covered, what sticks out cut away evenly
//           on both sides (an odd pixel more on the right or bottom)
//   Resize  exactly WxH, proportions lost
// A target with only a width (W) or only a height (xH) keeps proportions
// and takes the other side from the picture; it is the same under every
// mode. Sizes are rounded to the nearest pixel, never below 1.
#ifndef XBM_HOST_CONVERT_FIT_H
#define XBM_HOST_CONVERT_FIT_H

#include <stdint.h>

#include <string>

#include "host/convert/stage.h"

enum class FitMode : uint8_t { None, Fit, Fill, Resize };

// The largest side a target may ask for.
constexpr int32_t kMaxFitSide = 32767;

struct FitRequest {
  FitMode mode = FitMode::None;
  int32_t width = 0;  // 0: from the picture's proportions
  int32_t height = 0; // 0: from the picture's proportions
};

// "128x64", "128" or "x64" into `width` and `height` (0 for the side left
// out); false for anything else, a side of 0 or above kMaxFitSide.
bool parseFitSize(const std::string &text, int32_t &width, int32_t &height);

struct FitPlan {
  ImageSize scaled; // the picture's size after scaling
  ImageSize target; // the result's size
  int32_t left = 0; // where the scaled picture's left edge falls in the
  int32_t top = 0;  // target: above 0 a margin, below 0 a crop
};

// What `request` makes of a picture of `picture` pixels (both sides at
// least 1). Without a mode, the picture as it is.
FitPlan planFit(ImageSize picture, const FitRequest &request);

// The colour of margins, 8 bits a channel.
struct Rgb8 {
  uint8_t r = 255, g = 255, b = 255;
  bool grey() const { return r == g && g == b; }
};

// A picture of the plan's scaled size placed in its target: margins of
// `margin`, or rows and columns of the picture left out. Grey pictures
// become colour when the margin is not grey. Every source row is read,
// those cut away too, so that a reader sees its file to the end.
class PlacedSource final : public PixelStage {
public:
  PlacedSource(PixelSource &source, const FitPlan &plan, Rgb8 margin);
  ImageSize size() const override { return plan_.target; }
  PixelLayout layout() const override { return layout_; }

private:
  void nextRow(uint16_t *samples) override;
  void skipRows(int32_t count);

  PixelSource &source_;
  FitPlan plan_;
  PixelLayout layout_;
  uint16_t margin_[3] = {};
  int32_t row_ = 0;       // rows handed out
  int32_t sourceRow_ = 0; // source rows read
  std::vector<uint16_t> in_;
  std::vector<uint8_t> narrow_;
};

#endif
