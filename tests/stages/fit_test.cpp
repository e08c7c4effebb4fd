/*
 * Checks how a picture is fitted into a target size, in three steps: reading the size from text,
 * planning, and carrying out the plan. parseFitSize yields a width and a height; planFit combines
 * them with a mode and the picture's size into a scaled size, a target and an offset. PlacedSource
 * then reads the picture and hands out rows of the target, with margins or cuts set by that
 * offset. The first two are tested with tables of cases, the last with small pictures and
 * hand-written plans, so placing is tested apart from planning.
 */
#include "host/convert/fit.h"

#include <gtest/gtest.h>

#include "tests/stages/test_picture.h"

TEST(FitSize, ParsesBothSidesOrOne) {
  struct Case {
    const char *text;
    bool ok;
    // A side left out comes back as 0, so 0 cannot also be a size: a written zero such as "0x64"
    // is refused.
    int32_t width, height;
  } cases[] = {
      {"128x64", true, 128, 64},   {"296X128", true, 296, 128},
      {"32", true, 32, 0},         {"x64", true, 0, 64},
      {"32767x1", true, 32767, 1}, {"32768x1", false, 0, 0},
      {"0x64", false, 0, 0},       {"128x", false, 0, 0},
      {"x", false, 0, 0},          {"", false, 0, 0},
      {"-1x5", false, 0, 0},       {"12x34x5", false, 0, 0},
      {"+12", false, 0, 0},        {"1e3", false, 0, 0},
  };
  for (const Case &c : cases) {
    // No case expects -1, so a side that the parser leaves unset shows up even where 0 is the
    // right answer.
    int32_t w = -1, h = -1;
    EXPECT_EQ(parseFitSize(c.text, w, h), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(w, c.width) << c.text;
      EXPECT_EQ(h, c.height) << c.text;
    }
  }
}

TEST(FitPlan, EachModeOnWideAndTallPictures) {
  struct Case {
    ImageSize picture;
    FitMode mode;
    int32_t width, height;
    ImageSize scaled, target;
    // Half of target minus scaled, rounded towards zero; a negative value cuts instead of adding a
    // margin. For the 128 x 85 Fill, (64 - 85) / 2 = -10.5 becomes -10: 10 rows are cut above and
    // 11 below.
    int32_t left, top;
  } cases[] = {
      // A 6000 x 4000 photo on a 128 x 64 panel.
      {{6000, 4000}, FitMode::Fit, 128, 64, {96, 64}, {128, 64}, 16, 0},
      {{6000, 4000}, FitMode::Fill, 128, 64, {128, 85}, {128, 64}, 0, -10},
      {{6000, 4000}, FitMode::Resize, 128, 64, {128, 64}, {128, 64}, 0, 0},
      // Tall, and smaller than the target: scaled up.
      {{10, 40}, FitMode::Fit, 296, 128, {32, 128}, {296, 128}, 132, 0},
      {{10, 40}, FitMode::Fill, 296, 128, {296, 1184}, {296, 128}, 0, -528},
      // One side: the other from the proportions, under every mode.
      {{6000, 4000}, FitMode::Fill, 32, 0, {32, 21}, {32, 21}, 0, 0},
      {{6000, 4000}, FitMode::Fit, 0, 32, {48, 32}, {48, 32}, 0, 0},
      // Odd leftovers: the extra pixel right or below.
      {{3, 1}, FitMode::Fit, 4, 4, {4, 1}, {4, 4}, 0, 1},
      {{5, 2}, FitMode::Fill, 4, 4, {10, 4}, {4, 4}, -3, 0},
      // A sliver never scales to nothing.
      {{10000, 1}, FitMode::Fit, 10, 10, {10, 1}, {10, 10}, 0, 4},
      {{4, 4}, FitMode::None, 8, 8, {4, 4}, {4, 4}, 0, 0},
  };
  for (const Case &c : cases) {
    const FitPlan p = planFit(c.picture, {c.mode, c.width, c.height});
    const std::string at = std::to_string(c.picture.width) + "x" +
                           std::to_string(c.picture.height) + " to " +
                           std::to_string(c.width) + "x" +
                           std::to_string(c.height);
    EXPECT_EQ(p.scaled.width, c.scaled.width) << at;
    EXPECT_EQ(p.scaled.height, c.scaled.height) << at;
    EXPECT_EQ(p.target.width, c.target.width) << at;
    EXPECT_EQ(p.target.height, c.target.height) << at;
    EXPECT_EQ(p.left, c.left) << at;
    EXPECT_EQ(p.top, c.top) << at;
  }
}

TEST(PlacedSource, MarginsAroundAndCropsThrough) {
  TestPicture picture(2, 3, greyLayout());
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 2; ++x)
      picture.at(x, y) = uint16_t(10 * y + x);
  // Margins: one column left, one right, none above, and a crop of the
  // first row below a 2-row target.
  FitPlan plan;
  plan.scaled = {2, 3};
  plan.target = {4, 2};
  plan.left = 1;
  plan.top = -1;
  PlacedSource placed(picture, plan, Rgb8{200, 200, 200});
  EXPECT_EQ(placed.layout().colours, 1u);
  const std::vector<uint16_t> got = readAll(placed);
  // With top at -1 the row 0, 1 falls outside; the rows 10, 11 and 20, 21 follow, each between two
  // margin pixels.
  const std::vector<uint16_t> want = {200, 10, 11, 200, 200, 20, 21, 200};
  EXPECT_EQ(got, want);
  EXPECT_EQ(picture.rowsRead, 3) << "the rows cut away are read too";
}

TEST(PlacedSource, ColourMarginMakesAGreyPictureColour) {
  TestPicture picture(1, 1, greyLayout(65535));
  picture.at(0, 0) = 1000;
  FitPlan plan;
  plan.scaled = {1, 1};
  plan.target = {1, 2};
  PlacedSource placed(picture, plan, Rgb8{255, 0, 128});
  EXPECT_EQ(placed.layout().colours, 3u);
  EXPECT_EQ(placed.layout().samplesPerPixel, 3u);
  // The 8-bit margin is stretched to maxval 65535 by 257, so 128 becomes 32896; the grey 1000 is
  // repeated in three channels.
  const std::vector<uint16_t> want = {1000, 1000, 1000, 65535, 0, 32896};
  EXPECT_EQ(readAll(placed), want);
}
