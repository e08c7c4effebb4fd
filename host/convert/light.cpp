/*
 * Parses a background colour and changes a picture's samples one row at a time as they are pulled
 * from a source. One stage blends pixels over a fixed colour and drops their opacity; the other
 * maps samples through a table built once in its constructor. Toning accepts only opaque pixels
 * without extra samples, so other pictures must be blended first. Both stages keep a reference to
 * their source, which must outlive them.
 */
#include "host/convert/light.h"

#include <math.h>

#include <algorithm>

#include <stdexcept>

namespace {

// M_PI is not in every C library's math.h (MinGW's needs a definition).
constexpr double kPi = 3.14159265358979323846;

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

} // namespace

bool parseBackground(const std::string &text, Rgb8 &colour) {
  if (text == "white") {
    colour = {255, 255, 255};
    return true;
  }
  if (text == "black") {
    colour = {0, 0, 0};
    return true;
  }
  if (text.size() != 7 || text[0] != '#')
    return false;
  uint8_t channel[3];
  for (int c = 0; c < 3; ++c) {
    const int hi = hexDigit(text[1 + 2 * c]), lo = hexDigit(text[2 + 2 * c]);
    if (hi < 0 || lo < 0)
      return false;
    channel[c] = static_cast<uint8_t>(hi * 16 + lo);
  }
  // Assigned only once all six digits have parsed, so a bad text leaves `colour` as it was.
  colour = {channel[0], channel[1], channel[2]};
  return true;
}

BackgroundSource::BackgroundSource(PixelSource &source, Rgb8 background)
    : source_(source), layout_(source.layout()) {
  layout_.alpha = false;
  if (!background.grey())
    layout_.colours = 3;
  layout_.samplesPerPixel = layout_.colours;
  const uint32_t m = layout_.maxval;
  const uint8_t rgb[3] = {background.r, background.g, background.b};
  // Scaled to the source's maxval, rounded to the nearest: 128 at maxval 15 gives 2047 / 255 = 8.
  for (int c = 0; c < 3; ++c)
    background_[c] = (rgb[c] * m + 127) / 255;
}

void BackgroundSource::nextRow(uint16_t *samples) {
  readWide(source_, in_, narrow_);
  const PixelLayout from = source_.layout();
  const uint64_t m = from.maxval;
  const uint32_t colours = layout_.colours;
  const int32_t width = size().width;
  for (int32_t x = 0; x < width; ++x) {
    const uint16_t *in = in_.data() + size_t(x) * from.samplesPerPixel;
    uint16_t *out = samples + size_t(x) * colours;
    // Held to m, or the unsigned m - a below would wrap.
    const uint64_t a = from.alpha ? std::min<uint64_t>(in[from.colours], m) : m;
    for (uint32_t c = 0; c < colours; ++c) {
      const uint64_t v = std::min<uint64_t>(in[from.colours == 3 ? c : 0], m);
      // Adding m before dividing by 2m rounds to the nearest. With m 255, v 100, a 128 and
      // background 255, 90625 / 510 gives 177. The products need 64 bits at maxval 65535.
      out[c] = static_cast<uint16_t>(
          (2 * (v * a + background_[c] * (m - a)) + m) / (2 * m));
    }
  }
}

TonedSource::TonedSource(PixelSource &source, const ToneSettings &tone)
    : source_(source), layout_(source.layout()) {
  if (layout_.alpha || layout_.samplesPerPixel != layout_.colours)
    throw std::logic_error("tone on a picture with alpha");
  // Written as a negated range so that a NaN gamma is refused too.
  if (!(tone.gamma >= kMinGamma && tone.gamma <= kMaxGamma) ||
      tone.brightness < -kMaxToneStep || tone.brightness > kMaxToneStep ||
      tone.contrast < -kMaxToneStep || tone.contrast > kMaxToneStep)
    throw std::invalid_argument("tone settings out of range");
  const uint32_t from = layout_.maxval;
  // Few input codes still get fine output steps: at maxval 1, brightness 50 turns black into 128
  // of 255.
  if (layout_.maxval < 255)
    layout_.maxval = 255;
  const double to = layout_.maxval;
  // Contrast 0 gives tan(pi / 4), a slope of 1; -100 gives 0, which flattens every tone to the
  // middle.
  const double slope = tan((tone.contrast + 100) * kPi / 400);
  table_.resize(size_t(from) + 1);
  for (uint32_t k = 0; k <= from; ++k) {
    double v = double(k) / from;
    if (tone.gamma != 1.0)
      v = pow(v, 1.0 / tone.gamma);
    v += tone.brightness / 100.0;
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    if (tone.contrast != 0)
      v = (v - 0.5) * slope + 0.5;
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    table_[k] = static_cast<uint16_t>(floor(v * to + 0.5));
  }
}

void TonedSource::nextRow(uint16_t *samples) {
  readWide(source_, in_, narrow_);
  const size_t count = samplesInRow(size().width, layout_);
  const uint32_t top = static_cast<uint32_t>(table_.size() - 1);
  // Samples above the source's maxval take the last entry, which keeps the index inside the table.
  for (size_t k = 0; k < count; ++k)
    samples[k] = table_[in_[k] > top ? top : in_[k]];
}
