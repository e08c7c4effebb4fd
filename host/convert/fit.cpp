/*
 * Works out the size and position a picture takes in a target, and streams its rows into that
 * place. parseFitSize turns text into sides, planFit turns sides and a mode into a FitPlan, and
 * PlacedSource carries the plan out one row at a time. The plan's signs link the last two: a
 * positive left or top is margin to fill, a negative one is picture to drop. PlacedSource needs a
 * source already scaled to plan.scaled and throws otherwise.
 */
#include "host/convert/fit.h"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Five digits at most keep strtol far from overflow. A side is written even when the range test
// fails, as with "40000", so it counts only after true.
bool parseSide(const std::string &text, int32_t &side) {
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  side = static_cast<int32_t>(strtol(text.c_str(), nullptr, 10));
  return side >= 1 && side <= kMaxFitSide;
}

// round(a * b / c) for positive sides, at least 1 and at most kMaxFitSide.
int32_t proportional(int32_t a, int32_t b, int32_t c) {
  // Adding half the divisor rounds to nearest: 200 * 128 / 300 gives (51200 + 300) / 600 = 85.
  const int64_t v = (2 * int64_t(a) * b + c) / (2 * int64_t(c));
  return static_cast<int32_t>(
      std::min<int64_t>(std::max<int64_t>(v, 1), kMaxFitSide));
}

} // namespace

bool parseFitSize(const std::string &text, int32_t &width, int32_t &height) {
  const size_t x = text.find_first_of("xX");
  width = height = 0;
  if (x == std::string::npos)
    return parseSide(text, width);
  if (x == 0)
    return parseSide(text.substr(1), height);
  return parseSide(text.substr(0, x), width) &&
         parseSide(text.substr(x + 1), height);
}

FitPlan planFit(ImageSize picture, const FitRequest &request) {
  FitPlan plan;
  plan.scaled = plan.target = picture;
  if (request.mode == FitMode::None)
    return plan;
  const int32_t w = picture.width, h = picture.height;
  int32_t tw = request.width, th = request.height;
  if (tw == 0 && th == 0)
    return plan;
  if (tw == 0 || th == 0) {
    // One side given: the other from the proportions, whatever the mode.
    if (tw == 0)
      tw = proportional(w, th, h);
    else
      th = proportional(h, tw, w);
    plan.scaled = plan.target = {tw, th};
    return plan;
  }
  plan.target = {tw, th};
  if (request.mode == FitMode::Resize) {
    plan.scaled = plan.target;
    return plan;
  }
  // Compare tw / w with th / h without rounding: the side whose ratio
  // is the smaller (fit) or the larger (fill) is taken exactly.
  const bool widthLimits = int64_t(tw) * h <= int64_t(th) * w;
  const bool byWidth =
      request.mode == FitMode::Fit ? widthLimits : !widthLimits;
  if (byWidth)
    plan.scaled = {tw, proportional(h, tw, w)};
  else
    plan.scaled = {proportional(w, th, h), th};
  plan.left = (tw - plan.scaled.width) / 2;
  plan.top = (th - plan.scaled.height) / 2;
  if (plan.left < 0)
    plan.left = -((plan.scaled.width - tw) / 2);
  // Scaled to 85 rows for a target of 64, the overhang of 21 gives top = -10: 10 rows cut above,
  // 11 below.
  if (plan.top < 0)
    plan.top = -((plan.scaled.height - th) / 2);
  return plan;
}

PlacedSource::PlacedSource(PixelSource &source, const FitPlan &plan,
                           Rgb8 margin)
    : source_(source), plan_(plan), layout_(source.layout()) {
  if (source.size().width != plan.scaled.width ||
      source.size().height != plan.scaled.height)
    throw std::logic_error("placing a picture of another size");
  if (layout_.alpha || layout_.samplesPerPixel != layout_.colours)
    throw std::logic_error("placing a picture with alpha");
  // One grey sample cannot hold a coloured margin, so the output goes to three and nextRow repeats
  // each grey value.
  if (layout_.colours == 1 && !margin.grey())
    layout_.colours = layout_.samplesPerPixel = 3;
  // Scales 0..255 to 0..maxval with rounding: at maxval 1, 127 becomes 0 and 128 becomes 1.
  const uint32_t m = layout_.maxval;
  const uint8_t rgb[3] = {margin.r, margin.g, margin.b};
  for (int c = 0; c < 3; ++c)
    margin_[c] = static_cast<uint16_t>((rgb[c] * m + 127) / 255);
}

void PlacedSource::skipRows(int32_t count) {
  for (int32_t k = 0; k < count && sourceRow_ < plan_.scaled.height; ++k) {
    readWide(source_, in_, narrow_);
    ++sourceRow_;
  }
}

void PlacedSource::nextRow(uint16_t *samples) {
  const uint32_t spp = layout_.samplesPerPixel;
  const int32_t tw = plan_.target.width;
  const int32_t y = row_ - plan_.top; // the source row this row shows
  // Rows cropped at the top are read away before the first output row: with top = -10, ten go and
  // y starts at 10.
  if (row_ == 0 && plan_.top < 0)
    skipRows(-plan_.top);
  ++row_;
  const bool inside = y >= 0 && y < plan_.scaled.height;
  if (inside) {
    readWide(source_, in_, narrow_);
    ++sourceRow_;
  }
  const bool widen = source_.layout().colours == 1 && spp == 3;
  for (int32_t x = 0; x < tw; ++x) {
    const int32_t sx = x - plan_.left;
    uint16_t *out = samples + size_t(x) * spp;
    if (!inside || sx < 0 || sx >= plan_.scaled.width) {
      for (uint32_t c = 0; c < spp; ++c)
        out[c] = margin_[c];
    } else if (widen) {
      out[0] = out[1] = out[2] = in_[size_t(sx)];
    } else {
      for (uint32_t c = 0; c < spp; ++c)
        out[c] = in_[size_t(sx) * spp + c];
    }
  }
  // After the last output row, what was cut off below is read too.
  if (row_ == plan_.target.height)
    skipRows(plan_.scaled.height - sourceRow_);
}
