// Grey and colour pixels made into 1-bit rows: see bitmapper.h.
#include "host/convert/bitmapper.h"

#include <string.h>

#include <type_traits>

const int32_t kLinearLight[257] = {
    0,     20,    40,    59,    79,    99,    119,   139,   159,   178,   198,
    218,   240,   263,   286,   312,   338,   365,   394,   424,   456,   489,
    523,   558,   595,   633,   673,   714,   756,   800,   845,   892,   940,
    990,   1041,  1094,  1148,  1204,  1262,  1320,  1381,  1443,  1507,  1572,
    1639,  1707,  1778,  1850,  1923,  1998,  2075,  2154,  2234,  2316,  2400,
    2485,  2572,  2661,  2752,  2845,  2939,  3035,  3133,  3233,  3334,  3438,
    3543,  3650,  3759,  3870,  3983,  4097,  4214,  4332,  4452,  4575,  4699,
    4825,  4953,  5083,  5215,  5349,  5486,  5624,  5764,  5906,  6050,  6196,
    6344,  6494,  6646,  6801,  6957,  7115,  7276,  7439,  7603,  7770,  7939,
    8110,  8283,  8459,  8636,  8816,  8997,  9181,  9368,  9556,  9746,  9939,
    10134, 10331, 10530, 10732, 10936, 11142, 11350, 11561, 11774, 11989, 12206,
    12426, 12647, 12872, 13098, 13327, 13558, 13792, 14027, 14266, 14506, 14749,
    14994, 15241, 15491, 15744, 15998, 16255, 16515, 16777, 17041, 17307, 17576,
    17848, 18122, 18398, 18677, 18958, 19242, 19528, 19817, 20108, 20401, 20697,
    20996, 21297, 21601, 21907, 22215, 22526, 22840, 23156, 23475, 23796, 24120,
    24446, 24775, 25107, 25441, 25777, 26116, 26458, 26803, 27150, 27499, 27851,
    28206, 28564, 28924, 29287, 29652, 30020, 30391, 30764, 31140, 31518, 31900,
    32284, 32670, 33060, 33452, 33847, 34244, 34644, 35047, 35453, 35861, 36272,
    36686, 37102, 37522, 37944, 38368, 38796, 39226, 39659, 40095, 40534, 40975,
    41419, 41866, 42316, 42769, 43224, 43682, 44144, 44607, 45074, 45544, 46016,
    46491, 46969, 47450, 47934, 48421, 48910, 49403, 49898, 50396, 50897, 51401,
    51908, 52418, 52931, 53446, 53965, 54486, 55011, 55538, 56068, 56601, 57138,
    57677, 58219, 58764, 59312, 59862, 60416, 60973, 61533, 62096, 62662, 63231,
    63802, 64377, 64955, 65536,
};

