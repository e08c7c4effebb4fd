// The C header and its three byte orders, each read back by a decoder
// written here from the layouts' own description, not from the packers.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include "host/convert/c_header_sink.h"
#include "host/convert/errors.h"
#include "host/convert/layouts.h"
#include "tests/tool/text_output.h"

namespace {

// The expected image that the decoded arrays are compared with. Rows are packed one after another,
// each padded to a whole byte, so a width of 13 takes 2 bytes a row. at() does no range check: x
// and y must lie inside the picture.
struct Picture {
  int32_t width, height;
  std::vector<uint8_t> rows; // the tool's rows: leftmost pixel in bit 7
  bool at(int32_t x, int32_t y) const {
    const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
    return (rows[static_cast<size_t>(y) * bytes + x / 8] >> (7 - x % 8)) & 1;
  }
};

// The same seed gives the same picture, so a failure can be repeated from the sizes in its trace.
Picture randomPicture(int32_t width, int32_t height, unsigned seed) {
  std::mt19937 random(seed);
  Picture p{width, height, {}};
  const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
  p.rows.resize(bytes * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    uint8_t *row = p.rows.data() + static_cast<size_t>(y) * bytes;
    for (size_t i = 0; i < bytes; ++i)
      row[i] = static_cast<uint8_t>(random());
    // Whole random bytes also fill the bits past the width, and the layout test counts any bit set
    // outside the image as an error.
    clearPadding(row, width);
  }
  return p;
}

// Drives the sink in the order it needs: begin with the size, one row per line from the top, then
// end. The array name is fixed to "pic", which is what arrayOf and the callers' define names rely
// on.
std::string header(const Picture &p, CLayout layout, HotSpot hot = HotSpot()) {
  TextOutput out;
  CHeaderSink sink(out, "pic", layout, hot);
  sink.begin({p.width, p.height});
  const size_t bytes = (static_cast<size_t>(p.width) + 7) / 8;
  for (int32_t y = 0; y < p.height; ++y)
    sink.row(p.rows.data() + static_cast<size_t>(y) * bytes);
  sink.end();
  EXPECT_EQ(out.finished, 1);
  return out.text;
}

// Gives -1 when the define is absent. The space that ends the key stops a name from matching a
// longer one that begins with it.
long defineOf(const std::string &text, const std::string &name) {
  const std::string key = "#define " + name + " ";
  const size_t at = text.find(key);
  if (at == std::string::npos)
    return -1;
  return strtol(text.c_str() + at + key.size(), nullptr, 10);
}

// The initializer's bytes, read as a C compiler would: every 0xHH between
// the braces, and nothing else there but commas and blanks.
std::vector<uint8_t> arrayOf(const std::string &text) {
  std::vector<uint8_t> bytes;
  const size_t open = text.find("pic_bits[] XBM_PROGMEM = {");
  EXPECT_NE(open, std::string::npos);
  size_t i = text.find('{', open) + 1;
  const size_t close = text.find("};", i);
  EXPECT_NE(close, std::string::npos);
  while (i < close) {
    const char c = text[i];
    if (c == ' ' || c == '\n' || c == ',') {
      ++i;
      continue;
    }
    EXPECT_EQ(text.compare(i, 2, "0x"), 0) << "at " << i;
    char *end = nullptr;
    bytes.push_back(
        static_cast<uint8_t>(strtoul(text.c_str() + i + 2, &end, 16)));
    // Parsing starts after the two prefix characters, so i moves on by at least 2 even where no
    // hex digit follows, and the loop ends on malformed text too.
    i = static_cast<size_t>(end - text.c_str());
  }
  return bytes;
}

// The reference decoders: pixel (x, y) of an array in each order, for any
// x and y inside the array (the padding included).
bool xbmPixel(const std::vector<uint8_t> &a, int32_t w, int32_t x, int32_t y) {
  // The leftmost pixel is bit 0. With w = 13, pixel (10, 1) is in byte 1 * 2 + 1 = 3, at bit 2.
  return (a[static_cast<size_t>(y) * ((w + 7) / 8) + x / 8] >> (x % 8)) & 1;
}
bool msbPixel(const std::vector<uint8_t> &a, int32_t w, int32_t x, int32_t y) {
  // Same byte as in the XBM order, but the leftmost pixel is bit 7, so x = 10 is at bit 5.
  return (a[static_cast<size_t>(y) * ((w + 7) / 8) + x / 8] >> (7 - x % 8)) & 1;
}
bool pagesPixel(const std::vector<uint8_t> &a, int32_t w, int32_t x,
                int32_t y) {
  // A byte holds 8 pixels of one column, the top one in bit 0, and a band of 8 rows takes w bytes.
  // There is no padding across, only below the last row.
  return (a[static_cast<size_t>(y / 8) * w + x] >> (y % 8)) & 1;
}

TEST(CHeaderTest, EveryLayoutDecodesToThePicture) {
  // Sizes on both sides of a multiple of 8 give full, nearly full and barely started last bytes,
  // across for the row orders and down for the pages.
  const int32_t widths[] = {1, 7, 8, 9, 13, 127, 296};
  const int32_t heights[] = {1, 7, 8, 9, 17};
  unsigned seed = 1;
  for (int32_t w : widths)
    for (int32_t h : heights) {
      const Picture p = randomPicture(w, h, seed++);
      for (CLayout layout : {CLayout::Xbm, CLayout::Msb, CLayout::Pages}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " " +
                     layoutName(layout));
        const std::string text = header(p, layout);
        EXPECT_EQ(defineOf(text, "pic_width"), w);
        EXPECT_EQ(defineOf(text, "pic_height"), h);
        const std::vector<uint8_t> a = arrayOf(text);
        // The area the array really covers, padding included. For 13 x 9, pages hold 16 rows of 13
        // columns in 26 bytes, while the row orders hold 9 rows of 16 columns in 18 bytes.
        const int32_t rowsHeld = layout == CLayout::Pages ? (h + 7) / 8 * 8 : h;
        const int32_t across = layout == CLayout::Pages ? w : (w + 7) / 8 * 8;
        const size_t expected = layout == CLayout::Pages
                                    ? static_cast<size_t>(w) * (rowsHeld / 8)
                                    : static_cast<size_t>(across / 8) * h;
        // Must stop the test on a mismatch, as the decoders below index the array unchecked.
        ASSERT_EQ(a.size(), expected);
        EXPECT_EQ(layoutBytes(layout, w, h), expected);
        auto pixel = layout == CLayout::Xbm   ? xbmPixel
                     : layout == CLayout::Msb ? msbPixel
                                              : pagesPixel;
        int wrong = 0, padding = 0;
        for (int32_t y = 0; y < rowsHeld; ++y)
          for (int32_t x = 0; x < across; ++x) {
            const bool inside = x < w && y < h;
            const bool bit = pixel(a, w, x, y);
            // Testing inside first keeps p.at from being asked for a pixel beyond the picture.
            if (inside && bit != p.at(x, y))
              ++wrong;
            if (!inside && bit)
              ++padding;
          }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(padding, 0) << "bits set outside the image";
      }
    }
}

