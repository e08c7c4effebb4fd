// Textbook error diffusion, beside the fuzzers' other models: Floyd-Steinberg
// and Atkinson as the books give them, on signed integers with floor
// division and a row of errors per row, none of the bitmapper's biases,
// shifts, tables or loops split for the vectorizer. fuzz_dither holds the
// Bitmapper's bits to these bit for bit.
//
// What the dithers work on is each pixel's linear light, as bitmapper.h
// states it: the luminance over white, rounded to 16 bits (65536 = white),
// taken through the sRGB curve (linearLight). That is computed here once
// more from the stated rule; the dithers are the point.
#ifndef XBM_FUZZ_DITHER_MODEL_H
#define XBM_FUZZ_DITHER_MODEL_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "host/convert/bitmapper.h"

namespace dither_model {

constexpr int64_t kWhite = 65536;

// floor(a / b) for b > 0, whatever the sign of a.
inline int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// A pixel's linear light from its luminance over white (luminanceOver):
// the luminance as 16 bits, rounded (over x round(2^62 / white) / 2^46),
// then the curve.
inline int64_t lightOf(uint64_t over, uint32_t maxval) {
  const uint64_t m = maxval;
  const uint64_t white = 1000 * m * m;
  const uint64_t scale = ((uint64_t(1) << 62) + white / 2) / white;
  uint64_t y16 = (over * scale + (uint64_t(1) << 45)) >> 46;
  if (y16 > uint64_t(kWhite))
    y16 = kWhite;
  return linearLight(static_cast<uint32_t>(y16));
}

// An image's light: rows x width values, top row first.
struct Light {
  int32_t width = 0;
  size_t rows = 0;
  std::vector<int64_t> values;
  int64_t at(size_t y, int32_t x) const {
    return values[y * size_t(width) + size_t(x)];
  }
};

inline void setBlack(std::vector<uint8_t> &bits, size_t y, int32_t width,
                     int32_t x) {
  const size_t bytes = (size_t(width) + 7) / 8;
  bits[y * bytes + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
}

// Floyd-Steinberg: each pixel is black when its value (its light and the
// error it was given) is below half the light, white otherwise; its error
// (the value less 0 or white) goes 7/16 to the pixel ahead, 3/16 below
// behind, 5/16 below and the rest, 1/16 and what the floors left, below
// ahead; shares that fall outside the image are lost. Rows go left to right
// and right to left in turn, the first left to right.
inline std::vector<uint8_t> floydSteinberg(const Light &light) {
  const int32_t w = light.width;
  std::vector<uint8_t> bits(light.rows * ((size_t(w) + 7) / 8), 0);
  std::vector<int64_t> here(size_t(w), 0), below(size_t(w), 0);
  for (size_t y = 0; y < light.rows; ++y) {
    const int step = y % 2 == 0 ? 1 : -1;
    int32_t x = step == 1 ? 0 : w - 1;
    for (int32_t k = 0; k < w; ++k, x += step) {
      const int64_t value = light.at(y, x) + here[size_t(x)];
      const bool white = value >= kWhite / 2;
      if (!white)
        setBlack(bits, y, w, x);
      const int64_t e = value - (white ? kWhite : 0);
      const int64_t ahead = floorDiv(7 * e, 16);
      const int64_t behindBelow = floorDiv(3 * e, 16);
      const int64_t rightBelow = floorDiv(5 * e, 16);
      const int64_t aheadBelow = e - ahead - behindBelow - rightBelow;
      const int32_t next = x + step, back = x - step;
      if (next >= 0 && next < w)
        here[size_t(next)] += ahead;
      if (back >= 0 && back < w)
        below[size_t(back)] += behindBelow;
      below[size_t(x)] += rightBelow;
      if (next >= 0 && next < w)
        below[size_t(next)] += aheadBelow;
    }
    here.swap(below);
    below.assign(size_t(w), 0);
  }
  return bits;
}

// Atkinson: each pixel is white from the light of the coded middle grey
// (kLinearLight[128]) up, black below it; an eighth of its error (floor)
// goes to each of the two pixels ahead, the three below (behind, under,
// ahead) and the one two rows below; the remaining quarter is dropped, and
// so are shares outside the image. Rows left to right.
inline std::vector<uint8_t> atkinson(const Light &light) {
  const int32_t w = light.width;
  std::vector<uint8_t> bits(light.rows * ((size_t(w) + 7) / 8), 0);
  std::vector<int64_t> here(size_t(w), 0), below(size_t(w), 0),
      twoBelow(size_t(w), 0);
  const int64_t whiteFrom = kLinearLight[128];
  auto add = [w](std::vector<int64_t> &row, int32_t x, int64_t share) {
    if (x >= 0 && x < w)
      row[size_t(x)] += share;
  };
  for (size_t y = 0; y < light.rows; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int64_t value = light.at(y, x) + here[size_t(x)];
      const bool white = value >= whiteFrom;
      if (!white)
        setBlack(bits, y, w, x);
      const int64_t share = floorDiv(value - (white ? kWhite : 0), 8);
      add(here, x + 1, share);
      add(here, x + 2, share);
      add(below, x - 1, share);
      add(below, x, share);
      add(below, x + 1, share);
      add(twoBelow, x, share);
    }
    here.swap(below);
    below.swap(twoBelow);
    twoBelow.assign(size_t(w), 0);
  }
  return bits;
}

} // namespace dither_model

#endif
