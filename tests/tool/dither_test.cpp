#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "host/convert/bitmap_source.h"
#include "host/convert/bitmapper.h"
#include "host/convert/image.h"
#include "host/convert/inverted_rows.h"
#include "host/convert/pixel_source.h"

namespace {

// DitherMethod::None is left out because a plain threshold turns a flat grey all black or all
// white; tests that cover it name it themselves.
const DitherMethod kDithers[] = {DitherMethod::FloydSteinberg,
                                 DitherMethod::Atkinson, DitherMethod::Ordered};

// An image of `height` rows run through one Bitmapper; pixels come from
// `sample(x, y, k)`, k the sample's index within the pixel.
template <typename Sample, typename Make>
std::vector<uint8_t> run(int32_t width, int32_t height,
                         const PixelLayout &layout,
                         const BitmapSettings &settings, Make &&sample) {
  std::vector<int32_t> work(Bitmapper::workSize(width, settings.method));
  Bitmapper b;
  EXPECT_TRUE(b.start(width, layout, settings, work.data(), work.size()));
  // Each row starts on a new byte, so a width of 13 takes 2 bytes.
  const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
  std::vector<uint8_t> bits(bytes * static_cast<size_t>(height));
  // Samples are interleaved: sample k of pixel x is at x * samplesPerPixel + k.
  std::vector<Sample> row(static_cast<size_t>(width) * layout.samplesPerPixel);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x)
      for (uint32_t k = 0; k < layout.samplesPerPixel; ++k)
        row[static_cast<size_t>(x) * layout.samplesPerPixel + k] =
            static_cast<Sample>(sample(x, y, k));
    b.row(row.data(), bits.data() + bytes * static_cast<size_t>(y));
  }
  EXPECT_EQ(b.rowsDone(), height);
  return bits;
}

BitmapSettings with(DitherMethod method, uint32_t threshold = 5000) {
  BitmapSettings s;
  s.method = method;
  s.threshold = threshold;
  return s;
}

// 8-bit grey pixels from a function of x and y.
template <typename Grey>
std::vector<uint8_t> grey8(int32_t width, int32_t height,
                           const BitmapSettings &settings, Grey &&grey) {
  return run<uint8_t>(
      width, height, PixelLayout(), settings,
      [&](int32_t x, int32_t y, uint32_t) { return grey(x, y); });
}

// Padding bits would be counted too, so an expected 0 also shows that the padding is clear.
size_t setBits(const std::vector<uint8_t> &bits) {
  size_t n = 0;
  for (uint8_t b : bits)
    for (int i = 0; i < 8; ++i)
      n += (b >> i) & 1;
  return n;
}

// The sRGB curve for c from 0 to 1: a straight line near black, then a power. It is the reference
// for the integer table and for the dot shares.
double srgbToLinear(double c) {
  return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
}

TEST(DitherTest, LinearLightTableFollowsTheCurve) {
  // The index runs to 256 inclusive, so the table needs 257 entries. A tolerance of half a unit
  // means each entry is rounded to the nearest integer, with a little room for floating-point
  // error.
  for (int i = 0; i <= 256; ++i)
    EXPECT_NEAR(kLinearLight[i], 65536 * srgbToLinear(i / 256.0), 0.5001) << i;
  EXPECT_EQ(linearLight(0), 0);
  EXPECT_EQ(linearLight(65536), 65536);
  // Inputs above 65536 must clamp to full light.
  EXPECT_EQ(linearLight(70000), 65536);
  // Starts below any valid light so that y = 0 passes; from then on the light may never fall as y
  // grows.
  int32_t last = -1;
  for (uint32_t y = 0; y <= 65536; ++y) {
    const int32_t l = linearLight(y);
    ASSERT_GE(l, last) << y;
    ASSERT_NEAR(l, 65536 * srgbToLinear(y / 65536.0), 1.5) << y;
    last = l;
  }
}

// A grey is black when it lies below the threshold's share of 255. For 4001 that share is
// 102.0255, so 102 is black and 103 the first white. Threshold 0 is a case of its own: 0 is not
// below 0, yet black must stay black.
TEST(DitherTest, ThresholdsInHundredthsOfAPercent) {
  // Grey 0 to 255 across one row: the first white pixel for each threshold.
  const struct {
    uint32_t threshold;
    int32_t firstWhite;
  } cases[] = {
      {5000, 128},          // 127.5 is half
      {4000, 102},          // 102 is 40.0 %: not below
      {3999, 102},          // 101.97...
      {4001, 103},  {0, 1}, // only black stays black
      {10000, 255},         // only white stays white
  };
  for (const auto &c : cases) {
    const std::vector<uint8_t> bits =
        grey8(256, 1, with(DitherMethod::None, c.threshold),
              [](int32_t x, int32_t) { return x; });
    for (int32_t x = 0; x < 256; ++x)
      EXPECT_EQ((bits[x / 8] >> (7 - x % 8)) & 1, x < c.firstWhite ? 1 : 0)
          << "threshold " << c.threshold << ", grey " << x;
  }
}

