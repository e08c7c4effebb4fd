/*
 * Checks how a picture is turned and mirrored. An Orientation comes from an EXIF tag, a rotation
 * or a mirror, and then() chains two of them; OrientedSource applies the result to a source and is
 * read like any other. Most tests use a small picture of letters, whose rows seen() joins into
 * text, so an expected result can be read off directly. The rest check which orientations can work
 * row by row, that the samples of a pixel stay together, and that holding too large a picture is
 * refused.
 */
#include "host/convert/orient.h"

#include <gtest/gtest.h>

#include "tests/stages/test_picture.h"

namespace {

// A 3 x 2 picture of distinct pixels, as rows of letters:
//   a b c
//   d e f
TestPicture letters() {
  TestPicture p(3, 2, greyLayout());
  const char *rows[] = {"abc", "def"};
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x)
      p.at(x, y) = uint16_t(rows[y][x]);
  return p;
}

// Takes one sample per pixel, as in letters(): the slash falls after each width samples, so a
// colour picture would be split in the wrong places.
std::string seen(PixelSource &source) {
  const std::vector<uint16_t> all = readAll(source);
  std::string text;
  for (size_t k = 0; k < all.size(); ++k) {
    if (k > 0 && k % size_t(source.size().width) == 0)
      text += '/';
    text += char(all[k]);
  }
  return text;
}

} // namespace

TEST(Orientation, EveryExifTagShowsThePictureUpright) {
  // What each tag's stored rows look like when shown as the tag says.
  const char *upright[] = {"abc/def",  "cba/fed",  "fed/cba",  "def/abc",
                           "ad/be/cf", "da/eb/fc", "fc/eb/da", "cf/be/ad"};
  for (int tag = 1; tag <= 8; ++tag) {
    TestPicture p = letters();
    OrientedSource turned(p, Orientation::fromExif(tag));
    EXPECT_EQ(seen(turned), upright[tag - 1]) << "tag " << tag;
    // Both stored rows are read once, even for the tags that hand out three rows.
    EXPECT_EQ(p.rowsRead, 2);
  }
}

TEST(Orientation, RotationsThenMirrorsCompose) {
  struct Case {
    // a.then(b) applies a first: the quarter turn clockwise gives da/eb/fc, and the flip then
    // reverses its rows to fc/eb/da.
    Orientation turn;
    const char *seen;
  } cases[] = {
      {Orientation::rotation(90), "da/eb/fc"},
      {Orientation::rotation(180), "fed/cba"},
      {Orientation::rotation(270), "cf/be/ad"},
      {Orientation::rotation(90).then(Orientation::flip()), "fc/eb/da"},
      {Orientation::rotation(90).then(Orientation::flop()), "ad/be/cf"},
      {Orientation::flip().then(Orientation::flop()), "fed/cba"},
      {Orientation::fromExif(6).then(Orientation::rotation(270)), "abc/def"},
      {Orientation::fromExif(8).then(Orientation::rotation(180)), "da/eb/fc"},
  };
  for (const Case &c : cases) {
    TestPicture p = letters();
    OrientedSource turned(p, c.turn);
    EXPECT_EQ(seen(turned), c.seen);
  }
  // Starts from the default, which changes nothing; four quarter turns must wrap round to it and
  // not merely look the same.
  Orientation four;
  for (int k = 0; k < 4; ++k)
    four = four.then(Orientation::rotation(90));
  EXPECT_TRUE(four.identity());
}

TEST(Orientation, OnlyTheMirrorLeftToRightStreams) {
  EXPECT_TRUE(Orientation::flop().streams());
  EXPECT_TRUE(Orientation().streams());
  EXPECT_FALSE(Orientation::flip().streams());
  EXPECT_FALSE(Orientation::rotation(90).streams());
  // A stream reads one row per row handed out.
  TestPicture p = letters();
  OrientedSource mirrored(p, Orientation::flop());
  uint16_t row[3];
  mirrored.readRow16(row);
  // A stage that had to hold the picture would have read both rows by now.
  EXPECT_EQ(p.rowsRead, 1);
  EXPECT_EQ(row[0], uint16_t('c'));
}

TEST(Orientation, ColourPixelsMoveWhole) {
  TestPicture p(2, 1, rgbLayout());
  for (uint32_t c = 0; c < 3; ++c) {
    p.at(0, 0, c) = uint16_t(c + 1);
    p.at(1, 0, c) = uint16_t(c + 11);
  }
  OrientedSource turned(p, Orientation::rotation(90));
  EXPECT_EQ(turned.size().width, 1);
  EXPECT_EQ(turned.size().height, 2);
  // The left pixel ends on top after the clockwise turn, its three samples still in order.
  const std::vector<uint16_t> want = {1, 2, 3, 11, 12, 13};
  EXPECT_EQ(readAll(turned), want);
}

TEST(Orientation, RefusesToHoldAPictureBeyondTheLimit) {
  TestPicture p(1, 1, greyLayout());
  // Only the reported size is huge; the samples are those of one pixel, so this picture can be
  // constructed with but not read.
  struct Huge : TestPicture {
    Huge() : TestPicture(1, 1, greyLayout()) {}
    ImageSize size() const override { return {40000, 40000}; }
  } huge;
  EXPECT_THROW(OrientedSource(huge, Orientation::rotation(90)),
               std::length_error);
  // The left-to-right mirror needs no more than a row at a time, so the limit on held pictures
  // does not apply.
  EXPECT_NO_THROW(OrientedSource(huge, Orientation::flop()));
}