namespace {

constexpr int32_t kWhite = 65536; // linear light and 16-bit luminance
constexpr int32_t kHalf = kWhite / 2;

// 16-bit luminance from luminanceOver(): over x scale16 >> 46, rounded,
// with scale16 = round(2^62 / white). Products stay below 2^63: over is
// at most white (samples count as maxval at most), and white x scale16 is
// 2^62 within white / 2.
constexpr int kScaleShift = 46;
constexpr uint64_t kScaleRound = uint64_t(1) << (kScaleShift - 1);

// An 8 x 8 Bayer matrix: each of 0 to 63 once, every 2 x 2, 4 x 4 and 8 x 8
// block as even as its size allows.
constexpr uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// The linear light below which a pixel at matrix value k is black: the
// middle of the k-th of 64 equal steps, so that a grey lights the share
// of the dots its light calls for.
constexpr int32_t orderedThreshold(uint8_t k) {
  return (2 * int32_t(k) + 1) * (kWhite / 128);
}

// Rows of error, each with room for the shares that fall outside the image
// on either side.
constexpr size_t kFloydMargin = 1;
constexpr size_t kAtkinsonMargin = 2;

inline uint32_t clampSample(uint32_t s, uint32_t maxval) {
  return s < maxval ? s : maxval;
}

// The luminance over white of one pixel, for each layout: grey or RGB,
// with or without alpha.
template <bool Rgb, bool Alpha> struct PixelLuminance {
  uint32_t maxval;
  uint32_t step; // samples per pixel
  template <typename Sample>
  uint64_t operator()(const Sample *samples, int32_t x) const {
    const Sample *p = samples + static_cast<size_t>(x) * step;
    const uint32_t m = maxval;
    const uint32_t r = clampSample(p[0], m);
    const uint32_t g = Rgb ? clampSample(p[1], m) : r;
    const uint32_t b = Rgb ? clampSample(p[2], m) : r;
    if (!Alpha)
      return weightedLuminance(r, g, b) * m;
    const uint32_t a = clampSample(p[Rgb ? 3 : 1], m);
    return luminanceOver(r, g, b, a, m);
  }
};

// A row's bits from `black(x)`, called for x = 0 to width - 1, and stored
// a byte at a time (a read and write of memory per pixel would chain each
// pixel to the one before); eight pixels to a byte in a loop of its own,
// which the compiler unrolls.
template <typename Black>
inline void bitsForward(uint8_t *bits, int32_t width, Black &&black) {
  const int32_t whole = width / 8;
  for (int32_t i = 0; i < whole; ++i) {
    uint32_t byte = 0;
    for (int32_t k = 0; k < 8; ++k)
      byte = 2 * byte + static_cast<uint32_t>(black(8 * i + k));
    bits[i] = static_cast<uint8_t>(byte);
  }
  if (width % 8 != 0) {
    uint32_t byte = 0;
    for (int32_t k = 0; k < width % 8; ++k)
      byte |= static_cast<uint32_t>(black(8 * whole + k)) << (7 - k);
    bits[whole] = static_cast<uint8_t>(byte);
  }
}

// The same from x = width - 1 down to 0.
template <typename Black>
inline void bitsBackward(uint8_t *bits, int32_t width, Black &&black) {
  const int32_t whole = width / 8;
  if (width % 8 != 0) {
    uint32_t byte = 0;
    for (int32_t k = width % 8 - 1; k >= 0; --k)
      byte |= static_cast<uint32_t>(black(8 * whole + k)) << (7 - k);
    bits[whole] = static_cast<uint8_t>(byte);
  }
  for (int32_t i = whole - 1; i >= 0; --i) {
    uint32_t byte = 0;
    for (int32_t k = 7; k >= 0; --k)
      byte |= static_cast<uint32_t>(black(8 * i + k)) << (7 - k);
    bits[i] = static_cast<uint8_t>(byte);
  }
}

// Error diffusion keeps its values unsigned, offset by kShareBias, so that
// every floor is a shift: exact and the same everywhere (before C++20 a
// shift of a negative number is the compiler's choice), and shorter than
// a rounding division. Errors stay far inside +-2^23: no error is much
// larger than white, a pixel's value being its light and at most one
// error's worth of shares. In that range no biased value wraps, so that
// comparing them compares the values, and sums taken modulo 2^32 give the
// bits the same integers would.
constexpr uint32_t kShareBias = uint32_t(1) << 23; // a multiple of 16

// Floyd-Steinberg. Pixel x's value is v = in + floor(7 e / 16), `in` its
// light and the error from the row above, e the error of the pixel before.
// With y = 16 in + 7 e + 16 kShareBias, v + kShareBias = y >> 4, and the
// pixel is white when y is at least kFloydWhite.
constexpr uint32_t kBias16 = 16 * kShareBias;
constexpr uint32_t kFloydWhite = kBias16 + 16 * uint32_t(kHalf);
inline bool floydWhite(uint32_t y) {
  return y >= kFloydWhite;
}
// A pixel's biased error (e + kShareBias) from its y: v less the white it
// took (a mask, not a choice, which vectorizes).
inline uint32_t floydError(uint32_t y) {
  return (y >> 4) - ((0u - static_cast<uint32_t>(floydWhite(y))) &
                     static_cast<uint32_t>(kWhite));
}

// The next row's error at a pixel, from the biased errors (e + kShareBias)
// of the row's pixels before it, at it and after it, in that row's
// direction: floor(3 e / 16) of the one after, floor(5 e / 16) of its own
// and the rest of the one before once floor(7 e / 16) went ahead, so that
// no error is lost. The multiples are shifts and adds, which vectorize on
// every target.
inline uint32_t floydBelow(uint32_t before, uint32_t own, uint32_t after) {
  constexpr uint32_t kOffset = 7 * (kShareBias >> 4) - kShareBias;
  return ((after + (after << 1)) >> 4) + ((own + (own << 2)) >> 4) + before -
         (((before << 3) - before) >> 4) - ((before + (before << 1)) >> 4) -
         ((before + (before << 2)) >> 4) + kOffset;
}

// Atkinson. With V = v + kShareBias for a pixel's value v (its light, the
// error from the rows above and the shares of the two pixels before), its
// share of error is floor(e / 8) = D - kShareBias / 8, where
// D = (V >> 3) - (white ? white / 8 : 0): white is a multiple of 8 and V at
// least white when the pixel is white, so the choice needs no borrow.
constexpr uint32_t kEighthBias = kShareBias / 8;
constexpr uint32_t kWhiteEighth = uint32_t(kWhite) / 8;

} // namespace

