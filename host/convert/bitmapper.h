// Grey and colour pixels made into 1-bit rows: the one luminance rule of
// the tool and the page, then a fixed threshold or a dither.
//
// Pure: no file, no operating system, no heap, no exceptions; integer
// arithmetic throughout, so every platform (and the browser page, which
// compiles this file to WebAssembly) makes the same bits of the same
// pixels. Rows stream from the top; the work memory is a few rows of
// errors, supplied by the caller.
//
// Luminance. A pixel of samples 0..maxval has the luminance 0.299 R +
// 0.587 G + 0.114 B of its coded values, composited over white by its alpha
// (maxval: opaque). luminanceOver() gives it exactly, in units of which
// 1000 maxval^2 are white.
//
// Threshold (DitherMethod::None). A pixel is black when its luminance is
// below `threshold` hundredths of a percent of white; a pixel of luminance
// 0 is black and one of full luminance white at every threshold, so an
// image of only black and white pixels keeps its bits. The default, 5000,
// is the rule isBlackPixel() states.
//
// Dithers. The luminance, rounded to 16 bits (65536 = white), is taken to
// linear light by the sRGB curve (kLinearLight, with linear interpolation
// between its points); a display gives off light in proportion to the
// dots it lights, so that is where the error is measured and spread:
//   FloydSteinberg  7/16, 3/16, 5/16, 1/16 of each pixel's error to the
//                   neighbours ahead and below, rows in alternate directions
//                   (left to right first)
//   Atkinson        1/8 to each of six neighbours (two ahead, three below,
//                   one two rows below), 1/4 dropped; rows left to right;
//                   black below the light of the coded middle grey
//                   (kLinearLight[128]), where error diffusion otherwise
//                   decides at half the light
//   Ordered         an 8 x 8 Bayer matrix of 64 thresholds in linear light
// Each error share is the product of the error and its weight divided by
// the denominator, rounded down; Floyd-Steinberg's last share is what
// remains, so no error is lost.
//
// Output rows are (width + 7) / 8 bytes, the leftmost pixel in the most
// significant bit, 1 = black, the unused low bits of the last byte 0
// (image.h). Inversion is no business of the bitmapper's: it wraps the rows
// that come out (inverted_rows.h).
#ifndef XBM_HOST_CONVERT_BITMAPPER_H
#define XBM_HOST_CONVERT_BITMAPPER_H

#include <stddef.h>
#include <stdint.h>

enum class DitherMethod : uint8_t { None, FloydSteinberg, Atkinson, Ordered };

// Thresholds are in hundredths of a percent of white.
constexpr uint32_t kThresholdFull = 10000;
constexpr uint32_t kDefaultThreshold = 5000;

struct StageSettings;
class ColourTally;

struct BitmapSettings {
  DitherMethod method = DitherMethod::None;
  uint32_t threshold = kDefaultThreshold; // DitherMethod::None only
  // For the readers, not the Bitmapper: the stages between a reader and
  // the bitmapper (stages.h), which BitmapSource applies, and a tally of
  // the bits it makes (single_colour.h). Null: none, as before.
  const StageSettings *stages = nullptr;
  ColourTally *tally = nullptr;
};

// How the samples of a row lie: each pixel is `samplesPerPixel` samples,
// the first one (grey) or three (R, G, B) its colour, and with `alpha` the
// next its opacity; samples past those are passed over. Samples are 0 to
// maxval (a larger one counts as maxval).
struct PixelLayout {
  uint32_t maxval = 255; // 1 to 65535
  uint32_t samplesPerPixel = 1;
  uint32_t colours = 1; // 1 or 3
  bool alpha = false;
};

// The luminance of coded values in thousandths: 1000 maxval is white. The
// luminance coefficients are written here alone.
inline uint64_t weightedLuminance(uint32_t r, uint32_t g, uint32_t b) {
  return 299u * uint64_t(r) + 587u * uint64_t(g) + 114u * uint64_t(b);
}

