// The terminal picture: each kind of character cell on a small picture
// drawn by hand, the fitting to the terminal's width and --ink.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "host/tool/view.h"
#include "tests/tool/text_output.h"

namespace {

// A picture from lines of '#' (set) and '.' (clear).
std::string view(const std::vector<std::string> &picture,
                 const ViewSettings &settings, ViewShape *shape = nullptr) {
  const int32_t width = static_cast<int32_t>(picture[0].size());
  TextOutput out;
  TerminalView sink(out, settings);
  sink.begin({width, static_cast<int32_t>(picture.size())});
  for (const std::string &line : picture) {
    std::vector<uint8_t> row((width + 7) / 8, 0);
    for (int32_t x = 0; x < width; ++x)
      if (line[x] == '#')
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    sink.row(row.data());
  }
  sink.end();
  if (shape != nullptr)
    *shape = sink.shape();
  EXPECT_EQ(out.finished, 1);
  return out.text;
}

ViewSettings settings(int columns, bool utf8, bool ink = false) {
  ViewSettings s;
  s.columns = columns;
  s.utf8 = utf8;
  s.ink = ink;
  return s;
}

const std::vector<std::string> kPicture = {
    "#..#", //
    "##.#", //
    "#...", //
};

TEST(ViewTest, HalfBlocksWhenTheImageFits) {
  EXPECT_EQ(view(kPicture, settings(4, true)), "\u2588\u2584 \u2588\n\u2580\n");
  // Ink: the clear pixels marked, none past the image's edge.
  EXPECT_EQ(view(kPicture, settings(4, true, true)),
            " \u2580\u2588\n \u2580\u2580\u2580\n");
}

TEST(ViewTest, AsciiWithoutUtf8) {
  EXPECT_EQ(view(kPicture, settings(80, false)), ":. :\n'\n");
  EXPECT_EQ(view(kPicture, settings(80, false, true)), " ':\n '''\n");
}

TEST(ViewTest, BrailleWhenWiderThanTheTerminal) {
  ViewShape shape;
  // Dots 1 2 3 7 / 4 5 6 8 by rows down the cell.
  EXPECT_EQ(view(kPicture, settings(3, true), &shape), "\u2817\u2818\n");
  EXPECT_EQ(shape.cells, ViewCells::Braille);
  EXPECT_EQ(shape.scale, 1);
}

TEST(ViewTest, ScaledToFit) {
  // 8 pixels on 2 columns of braille: shown at 1/2, a shown pixel set when
  // at least half of its 2 x 2 are.
  const std::vector<std::string> picture = {
      "##..#...", //
      "##..#...", //
  };
  ViewShape shape;
  EXPECT_EQ(view(picture, settings(2, true), &shape), "\u2801\u2801\n");
  EXPECT_EQ(shape.scale, 2);
  EXPECT_EQ(viewShape(1000, settings(80, false)).scale, 13);
  EXPECT_EQ(viewShape(80, settings(80, true)).cells, ViewCells::HalfBlocks);
  EXPECT_EQ(viewShape(81, settings(80, true)).cells, ViewCells::Braille);
}

} // namespace
