// The light of a picture before it becomes bits: what transparent pixels
// stand on, and the tone settings.
//
// Background. A pixel of opacity a (0 to maxval m) over the background b
// becomes (c a + b (m - a)) / m in coded values, rounded to the nearest:
// the rule the bitmapper applies over white, so that an opaque picture and
// a white background change nothing.
//
// Tone, on each colour sample as a fraction v of full scale, in this
// order, each result held to 0..1:
//   gamma       v^(1/gamma): above 1 lightens the middle tones
//   brightness  v + brightness / 100 (-100 to 100)
//   contrast    (v - 1/2) tan((contrast + 100) pi / 400) + 1/2 (-100 to
//               100): 0 keeps, 100 makes a threshold of the middle
// The result is rounded to the nearest code of a maxval of at least 255.
#ifndef XBM_HOST_CONVERT_LIGHT_H
#define XBM_HOST_CONVERT_LIGHT_H

#include <string>

#include "host/convert/fit.h"
#include "host/convert/stage.h"

// "white", "black" or "#RRGGBB" (hex digits of either case); false for
// anything else.
bool parseBackground(const std::string &text, Rgb8 &colour);

// Opaque pixels of the source's colours and maxval, alpha and any further
// samples gone; grey pictures become colour over a background that is not
// grey.
class BackgroundSource final : public PixelStage {
public:
  BackgroundSource(PixelSource &source, Rgb8 background);
  ImageSize size() const override { return source_.size(); }
  PixelLayout layout() const override { return layout_; }
  // The size stays: a reduced scale of the source is this stage's too.
  bool reduceTo(ImageSize atLeast) override {
    return source_.reduceTo(atLeast);
  }
  int orientation() const override { return source_.orientation(); }

private:
  void nextRow(uint16_t *samples) override;

  PixelSource &source_;
  PixelLayout layout_;
  uint32_t background_[3] = {};
  std::vector<uint16_t> in_;
  std::vector<uint8_t> narrow_;
};

struct ToneSettings {
  double gamma = 1.0;
  int32_t brightness = 0;
  int32_t contrast = 0;
  bool identity() const {
    return gamma == 1.0 && brightness == 0 && contrast == 0;
  }
};

// Limits of the settings, for the command line and the page alike.
constexpr double kMinGamma = 0.1;
constexpr double kMaxGamma = 10.0;
constexpr int32_t kMaxToneStep = 100; // brightness and contrast, +/-

// The tone applied by a table of every code of the source (opaque pixels:
// after BackgroundSource).
class TonedSource final : public PixelStage {
public:
  TonedSource(PixelSource &source, const ToneSettings &tone);
  ImageSize size() const override { return source_.size(); }
  PixelLayout layout() const override { return layout_; }

private:
  void nextRow(uint16_t *samples) override;

  PixelSource &source_;
  PixelLayout layout_;
  std::vector<uint16_t> table_;
  std::vector<uint16_t> in_;
  std::vector<uint8_t> narrow_;
};

#endif
