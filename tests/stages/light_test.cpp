/*
 * Checks the stages that change sample values without moving pixels. BackgroundSource mixes each
 * pixel with a background colour by its opacity and hands out a layout without alpha;
 * parseBackground reads such a colour from text. TonedSource applies gamma, brightness and
 * contrast, and refuses settings out of range when it is constructed. Each test wraps a small
 * TestPicture in a stage and compares the samples read from it with values worked out by hand.
 */
#include "host/convert/light.h"

#include <gtest/gtest.h>

#include "tests/stages/test_picture.h"

TEST(Background, ParsesNamesAndHex) {
  struct Case {
    const char *text;
    bool ok;
    Rgb8 colour;
  } cases[] = {
      {"white", true, {255, 255, 255}},
      {"black", true, {0, 0, 0}},
      {"#1a2B3c", true, {0x1a, 0x2b, 0x3c}},
      {"#000000", true, {0, 0, 0}},
      {"#12345", false, {}},
      {"123456", false, {}},
      {"#12345g", false, {}},
      {"White", false, {}},
      {"", false, {}},
  };
  for (const Case &c : cases) {
    Rgb8 got{1, 2, 3};
    EXPECT_EQ(parseBackground(c.text, got), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(got.r, c.colour.r) << c.text;
      EXPECT_EQ(got.g, c.colour.g) << c.text;
      EXPECT_EQ(got.b, c.colour.b) << c.text;
    }
  }
}

TEST(Background, CompositesByOpacityAndDropsAlpha) {
  // Grey and alpha, maxval 255: clear, opaque, half and a third opaque.
  PixelLayout grey = greyLayout();
  grey.alpha = true;
  grey.samplesPerPixel = 2;
  TestPicture p(4, 1, grey);
  // Pairs of grey and alpha, one pair for each pixel, in the order the samples lie in a row.
  const uint16_t pixels[] = {30, 0, 30, 255, 30, 128, 200, 85};
  for (int32_t x = 0; x < 4; ++x) {
    p.at(x, 0, 0) = pixels[2 * x];
    p.at(x, 0, 1) = pixels[2 * x + 1];
  }
  BackgroundSource onBlack(p, Rgb8{0, 0, 0});
  EXPECT_FALSE(onBlack.layout().alpha);
  EXPECT_EQ(onBlack.layout().samplesPerPixel, 1u);
  // round(30 x 128 / 255) = 15, round(200 x 85 / 255) = 67
  const std::vector<uint16_t> want = {0, 30, 15, 67};
  EXPECT_EQ(readAll(onBlack), want);

  TestPicture q(1, 1, grey);
  q.at(0, 0, 1) = 0;
  // Black left the picture grey with one sample per pixel; red has unequal channels, so the result
  // needs three.
  BackgroundSource onRed(q, Rgb8{255, 0, 0});
  EXPECT_EQ(onRed.layout().colours, 3u);
  const std::vector<uint16_t> red = {255, 0, 0};
  EXPECT_EQ(readAll(onRed), red);
}

TEST(Tone, EachSettingInItsOrder) {
  struct Case {
    // Brightness is a percentage of full scale: 20 adds 51 of 255. Contrast turns about 127.5: at
    // 50, the input 64 gives 127.5 - 2.41 x 63.5, which is below zero and clips to 0.
    ToneSettings tone;
    uint16_t in, out;
  } cases[] = {
      {{1.0, 0, 0}, 77, 77},
      {{2.0, 0, 0}, 64, 128},   // sqrt(64 / 255) of 255 = 127.7
      {{0.5, 0, 0}, 128, 64},   // (128 / 255)^2 of 255 = 64.25
      {{1.0, 20, 0}, 100, 151}, // 100 + 51
      {{1.0, -100, 0}, 255, 0},
      {{1.0, 0, 100}, 127, 0}, // a threshold at the middle
      {{1.0, 0, 100}, 128, 255},
      {{1.0, 0, -100}, 0, 128}, // everything the middle grey
      {{1.0, 0, 50}, 64, 0},    // slope tan(3 pi / 8) = 2.41
      // Brightness comes before contrast: 255 - 128 + 128 clips first.
      {{1.0, -50, 100}, 200, 0},
  };
  for (const Case &c : cases) {
    TestPicture p(1, 1, greyLayout());
    p.at(0, 0) = c.in;
    // The last case tells the order apart: brightness takes 200 to 72.5, which full contrast sends
    // to 0. Contrast first would give 255, and brightness would then leave about 128.
    TonedSource toned(p, c.tone);
    EXPECT_EQ(readAll(toned)[0], c.out)
        << "gamma " << c.tone.gamma << " brightness " << c.tone.brightness
        << " contrast " << c.tone.contrast << " of " << c.in;
  }
}

TEST(Tone, BitsBecomeEightBitGreyAndLimitsHold) {
  TestPicture bits(2, 1, greyLayout(1));
  bits.at(1, 0) = 1;
  TonedSource toned(bits, {1.0, 10, 0});
  EXPECT_EQ(toned.layout().maxval, 255u);
  // The bits are widened to 0 and 255 before the tone: 0 + 25.5 rounds to 26, and 255 + 25.5 is
  // clipped to 255.
  const std::vector<uint16_t> want = {26, 255};
  EXPECT_EQ(readAll(toned), want);
  EXPECT_THROW(TonedSource(bits, {0.05, 0, 0}), std::invalid_argument);
  EXPECT_THROW(TonedSource(bits, {1.0, 101, 0}), std::invalid_argument);
}
