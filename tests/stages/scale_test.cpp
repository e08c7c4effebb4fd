#include "host/convert/scale.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/stages/test_picture.h"

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_resize.h>

namespace {

TestPicture noise(int32_t w, int32_t h, PixelLayout layout, unsigned seed) {
  TestPicture p(w, h, layout);
  std::mt19937 random(seed);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (uint32_t c = 0; c < layout.samplesPerPixel; ++c)
        p.at(x, y, c) = uint16_t(random() % (layout.maxval + 1));
  return p;
}

// The whole picture scaled by one call of the resampler, through the same
// light curve: what the banded stage must give.
std::vector<uint16_t> wholeAtOnce(TestPicture &p, ImageSize to) {
  const ImageSize from = p.size();
  const uint32_t ch = p.layout().colours;
  std::vector<float> in(size_t(from.width) * from.height * ch);
  for (int32_t y = 0; y < from.height; ++y)
    for (int32_t x = 0; x < from.width; ++x)
      for (uint32_t c = 0; c < ch; ++c)
        in[(size_t(y) * from.width + x) * ch + c] =
            float(linearLight((p.at(x, y, c) * 65536u + 127) / 255)) / 65536.0f;
  std::vector<float> out(size_t(to.width) * to.height * ch);
  // A side that keeps its size is copied (the box filter at 1:1).
  stbir_resize(in.data(), from.width, from.height, 0, out.data(), to.width,
               to.height, 0, STBIR_TYPE_FLOAT, int(ch),
               STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
               to.width == from.width ? STBIR_FILTER_BOX : STBIR_FILTER_DEFAULT,
               to.height == from.height ? STBIR_FILTER_BOX
                                        : STBIR_FILTER_DEFAULT,
               STBIR_COLORSPACE_LINEAR, nullptr);
  // Coded by the sRGB formula itself, rounded in coded values.
  std::vector<uint16_t> coded(out.size());
  for (size_t k = 0; k < out.size(); ++k) {
    const double v = out[k] < 0 ? 0 : out[k] > 1 ? 1 : out[k];
    const double c =
        v <= 0.0031308 ? 12.92 * v : 1.055 * pow(v, 1 / 2.4) - 0.055;
    coded[k] = uint16_t(lround(255 * c));
  }
  return coded;
}

} // namespace

TEST(Scale, BandsGiveWhatOneCallOnTheWholePictureGives) {
  struct Case {
    ImageSize from, to;
    PixelLayout layout;
  } cases[] = {
      {{301, 217}, {37, 23}, greyLayout()}, // down, both sides
      {{13, 9}, {40, 31}, rgbLayout()},     // up
      {{50, 400}, {50, 19}, greyLayout()},  // down, one side only
      {{64, 64}, {17, 150}, rgbLayout()},   // down and up
  };
  for (const Case &c : cases) {
    TestPicture p = noise(c.from.width, c.from.height, c.layout, 7);
    TestPicture copy = p;
    ScaledSource scaled(p, c.to);
    const std::vector<uint16_t> got = readAll(scaled);
    const std::vector<uint16_t> want = wholeAtOnce(copy, c.to);
    ASSERT_EQ(got.size(), want.size());
    size_t off = 0;
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_LE(abs(int(got[k]) - int(want[k])), 1) << k;
      off += got[k] != want[k];
    }
    // Rounding in the light's 16 bits may move a code by one, rarely.
    EXPECT_LE(off, got.size() / 50 + 1) << c.from.width << "x" << c.from.height;
    EXPECT_EQ(p.rowsRead, c.from.height);
    EXPECT_EQ(p.askedFor.width, c.to.width);
    EXPECT_EQ(p.askedFor.height, c.to.height);
  }
}

TEST(Scale, MixesInLinearLight) {
  // Black and white stripes, halved: the grey of half the light (sRGB
  // code 188), not the middle code 128 that averaging codes would give.
  // The filter reaches past the edges, where the edge pixel repeats: the
  // two columns next to each edge are left out.
  TestPicture p(32, 16, greyLayout());
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 32; ++x)
      p.at(x, y) = (x % 2) ? 255 : 0;
  ScaledSource scaled(p, {16, 8});
  const std::vector<uint16_t> all = readAll(scaled);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 2; x < 14; ++x)
      EXPECT_NEAR(all[size_t(y * 16 + x)], 188, 1) << x << "," << y;
}

TEST(Scale, FlatColoursKeepEveryCode) {
  for (uint32_t maxval : {1u, 255u, 65535u}) {
    TestPicture p(256, 3, greyLayout(maxval));
    for (int32_t x = 0; x < 256; ++x)
      for (int32_t y = 0; y < 3; ++y)
        p.at(x, y) = uint16_t(maxval == 1 ? x % 2 : x * (maxval / 255));
    // Only the height changes, so each column stays one flat colour.
    ScaledSource scaled(p, {256, 7});
    const uint32_t out = scaled.layout().maxval;
    EXPECT_EQ(out, maxval > 255 ? 65535u : 255u);
    const std::vector<uint16_t> all = readAll(scaled);
    for (int32_t x = 0; x < 256; ++x) {
      const uint32_t in = p.at(x, 0);
      // 16-bit darks lose their last bits to the light's 16 bits.
      const double tolerance = maxval == 65535 ? 40 : 0;
      EXPECT_NEAR(all[size_t(6 * 256 + x)], double(in * out / maxval),
                  tolerance)
          << "maxval " << maxval << " code " << in;
    }
  }
}

TEST(Scale, HoldsAFewRowsWhateverTheHeight) {
  size_t peak[2];
  const int32_t heights[2] = {2000, 40000};
  for (int k = 0; k < 2; ++k) {
    TestPicture p(600, heights[k], greyLayout());
    ScaledSource scaled(p, {128, 64});
    readAll(scaled);
    peak[k] = scaled.peakBytes();
    EXPECT_EQ(p.rowsRead, heights[k]);
  }
  // Twenty times the rows: the window grows with the ratio of heights,
  // each of its rows the target's width, far below the picture's size.
  EXPECT_LT(peak[1], size_t(600) * 40000 / 4);
  EXPECT_LT(peak[0], size_t(1) << 20) << peak[0];
}