TEST(DitherTest, DefaultThresholdIsTheLuminanceRule) {
  // RGBA at several maxvals, against isBlackPixel.
  for (uint32_t maxval : {1u, 3u, 255u, 1000u, 65535u}) {
    PixelLayout layout;
    layout.maxval = maxval;
    layout.colours = 3;
    layout.alpha = true;
    layout.samplesPerPixel = 4;
    uint32_t seed = maxval;
    // Four samples for each of 97 x 5 pixels. The width is 12 * 8 + 1, so the last byte of a row
    // holds a single pixel.
    std::vector<uint32_t> s(4 * 97 * 5);
    for (uint32_t &v : s) {
      // A fixed generator, seeded by the maxval, gives the same picture on each run; the unsigned
      // product wraps by definition. The low bits of such a generator repeat quickly, so the next
      // line drops eight of them before reducing to 0..maxval.
      seed = seed * 1103515245u + 12345u;
      v = (seed >> 8) % (maxval + 1);
    }
    const std::vector<uint8_t> bits =
        run<uint16_t>(97, 5, layout, with(DitherMethod::None),
                      [&](int32_t x, int32_t y, uint32_t k) {
                        return s[(y * 97 + x) * 4 + k];
                      });
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 97; ++x) {
        const uint32_t *p = &s[static_cast<size_t>((y * 97 + x) * 4)];
        // 97 pixels take 13 bytes, so pixel 10 of row 2 is in byte 2 * 13 + 1 = 27, shifted down
        // by 5.
        EXPECT_EQ((bits[static_cast<size_t>(y * 13 + x / 8)] >> (7 - x % 8)) &
                      1,
                  isBlackPixel(p[0], p[1], p[2], p[3], maxval) ? 1 : 0)
            << maxval << " " << x << "," << y;
      }
  }
}

TEST(DitherTest, FlatGreysLightTheirShareOfDots) {
  // A display gives off light in proportion to the dots it lights: a flat
  // grey must light (nearly) its linear light's share of them, and black
  // and white none and all, not one dot astray. Atkinson drops a quarter
  // of each error, so its greys only keep their order.
  for (DitherMethod method : kDithers) {
    // Reset for each method, since the greys are only compared within one method.
    double last = -1;
    for (int grey : {0, 16, 64, 128, 192, 240, 255}) {
      const std::vector<uint8_t> bits =
          grey8(128, 128, with(method), [&](int32_t, int32_t) { return grey; });
      // Set bits are black, so white is what remains. Dividing by 16384, a power of two, is exact,
      // which lets black and white be compared for equality below.
      const double white = 1.0 - setBits(bits) / (128.0 * 128.0);
      // Grey 128 has only about 0.216 of full light, so roughly 3537 of the 16384 dots should be
      // white, not half.
      const double expected = srgbToLinear(grey / 255.0);
      if (grey == 0 || grey == 255) {
        EXPECT_EQ(white, expected) << int(method) << " grey " << grey;
      } else if (method == DitherMethod::FloydSteinberg) {
        EXPECT_NEAR(white, expected, 0.005) << "grey " << grey;
      } else if (method == DitherMethod::Ordered) { // 64 levels
        // Half a step between 64 levels.
        EXPECT_NEAR(white, expected, 1.0 / 128) << "grey " << grey;
      }
      // For Atkinson's middle greys this is the only check.
      EXPECT_GE(white, last) << int(method) << " grey " << grey;
      last = white;
    }
  }
}

