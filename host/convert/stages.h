// The stages between a reader and the bitmapper, in the one order every
// caller (the tool, the page, the tests) gets:
//
//   1. background  transparent pixels over the background colour (only
//                  when a later stage runs or the colour is not white: the
//                  bitmapper itself composites over white)
//   2. scaling     in linear light, to the fitted size (scale.h), before
//                  the picture is turned, so that a turn holds the small
//                  picture and not the large one
//   3. turning     the source's own orientation (EXIF), then --rotate,
//                  --flip, --flop (orient.h)
//   4. tone        gamma, brightness, contrast (light.h), on the picture
//                  alone
//   5. placing     the margins of a fit, in the background colour as it
//                  is, or the crop of a fill (fit.h)
// then the threshold or dither, then the inversion. The fit is planned on
// the picture as it is seen (turned), in its full size, whatever scale a
// reader decodes at.
//
// With inversion, the margins are made in the background's opposite, so
// that after it they are the background's bits: white margins stay unlit
// on a panel whether or not the picture is inverted.
#ifndef XBM_HOST_CONVERT_STAGES_H
#define XBM_HOST_CONVERT_STAGES_H

#include <memory>
#include <vector>

#include "host/convert/fit.h"
#include "host/convert/light.h"
#include "host/convert/orient.h"

struct StageSettings {
  FitRequest fit;
  int rotate = 0; // 0, 90, 180, 270 degrees clockwise
  bool flip = false;
  bool flop = false;
  Rgb8 background; // white
  ToneSettings tone;
  bool invert = false; // the bitmapper inverts afterwards
  // Whether any stage is asked for (a source's own orientation aside).
  bool any() const {
    return fit.mode != FitMode::None || rotate != 0 || flip || flop ||
           !tone.identity() || !(background.r == 255 && background.grey());
  }
};

class PixelStages {
public:
  // The picture `source` becomes through the stages `settings` ask for:
  // the last stage, or `source` itself when none runs. The stages live as
  // long as this object, and hold `source` by reference.
  PixelSource &build(PixelSource &source, const StageSettings &settings);
  // The plan of the last build.
  const FitPlan &plan() const { return plan_; }

private:
  template <typename Stage, typename... Args> PixelSource &add(Args &&...args);

  std::vector<std::unique_ptr<PixelSource>> stages_;
  FitPlan plan_;
};

// A reader and the stages after it as one pixel source, which owns both.
class StagedPixels final : public PixelSource {
public:
  StagedPixels(std::unique_ptr<PixelSource> source,
               const StageSettings &settings)
      : source_(std::move(source)), last_(&stages_.build(*source_, settings)) {}
  ImageSize size() const override { return last_->size(); }
  PixelLayout layout() const override { return last_->layout(); }
  void readRow8(uint8_t *samples) override { last_->readRow8(samples); }
  void readRow16(uint16_t *samples) override { last_->readRow16(samples); }

private:
  std::unique_ptr<PixelSource> source_;
  PixelStages stages_;
  PixelSource *last_;
};

// `source` through the stages `settings` ask for: itself when none runs.
std::unique_ptr<PixelSource> staged(std::unique_ptr<PixelSource> source,
                                    const StageSettings &settings);

#endif