int32_t linearLight(uint32_t luminance16) {
  const uint32_t i = luminance16 >> 8;
  if (i >= 256)
    return kWhite;
  const int32_t f = static_cast<int32_t>(luminance16 & 255);
  const int32_t low = kLinearLight[i];
  return low + (((kLinearLight[i + 1] - low) * f + 128) >> 8);
}

size_t Bitmapper::workSize(int32_t width, DitherMethod method) {
  if (width < 0)
    width = 0;
  // A row of linear light with two elements on either side, and rows of
  // errors, each with its margins: Floyd-Steinberg's biased errors and the
  // next row's input made of them; Atkinson's shares of the last two rows
  // and the next row's input.
  size_t rows = 0, margin = 0;
  if (method == DitherMethod::FloydSteinberg) {
    rows = 2;
    margin = kFloydMargin;
  } else if (method == DitherMethod::Atkinson) {
    rows = 3;
    margin = kAtkinsonMargin;
  } else if (method != DitherMethod::Ordered) {
    return 0;
  }
  // Counted so that the bytes of the elements fit a size_t as well.
  const size_t limit = SIZE_MAX / sizeof(int32_t) / (rows + 1) - 2 * margin;
  if (static_cast<uint64_t>(width) > limit)
    return SIZE_MAX;
  return rows * (static_cast<size_t>(width) + 2 * margin) +
         static_cast<size_t>(width) + 4;
}

bool Bitmapper::start(int32_t width, const PixelLayout &layout,
                      const BitmapSettings &settings, int32_t *work,
                      size_t workCount) {
  width_ = 0;
  const bool valid =
      width >= 1 && layout.maxval >= 1 && layout.maxval <= 65535 &&
      (layout.colours == 1 || layout.colours == 3) &&
      layout.samplesPerPixel >= layout.colours + (layout.alpha ? 1 : 0) &&
      settings.threshold <= kThresholdFull &&
      (settings.method == DitherMethod::None ||
       settings.method == DitherMethod::FloydSteinberg ||
       settings.method == DitherMethod::Atkinson ||
       settings.method == DitherMethod::Ordered);
  if (!valid)
    return false;
  const size_t needed = workSize(width, settings.method);
  if (needed == SIZE_MAX || workCount < needed ||
      (needed > 0 && work == nullptr))
    return false;
  const uint64_t m = layout.maxval;
  width_ = width;
  layout_ = layout;
  settings_ = settings;
  white_ = 1000u * m * m;
  scale16_ = ((uint64_t(1) << 62) + white_ / 2) / white_;
  thresholdAt_ = uint64_t(settings.threshold) * white_;
  const size_t lightRow = settings.method == DitherMethod::None
                              ? 0
                              : static_cast<size_t>(width) + 4;
  // No work memory (a threshold needs none): no rows of light or errors.
  light_ = needed > 0 ? work + 2 : nullptr;
  if (needed > 0)
    memset(work, 0, needed * sizeof(int32_t));
  errors_[0] = errors_[1] = input_ = nullptr;
  const bool atkinson = settings.method == DitherMethod::Atkinson;
  if (atkinson || settings.method == DitherMethod::FloydSteinberg) {
    // The rows of errors as unsigned numbers (int32_t and uint32_t may
    // alias), each past its margin.
    uint32_t *rows = reinterpret_cast<uint32_t *>(work + lightRow);
    const size_t stride = (needed - lightRow) / (atkinson ? 3 : 2);
    const size_t margin = atkinson ? kAtkinsonMargin : kFloydMargin;
    errors_[0] = rows + margin;
    errors_[1] = rows + stride + margin;
    input_ = rows + (atkinson ? 2 : 1) * stride + margin;
    // No error yet, margins included: Floyd-Steinberg's biased errors, or
    // Atkinson's biased shares of the two rows above.
    const uint32_t none = atkinson ? kEighthBias : kShareBias;
    for (size_t i = 0; i < (atkinson ? 2 : 1) * stride; ++i)
      rows[i] = none;
  }
  // Floyd-Steinberg takes 16 times the light.
  lightScale_ = settings.method == DitherMethod::FloydSteinberg ? 16 : 1;
  // Grey of at most 8 bits: each sample's light and threshold looked up.
  greyTable_ = layout.colours == 1 && !layout.alpha && layout.maxval <= 255;
  if (greyTable_)
    for (uint32_t v = 0; v < 256; ++v) {
      const uint32_t g = v < layout.maxval ? v : layout.maxval;
      const uint64_t over = 1000u * uint64_t(g) * m;
      greyLight_[v] = lightOf(over) * lightScale_;
      greyBlack_[v] = over == 0 || over * kThresholdFull < thresholdAt_;
    }
  rowsDone_ = 0;
  return true;
}