// 128 x 64 with one pixel at (3, 10): where each order puts it.
TEST(CHeaderTest, OnePixelWhereEachOrderPutsIt) {
  Picture p{128, 64, std::vector<uint8_t>(16 * 64, 0)};
  p.rows[10 * 16 + 0] = 0x10; // x = 3
  const struct {
    CLayout layout;
    size_t at;
    // Pixel x = 3 is 1 << 3 = 0x08 in the XBM order. For pages, y = 10 falls in band 1 at bit 2,
    // so the byte is 128 + 3 = 131 and the value 0x04.
    uint8_t value;
  } cases[] = {{CLayout::Xbm, 10 * 16, 0x08},
               {CLayout::Msb, 10 * 16, 0x10},
               {CLayout::Pages, 1 * 128 + 3, 0x04}};
  for (const auto &c : cases) {
    const std::vector<uint8_t> a = arrayOf(header(p, c.layout));
    // Both sides are multiples of 8, so all three orders need the same size: 16 * 64 = 128 * 8 =
    // 1024.
    ASSERT_EQ(a.size(), 1024u);
    for (size_t i = 0; i < a.size(); ++i)
      EXPECT_EQ(a[i], i == c.at ? c.value : 0)
          << layoutName(c.layout) << " byte " << i;
  }
}