// The luminance of a pixel over white, exactly: 1000 maxval^2 is white.
// Below 2^43 for every maxval up to 65535.
inline uint64_t luminanceOver(uint32_t r, uint32_t g, uint32_t b, uint32_t a,
                              uint32_t maxval) {
  const uint64_t m = maxval;
  return weightedLuminance(r, g, b) * a + 1000u * m * (m - a);
}

// The default threshold's rule: black when the luminance over white is
// below half of white.
inline bool isBlackPixel(uint32_t r, uint32_t g, uint32_t b, uint32_t a,
                         uint32_t maxval) {
  const uint64_t m = maxval;
  return 2 * luminanceOver(r, g, b, a, maxval) < 1000u * m * m;
}

// Linear light of the 16-bit luminance 256 i, for i = 0 to 256, in units of
// which 65536 are white: round(65536 f(i / 256)) with f the sRGB curve,
// f(c) = c / 12.92 up to c = 0.04045, ((c + 0.055) / 1.055)^2.4 above.
// Fixed numbers rather than pow() at run time, which may round differently
// from one C library to the next.
extern const int32_t kLinearLight[257];

// Linear light (65536 = white) of a luminance rounded to 16 bits (65536 =
// white; larger values count as white).
int32_t linearLight(uint32_t luminance16);

class Bitmapper {
public:
  // Elements of work memory a Bitmapper of `width` pixels needs for
  // `method` (a row of linear light, and rows of errors): 0 for None;
  // SIZE_MAX when it cannot be counted in a size_t.
  static size_t workSize(int32_t width, DitherMethod method);

  // Starts an image of `width` pixels (at least 1) with `work` holding
  // `workCount` elements, at least workSize(), which the Bitmapper uses
  // until the next start. False (and no rows may follow) when an argument
  // is out of range: a width below 1, a maxval of 0 or above 65535, colours
  // other than 1 or 3, too few samples per pixel, a threshold above
  // kThresholdFull, an unknown method, or too little work memory.
  bool start(int32_t width, const PixelLayout &layout,
             const BitmapSettings &settings, int32_t *work, size_t workCount);

  // The next row: its samples (width x samplesPerPixel of them) in, its
  // bits out. 8-bit samples suit a maxval up to 255; 16-bit ones any.
  void row(const uint8_t *samples, uint8_t *bits);
  void row(const uint16_t *samples, uint8_t *bits);

  int32_t rowsDone() const { return rowsDone_; }

private:
  template <typename Sample> void convert(const Sample *samples, uint8_t *bits);
  template <typename Sample>
  void convertGrey(const Sample *samples, uint8_t *bits);
  template <typename Sample, typename Pixel>
  void convertWith(const Sample *samples, uint8_t *bits, const Pixel &pixel);
  template <typename Light> void dither(uint8_t *bits, const Light &lightOf);
  template <typename Light> void floydSteinberg(uint8_t *bits, Light light);
  template <typename Light> void atkinson(uint8_t *bits, Light light);
  int32_t lightOf(uint64_t over) const;

  int32_t width_ = 0;
  PixelLayout layout_;
  BitmapSettings settings_;
  uint64_t white_ = 0;          // luminanceOver() of white
  uint64_t scale16_ = 0;        // round(2^62 / white_)
  uint64_t thresholdAt_ = 0;    // threshold x white_
  int32_t *light_ = nullptr;    // the row's linear light (not grey tables)
  uint32_t *errors_[2] = {};    // rows of errors (see bitmapper.cpp)
  uint32_t *input_ = nullptr;   // the errors into the row
  int32_t lightScale_ = 1;      // the multiple of the light the dither takes
  bool greyTable_ = false;      // grey of at most 8 bits, no alpha:
  int32_t greyLight_[256] = {}; // each sample's linear light
  uint8_t greyBlack_[256] = {}; // and whether the threshold makes it black
  int32_t rowsDone_ = 0;
};

#endif