int32_t Bitmapper::lightOf(uint64_t over) const {
  const uint64_t y16 = (over * scale16_ + kScaleRound) >> kScaleShift;
  return linearLight(y16 > uint64_t(kWhite) ? uint32_t(kWhite)
                                            : static_cast<uint32_t>(y16));
}

void Bitmapper::row(const uint8_t *samples, uint8_t *bits) {
  convert(samples, bits);
}

void Bitmapper::row(const uint16_t *samples, uint8_t *bits) {
  convert(samples, bits);
}

template <typename Sample>
void Bitmapper::convert(const Sample *samples, uint8_t *bits) {
  if (width_ < 1)
    return;
  const uint32_t m = layout_.maxval, step = layout_.samplesPerPixel;
  const bool rgb = layout_.colours == 3;
  if (greyTable_)
    convertGrey(samples, bits);
  else if (rgb && layout_.alpha)
    convertWith(samples, bits, PixelLuminance<true, true>{m, step});
  else if (rgb)
    convertWith(samples, bits, PixelLuminance<true, false>{m, step});
  else if (layout_.alpha)
    convertWith(samples, bits, PixelLuminance<false, true>{m, step});
  else
    convertWith(samples, bits, PixelLuminance<false, false>{m, step});
  ++rowsDone_;
}

template <typename Sample>
void Bitmapper::convertGrey(const Sample *samples, uint8_t *bits) {
  const size_t step = layout_.samplesPerPixel;
  auto grey = [&](int32_t x) {
    const uint32_t v = samples[static_cast<size_t>(x) * step];
    return v < 255 ? v : 255;
  };
  if (settings_.method == DitherMethod::None) {
    bitsForward(bits, width_, [&](int32_t x) { return greyBlack_[grey(x)]; });
    return;
  }
  // Each pixel's light looked up where the dither takes it: no row of it.
  // Captured by value: the stores of bits (bytes, which may alias anything)
  // would otherwise have each pixel load the pointers again.
  const int32_t *table = greyLight_;
  dither(bits, [table, samples, step](int32_t x) {
    const uint32_t v = samples[static_cast<size_t>(x) * step];
    return table[v < 255 ? v : 255];
  });
}

template <typename Sample, typename Pixel>
void Bitmapper::convertWith(const Sample *samples, uint8_t *bits,
                            const Pixel &pixel) {
  const int32_t w = width_;
  if (settings_.method == DitherMethod::None) {
    const uint64_t at = thresholdAt_;
    bitsForward(bits, w, [&](int32_t x) {
      const uint64_t over = pixel(samples, x);
      return over == 0 || over * kThresholdFull < at;
    });
    return;
  }
  // The light in a loop of its own: it takes a multiply of 64 bits and an
  // interpolation, which would lengthen the dither's loop.
  int32_t *light = light_;
  for (int32_t x = 0; x < w; ++x)
    light[x] = lightOf(pixel(samples, x)) * lightScale_;
  dither(bits, [light](int32_t x) { return light[x]; });
}

// The row made bits by the dither, `light(x)` giving pixel x's linear light.
template <typename Light>
void Bitmapper::dither(uint8_t *bits, const Light &lightOf) {
  const int32_t w = width_;
  const Light light = lightOf; // in registers, not behind a reference
  switch (settings_.method) {
  case DitherMethod::None:
    break;
  case DitherMethod::Ordered: {
    // The light made a row first: the comparisons then vectorize.
    int32_t *row = light_;
    if (greyTable_)
      for (int32_t x = 0; x < w; ++x)
        row[x] = light(x);
    const uint8_t *matrix = kBayer[rowsDone_ & 7];
    bitsForward(bits, w, [&](int32_t x) {
      return row[x] < orderedThreshold(matrix[x & 7]);
    });
    break;
  }
  case DitherMethod::FloydSteinberg:
    floydSteinberg(bits, light);
    break;
  case DitherMethod::Atkinson:
    atkinson(bits, light);
    break;
  }
}

