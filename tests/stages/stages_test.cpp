/*
 * Checks the chain of stages as a whole, and two helpers for one-bit rows. PixelStages::build
 * takes a source and the settings, puts the needed stages on top and returns the source to read
 * from, which is the one passed in when there is nothing to do. The tests look at which stages
 * run, in what order, and what reaches the output. ColourTally is fed packed rows and tells
 * whether a single colour fills them; BitPixels turns a RowSource of packed bits into grey
 * samples, whether its rows are pulled or pushed.
 */
#include "host/convert/stages.h"

#include <gtest/gtest.h>

#include <string.h>

#include "host/convert/bit_pixels.h"
#include "host/convert/single_colour.h"
#include "tests/stages/test_picture.h"

TEST(Stages, NoneAskedForLeavesTheSourceAlone) {
  TestPicture p(4, 4, rgbLayout(255, true));
  PixelStages stages;
  // Compares addresses: the same object must come back, although the picture has alpha.
  EXPECT_EQ(&stages.build(p, StageSettings()), &p);
  // A white background is the bitmapper's own, but a turn of the
  // source's own runs whatever is asked.
  p.exif = 3;
  EXPECT_NE(&stages.build(p, StageSettings()), &p);
}

#ifdef XBM_HAVE_SCALING
TEST(Stages, TheFitIsPlannedOnThePictureAsSeen) {
  // Stored 40 x 20, seen 20 x 40 (EXIF 6): scaled in its stored lie to
  // 10 x 5, then turned to 5 x 10, then placed in 10 x 10.
  TestPicture p(40, 20, greyLayout());
  p.exif = 6;
  StageSettings settings;
  settings.fit = {FitMode::Fit, 10, 10};
  PixelStages stages;
  PixelSource &out = stages.build(p, settings);
  EXPECT_EQ(p.askedFor.width, 10);
  EXPECT_EQ(p.askedFor.height, 5);
  EXPECT_EQ(out.size().width, 10);
  EXPECT_EQ(out.size().height, 10);
  // The seen picture is 5 wide in a target of 10, and (10 - 5) / 2 rounds down to 2.
  EXPECT_EQ(stages.plan().left, 2);
  readAll(out);
  EXPECT_EQ(p.rowsRead, 20);
}
#endif

TEST(Stages, MarginsKeepTheBackgroundThroughInversionAndTone) {
  TestPicture p(2, 1, greyLayout());
  p.at(0, 0) = p.at(1, 0) = 100;
  StageSettings settings;
  settings.fit = {FitMode::Fit, 2, 3};
  settings.tone.brightness = -20;
  for (bool invert : {false, true}) {
    settings.invert = invert;
    PixelStages stages;
    const std::vector<uint16_t> all = readAll(stages.build(p, settings));
    ASSERT_EQ(all.size(), 6u);
    // The margin is made the opposite of the background when an inversion is to follow, so that it
    // ends up white. The picture's own samples are not inverted here: they are 49 in both rounds.
    const uint16_t margin = invert ? 0 : 255;
    EXPECT_EQ(all[0], margin);
    // The 2 x 1 picture lies in the middle of three rows: samples 0 and 5 are margin, sample 2 is
    // its first pixel. A toned white margin would read 204.
    EXPECT_EQ(all[5], margin);
    EXPECT_EQ(all[2], 49) << "the picture toned: 100 - 51";
    // rowsRead is also the picture's read position, so the next round must start from 0 again.
    p.rowsRead = 0;
  }
}

TEST(Stages, TransparencyOverTheBackgroundAsked) {
  TestPicture p(2, 1, rgbLayout(255, true));
  p.at(0, 0, 0) = 255; // white, opaque
  p.at(0, 0, 3) = 255;
  StageSettings settings;
  settings.background = {0, 0, 0};
  PixelStages stages;
  PixelSource &out = stages.build(p, settings);
  EXPECT_FALSE(out.layout().alpha);
  const std::vector<uint16_t> want = {255, 0, 0, 0, 0, 0};
  EXPECT_EQ(readAll(out), want);
}

TEST(SingleColour, TellsABlankResultFromAPicture) {
  struct Case {
    // Pixels are packed from the top bit down and a set bit is black. At width 15 the lowest bit
    // of the second byte is padding: 0x01 there leaves the row white, while 0x02 sets the last
    // pixel.
    uint8_t bits[2];
    int32_t width;
    bool single, white;
  } cases[] = {
      {{0x00, 0x00}, 16, true, true},
      {{0xFF, 0xFE}, 15, true, false}, // the padding bit is not a pixel
      {{0x00, 0x01}, 15, true, true},
      {{0x00, 0x02}, 15, false, false},
      {{0x80, 0x00}, 1, true, false},
  };
  for (const Case &c : cases) {
    ColourTally tally;
    tally.row(c.bits, c.width);
    tally.row(c.bits, c.width);
    EXPECT_EQ(tally.single(), c.single) << c.width;
    if (c.single) {
      EXPECT_EQ(tally.white(), c.white) << c.width;
    }
  }
  // Without a row there is no colour to name, so an empty tally is not single.
  EXPECT_FALSE(ColourTally().single());
  EXPECT_STREQ(singleColourWarning(true),
               "every pixel is white: no part of the picture is darker than "
               "the threshold; try --background black or --threshold");
}

namespace {

// Two rows of 10 pixels: 1 = black, handed out by pull or by push.
class TwoRows final : public RowSource {
public:
  explicit TwoRows(bool pulls) : pulls_(pulls) {}
  ImageSize size() const override { return {10, 2}; }
  bool pulls() const override { return pulls_; }
  // Good for two calls, since next_ is not reset; ten pixels take two bytes, the last six bits
  // being padding.
  void readRow(uint8_t *row) override { memcpy(row, kRows[next_++], 2); }
  void pushAll(RowSink &sink, const RowProgress &) override {
    sink.begin(size());
    sink.row(kRows[0]);
    sink.row(kRows[1]);
    sink.end();
  }
  static constexpr uint8_t kRows[2][2] = {{0x81, 0x40}, {0x00, 0xC0}};

private:
  bool pulls_;
  int next_ = 0;
};

} // namespace

TEST(BitPixels, SetBitsAreBlackGreyOfMaxvalOne) {
  for (bool pulls : {true, false}) {
    // A fresh source for each round, because a pulled one is used up.
    BitPixels pixels(std::make_unique<TwoRows>(pulls));
    EXPECT_EQ(pixels.layout().maxval, 1u);
    EXPECT_EQ(pixels.layout().colours, 1u);
    // The bits are inverted: 0x81 0x40 sets pixels 0, 7 and 9, which become 0 among ones.
    const std::vector<uint16_t> want = {0, 1, 1, 1, 1, 1, 1, 0, 1, 0,
                                        1, 1, 1, 1, 1, 1, 1, 1, 0, 0};
    EXPECT_EQ(readAll(pixels), want) << (pulls ? "pull" : "push");
  }
}