TEST(DitherTest, SamplesOfEveryLayoutGiveTheSameBits) {
  // One picture as 8-bit grey, 16-bit grey, RGB, RGBA with opaque alpha,
  // and grey + alpha with a plane more that is passed over.
  auto grey = [](int32_t x, int32_t y) { return (x * 7 + y * 13) % 256; };
  for (DitherMethod method : kDithers) {
    const BitmapSettings s = with(method);
    const std::vector<uint8_t> expected = grey8(77, 9, s, grey);
    PixelLayout wide;
    wide.maxval = 65535;
    EXPECT_EQ(expected, run<uint16_t>(77, 9, wide, s,
                                      [&](int32_t x, int32_t y, uint32_t) {
                                        // 257 = 65535 / 255, so each 8-bit grey maps to exactly
                                        // the same fraction of the wider maxval.
                                        return grey(x, y) * 257;
                                      }));
    PixelLayout rgba;
    rgba.colours = 3;
    rgba.alpha = true;
    rgba.samplesPerPixel = 4;
    EXPECT_EQ(expected, run<uint8_t>(77, 9, rgba, s,
                                     [&](int32_t x, int32_t y, uint32_t k) {
                                       return k == 3 ? 255 : grey(x, y);
                                     }));
    PixelLayout greyAlphaExtra;
    greyAlphaExtra.alpha = true;
    greyAlphaExtra.samplesPerPixel = 3;
    EXPECT_EQ(expected,
              run<uint8_t>(77, 9, greyAlphaExtra, s,
                           [&](int32_t x, int32_t y, uint32_t k) {
                             // The third sample is 0 and not a neutral value, so that reading it
                             // as colour or alpha would change the bits.
                             return k == 0 ? grey(x, y) : k == 1 ? 255 : 0;
                           }));
    // Fully transparent is white, whatever the colour; samples above the
    // maxval count as the maxval.
    EXPECT_EQ(0u, setBits(run<uint8_t>(77, 9, rgba, s,
                                       [&](int32_t x, int32_t y, uint32_t k) {
                                         return k == 3 ? 0 : grey(x, y);
                                       })));
    PixelLayout low;
    low.maxval = 100;
    EXPECT_EQ(
        0u, setBits(run<uint8_t>(77, 9, low, s, [](int32_t, int32_t, uint32_t) {
          // 250 of 100 counts as 100, which is white, so no bit may be set.
          return 250;
        })));
  }
}

// 8-bit grey pixels of a function of x and y, as a reader hands them out.
template <typename Grey> class GreySource : public PixelSource {
public:
  GreySource(ImageSize size, Grey grey) : size_(size), grey_(grey) {}
  ImageSize size() const override { return size_; }
  PixelLayout layout() const override { return PixelLayout(); }
  void readRow8(uint8_t *samples) override {
    for (int32_t x = 0; x < size_.width; ++x)
      samples[x] = static_cast<uint8_t>(grey_(x, y_));
    ++y_;
  }
  void readRow16(uint16_t *) override { ADD_FAILURE() << "8-bit samples"; }

private:
  ImageSize size_;
  Grey grey_;
  int32_t y_ = 0;
};

// Every row of a source, read with readRow or readRowInto.
std::vector<uint8_t> readAll(RowSource &source, bool into) {
  const ImageSize size = source.size();
  const size_t bytes = rowBytes(size.width);
  std::vector<uint8_t> all, row(bytes);
  for (int32_t y = 0; y < size.height; ++y) {
    if (into) {
      std::vector<uint8_t> grown;
      source.readRowInto(grown);
      all.insert(all.end(), grown.begin(), grown.begin() + bytes);
    } else {
      source.readRow(row.data());
      all.insert(all.end(), row.begin(), row.end());
    }
  }
  return all;
}

// The reader's pixels made bits, through BitmapSource, and inverted or
// not through InvertedRows.
template <typename Grey>
std::vector<uint8_t> bitmapped(ImageSize size, DitherMethod method, bool invert,
                               bool into, Grey grey) {
  std::unique_ptr<RowSource> source(new BitmapSource(
      std::unique_ptr<PixelSource>(new GreySource<Grey>(size, grey)),
      with(method), "grey"));
  return readAll(*invertedIf(invert, std::move(source)), into);
}

TEST(DitherTest, BitmapSourceIsTheBitmapperRowByRow) {
  auto grey = [](int32_t x, int32_t y) { return (x * 37 + y * 11) % 256; };
  for (DitherMethod method : {DitherMethod::None, DitherMethod::FloydSteinberg,
                              DitherMethod::Atkinson, DitherMethod::Ordered})
    for (bool into : {false, true})
      EXPECT_EQ(bitmapped(ImageSize{21, 5}, method, false, into, grey),
                grey8(21, 5, with(method), grey))
          << int(method) << " " << into;
}

// Widths that end inside a byte and on a byte's end: every pixel flips,
// padding bits stay 0, and the last byte of a row of whole bytes is
// inverted like the others.
TEST(DitherTest, InvertFlipsPixelsNotPadding) {
  auto grey = [](int32_t x, int32_t y) { return (x * 31 + y * 17) % 256; };
  struct Case {
    int32_t width;
    uint8_t lastPixels; // the pixels of a row's last byte
  };
  for (const Case c : {Case{13, 0xF8}, Case{16, 0xFF}, Case{8, 0xFF}})
    for (DitherMethod method :
         {DitherMethod::None, DitherMethod::FloydSteinberg,
          DitherMethod::Atkinson, DitherMethod::Ordered})
      for (bool into : {false, true}) {
        const ImageSize size{c.width, 4};
        const std::vector<uint8_t> plain =
            bitmapped(size, method, false, into, grey);
        const std::vector<uint8_t> inverted =
            bitmapped(size, method, true, into, grey);
        const size_t bytes = rowBytes(c.width);
        ASSERT_EQ(plain.size(), inverted.size());
        for (size_t i = 0; i < plain.size(); ++i) {
          const uint8_t pixels = i % bytes == bytes - 1 ? c.lastPixels : 0xFF;
          EXPECT_EQ(plain[i] & ~pixels, 0) << "padding " << i;
          EXPECT_EQ(inverted[i], plain[i] ^ pixels)
              << c.width << " " << int(method) << " " << i;
        }
      }
}