// Floyd-Steinberg, rows in alternate directions. Each pixel's y is kept
// in errors_[0]; before a row, the errors of the row above are made of
// them, and the errors they give this row into input_, in loops of their
// own, which vectorize, so that the loop from pixel to pixel only carries
// the error ahead.
template <typename Light>
void Bitmapper::floydSteinberg(uint8_t *bits, Light light) {
  const int32_t w = width_;
  uint32_t *errors = errors_[0];
  uint32_t *in = input_;
  if (rowsDone_ > 0)
    for (int32_t x = 0; x < w; ++x)
      errors[x] = floydError(errors[x]);
  // Each pixel's y without its light and the error from the pixel before;
  // the last row went left to right when this one goes back.
  const bool back = (rowsDone_ & 1) != 0;
  constexpr uint32_t kNoError = kBias16 - 7 * kShareBias;
  if (back)
    for (int32_t x = 0; x < w; ++x)
      in[x] =
          16 * floydBelow(errors[x - 1], errors[x], errors[x + 1]) + kNoError;
  else
    for (int32_t x = 0; x < w; ++x)
      in[x] =
          16 * floydBelow(errors[x + 1], errors[x], errors[x - 1]) + kNoError;
  // Pixel by pixel, y = in + 16 light + 7 (e + kShareBias) less 7 white
  // when the pixel before was white. That choice picks between two numbers
  // made ahead of it, in parallel with the shift, so that the chain from
  // one pixel's y to the next is a shift, a multiply by 7 and an add.
  uint32_t ahead = 7 * kShareBias; // 7 (e + kShareBias) of the pixel before
  bool white = false;              // and whether it was white
  auto pixel = [&](int32_t x) {
    const uint32_t base = in[x] + static_cast<uint32_t>(light(x));
    const uint32_t y =
        (white ? base - 7 * static_cast<uint32_t>(kWhite) : base) + ahead;
    white = floydWhite(y);
    ahead = 7 * (y >> 4);
    errors[x] = y;
    return !white;
  };
  if (back)
    bitsBackward(bits, w, pixel);
  else
    bitsForward(bits, w, pixel);
}

// Atkinson, rows left to right. On the test pictures it comes out a little
// closer than alternate directions. The quarter of each error that is
// dropped pushes tones away from the point where black and white are
// decided, towards black below it and white above; deciding at the light
// of the coded middle grey, as Atkinson's own dither on coded values does,
// centres that push on the middle of the scale (deciding at half the light
// would sink every grey below coded 188).
//
// Each pixel's D (its share plus kEighthBias) is kept for two rows, in
// errors_[0] and errors_[1] by turns; before a row, the shares it takes
// from the two rows above are summed into input_ in a loop of their own,
// which vectorizes.
template <typename Light> void Bitmapper::atkinson(uint8_t *bits, Light light) {
  const int32_t w = width_;
  uint32_t *twoAbove = errors_[rowsDone_ & 1]; // made this row's
  const uint32_t *above = errors_[(rowsDone_ & 1) ^ 1];
  uint32_t *in = input_;
  // V less the shares of the two pixels before, and the light: the biases
  // of the four shares come off, kShareBias goes on, and the pixel two
  // before adds kEighthBias back with its share, the one before as well.
  constexpr uint32_t kOffset = kShareBias - 6 * kEighthBias;
  for (int32_t x = 0; x < w; ++x)
    in[x] = twoAbove[x] + above[x - 1] + above[x] + above[x + 1] + kOffset;
  // Pixel by pixel, V = in + light + D of the pixel two before (known a
  // pixel ahead) + D of the one before, taken as (V >> 3) of that pixel
  // plus a choice between two numbers made ahead of it: the chain from one
  // pixel's V to the next is a shift and an add.
  const uint32_t whiteFrom = static_cast<uint32_t>(kLinearLight[128]) +
                             kShareBias; // V of the coded middle grey
  uint32_t before = kShareBias;          // V of the pixel before (no share)
  uint32_t twoBefore = kEighthBias;      // D of the pixel two before
  bool white = false;
  bitsForward(bits, w, [&](int32_t x) {
    const uint32_t base = in[x] + static_cast<uint32_t>(light(x)) + twoBefore;
    const uint32_t v = (white ? base - kWhiteEighth : base) + (before >> 3);
    twoBefore = v - base; // D of the pixel before
    twoAbove[x - 1] = twoBefore;
    white = v >= whiteFrom;
    before = v;
    return !white;
  });
  twoAbove[w - 1] = (before >> 3) - (white ? kWhiteEighth : 0);
}