TEST(CHeaderTest, HeaderForEveryCompiler) {
  const Picture p = randomPicture(13, 3, 7);
  HotSpot hot;
  hot.given = true;
  // The last column and the first row: the largest x in a width of 13, and a zero that must still
  // be written out.
  hot.x = 12;
  hot.y = 0;
  const std::string text = header(p, CLayout::Xbm, hot);
  // Three fragments, each searched for on its own, so their order relative to one another is not
  // checked.
  const char *const wanted[] = {
      "#ifndef XBM_PIC_H\n#define XBM_PIC_H\n",
      "#ifndef XBM_PROGMEM\n#ifdef __AVR__\n#include <avr/pgmspace.h>\n"
      "#define XBM_PROGMEM PROGMEM\n#else\n#define XBM_PROGMEM\n#endif\n"
      "#endif\n",
      "#define pic_width 13\n#define pic_height 3\n#define pic_x_hot 12\n"
      "#define pic_y_hot 0\n"
      "static const unsigned char pic_bits[] XBM_PROGMEM = {\n  0x",
  };
  for (const char *w : wanted)
    EXPECT_NE(text.find(w), std::string::npos) << w;
  EXPECT_EQ(text.substr(text.size() - 11), "};\n\n#endif\n");
  // Without a hot spot given, the header has no hot spot defines.
  EXPECT_EQ(header(p, CLayout::Msb).find("_x_hot"), std::string::npos);
}

TEST(CHeaderTest, GuardIsNeverReserved) {
  EXPECT_EQ(headerGuard("cat"), "XBM_CAT_H");
  // Simply joining "XBM_" and "_MY" would make a double underscore, which C++ reserves, so the
  // leading underscore is dropped.
  EXPECT_EQ(headerGuard("_my_Logo2"), "XBM_MY_LOGO2_H");
}

TEST(CHeaderTest, EmptyOrShortImagesAreRefused) {
  TextOutput out;
  CHeaderSink empty(out, "pic", CLayout::Xbm);
  EXPECT_THROW(empty.begin({0, 5}), ToolError);
  // Ten rows are announced and nine delivered, which leaves the second band of 8 incomplete. The
  // refusal comes from end(), since a short image can't be recognised before then.
  CHeaderSink pages(out, "pic", CLayout::Pages);
  pages.begin({9, 10});
  const uint8_t row[2] = {0xFF, 0x80};
  for (int i = 0; i < 9; ++i)
    pages.row(row);
  EXPECT_THROW(pages.end(), ToolError);
  // Both sinks share this output, so neither refusal may have finished it.
  EXPECT_EQ(out.finished, 0);
}

TEST(CHeaderTest, LayoutNames) {
  for (CLayout layout : {CLayout::Xbm, CLayout::Msb, CLayout::Pages}) {
    CLayout named = CLayout::Xbm;
    EXPECT_TRUE(layoutNamed(layoutName(layout), named));
    EXPECT_EQ(named, layout);
  }
  // Names are case-sensitive, and a refused name must leave the caller's value as it was.
  CLayout named = CLayout::Msb;
  EXPECT_FALSE(layoutNamed("MSB", named));
  EXPECT_FALSE(layoutNamed("", named));
  EXPECT_EQ(named, CLayout::Msb);
  // Sizes beyond 32 bits do not wrap.
  EXPECT_EQ(layoutBytes(CLayout::Pages, 0x7fffffff, 0x7fffffff),
            uint64_t{0x7fffffff} * 0x10000000u);
}

} // namespace