// FNV-1a in 32 bits, with the product wrapping. It depends on the order of the bytes, so bits that
// move change it as well as bits that flip.
uint32_t fnv1a(const std::vector<uint8_t> &bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes)
    h = (h ^ b) * 16777619u;
  return h;
}

// Any change to the sample function, the size or the layout alters the picture and with it all
// four checksums.
TEST(DitherTest, SameBitsOnEveryPlatform) {
  // Checksums of one RGBA picture's bits, taken once and checked by every
  // configuration (x86-64, i386, 32-bit Windows): the arithmetic is all
  // integer, so none may differ.
  PixelLayout layout;
  layout.colours = 3;
  layout.alpha = true;
  layout.samplesPerPixel = 4;
  layout.maxval = 1023;
  auto sample = [](int32_t x, int32_t y, uint32_t k) {
    const uint32_t v = static_cast<uint32_t>(x * 5 + y * 3) * (k + 1) +
                       static_cast<uint32_t>(x * y) % 97;
    // Alpha varies only in every eleventh column and is opaque elsewhere, so both blended and
    // plain pixels are covered. The remainder by 1024 keeps samples within the maxval of 1023.
    return k == 3 ? (x % 11 == 0 ? v % 1024 : 1023) : v % 1024;
  };
  const struct {
    DitherMethod method;
    uint32_t checksum;
  } cases[] = {
      {DitherMethod::None, 3794776168u},
      {DitherMethod::FloydSteinberg, 4115511328u},
      {DitherMethod::Atkinson, 3949408647u},
      {DitherMethod::Ordered, 1207381528u},
  };
  for (const auto &c : cases)
    EXPECT_EQ(fnv1a(run<uint16_t>(203, 61, layout, with(c.method), sample)),
              c.checksum)
        << int(c.method);
}

TEST(DitherTest, StartRefusesWhatItCannotDo) {
  std::vector<int32_t> work(Bitmapper::workSize(10, DitherMethod::Atkinson));
  Bitmapper b;
  PixelLayout ok;
  EXPECT_TRUE(
      b.start(10, ok, with(DitherMethod::Atkinson), work.data(), work.size()));
  // One element less than workSize asks for is already too little.
  EXPECT_FALSE(b.start(10, ok, with(DitherMethod::Atkinson), work.data(),
                       work.size() - 1));
  EXPECT_FALSE(b.start(0, ok, with(DitherMethod::None), nullptr, 0));
  EXPECT_FALSE(b.start(10, ok, with(DitherMethod::None, 10001), nullptr, 0));
  // A value outside the enum must be refused, not treated as one of the methods.
  EXPECT_FALSE(b.start(10, ok, with(static_cast<DitherMethod>(9)), nullptr, 0));
  PixelLayout bad;
  bad.maxval = 0;
  EXPECT_FALSE(b.start(10, bad, with(DitherMethod::None), nullptr, 0));
  bad.maxval = 65536;
  EXPECT_FALSE(b.start(10, bad, with(DitherMethod::None), nullptr, 0));
  bad = PixelLayout();
  bad.colours = 2;
  EXPECT_FALSE(b.start(10, bad, with(DitherMethod::None), nullptr, 0));
  bad = PixelLayout();
  // Three colours and alpha need four samples, but the pixel has only three.
  bad.colours = 3;
  bad.samplesPerPixel = 3;
  bad.alpha = true;
  EXPECT_FALSE(b.start(10, bad, with(DitherMethod::None), nullptr, 0));
  // No rows after a refused start: a row is left as it was.
  uint8_t row[2] = {0xAB, 0xCD};
  const uint8_t samples[10] = {};
  // The first start on this object succeeded, so this also shows that a later refusal cancels the
  // earlier setup.
  b.row(samples, row);
  EXPECT_EQ(row[0], 0xAB);
  // Plain thresholding needs no work buffer, which is why the calls above can pass nullptr and 0.
  EXPECT_EQ(b.workSize(10, DitherMethod::None), 0u);
  EXPECT_EQ(b.workSize(10, DitherMethod::Ordered), 14u); // a row of light
  // SIZE_MAX reports a size that size_t cannot hold: expected with a 32-bit size_t, while a 64-bit
  // one must get the real size.
  EXPECT_EQ(b.workSize(INT32_MAX, DitherMethod::FloydSteinberg) == SIZE_MAX,
            sizeof(size_t) < 8);
}

} // namespace
