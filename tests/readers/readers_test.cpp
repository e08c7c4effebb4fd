// The readers of photos and other pictures on files made here: what their
// converters in netpbm cannot show (EXIF's orientation, DCT scaling, the
// limits on what a header claims, damaged files), and BMP's variants,
// whose reader is the tool's own, pixel by pixel. The pixels of ordinary
// files are held to netpbm's converters in tests/interop/readers.sh.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "host/convert/errors.h"
#include "tests/readers/picture_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Files go to the test framework's temporary directory under a "reader_" prefix, which keeps them
// apart from the "made.tif" that pictures::tiff() writes there. A name used twice overwrites the
// earlier file. A failed open is recorded without stopping the test, and the path is returned all
// the same.
std::string writeFile(const std::string &name, const Bytes &bytes) {
  const std::string path = ::testing::TempDir() + "reader_" + name;
  FILE *f = fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f != nullptr) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return path;
}

// Every row's samples, widened to 16 bits.
std::vector<uint16_t> allSamples(PixelSource &s) {
  // The size is read here and not earlier, because reduceTo() changes it: a reduced JPEG yields
  // fewer and shorter rows. The buffers hold samples and not pixels, so a 13-pixel RGB row needs
  // 39 entries.
  const ImageSize size = s.size();
  const size_t count = size_t(size.width) * s.layout().samplesPerPixel;
  std::vector<uint16_t> out, row16(count);
  std::vector<uint8_t> row8(count);
  for (int32_t y = 0; y < size.height; ++y) {
    // The source decides which row call fits its depth. Narrow rows pass through row8, and
    // assign() leaves row16 at the same length, so both branches append exactly `count` samples.
    if (s.wide()) {
      s.readRow16(row16.data());
    } else {
      s.readRow8(row8.data());
      row16.assign(row8.begin(), row8.end());
    }
    out.insert(out.end(), row16.begin(), row16.end());
  }
  return out;
}

// The failure of opening `path` by `open` and reading every row: its code
// and words ("" and RESULT_OK when it succeeds).
struct Failure {
  int32_t code = RESULT_OK;
  std::string words;
};
// Opening happens inside the callable so that a ToolError thrown by a constructor is caught just
// like one thrown while reading rows. Other exception types pass through and fail the test. The
// rows must be read too, since damage may show only there.
Failure failureOf(const std::function<std::unique_ptr<PixelSource>()> &open) {
  try {
    std::unique_ptr<PixelSource> s = open();
    allSamples(*s);
  } catch (const ToolError &e) {
    return {e.code(), e.detail()};
  }
  return {};
}

// Overwrites bytes in place, low byte first, unlike pictures::le(), which appends. The caller must
// make sure that `at` and the byte after it exist, and that the patched format is little-endian.
void put16(Bytes &b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(Bytes &b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// --- EXIF ------------------------------------------------------------------

// An APP1 body: "Exif", a TIFF header of the byte order, one directory of
// one entry (tag, type, count, the value's first 16 bits).
Bytes exif(bool little, uint16_t tag, uint16_t type, uint32_t count,
           uint16_t value) {
  // The body is 32 bytes, and tests patch it by offset: byte order at 6, directory offset at 10,
  // entry count at 14, the entry at 16 and its value at 24. Changing the layout means changing
  // those tests.
  Bytes b = {'E', 'x', 'i', 'f', 0, 0};
  // Appends the low `bytes` bytes of v in the chosen order: w(42, 2) gives 42, 0 when little and
  // 0, 42 when big.
  auto w = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      b.push_back(uint8_t(little ? v >> (8 * i) : v >> (8 * (bytes - 1 - i))));
  };
  b.push_back(little ? 'I' : 'M');
  b.push_back(little ? 'I' : 'M');
  w(42, 2);
  // The offset counts from the byte order mark at 6 and not from the start of the body, so 8 leads
  // to the entry count at 14.
  w(8, 4);
  w(1, 2);
  w(tag, 2);
  w(type, 2);
  w(count, 4);
  // A 16-bit value sits in the first two bytes of the four-byte value field in either byte order,
  // so the padding follows it. The last four zero bytes say that no further directory comes.
  w(value, 2);
  w(0, 2);
  w(0, 4);
  return b;
}

TEST(ExifOrientation, TheTagOrOne) {
  const struct {
    Bytes body;
    int orientation;
  } cases[] = {
      {exif(true, 0x0112, 3, 1, 6), 6},
      {exif(false, 0x0112, 3, 1, 8), 8},
      {exif(true, 0x0112, 3, 1, 1), 1},
      {exif(true, 0x0112, 3, 1, 9), 1},               // out of range
      {exif(true, 0x0112, 3, 1, 0), 1},               // out of range
      {exif(true, 0x0112, 4, 1, 6), 1},               // a LONG, not a SHORT
      {exif(true, 0x0110, 3, 1, 6), 1},               // another tag
      {Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I'}, 1}, // cut short
  };
  for (const auto &c : cases)
    EXPECT_EQ(exifOrientation(c.body.data(), c.body.size()), c.orientation);
  // The directory's offset or entry count pointing past the segment.
  Bytes far = exif(true, 0x0112, 3, 1, 6);
  // Apart from this offset the body holds a valid orientation of 6, so an answer of 1 shows that
  // the offset, far past the 32 bytes, was not followed. put32() suits it because the body was
  // made little-endian.
  put32(far, 10, 4000);
  EXPECT_EQ(exifOrientation(far.data(), far.size()), 1);
  // The entry carries another tag on purpose: with 0x0112 the search could end at the first entry
  // and never reach the claimed 60000, which would need 720000 bytes.
  Bytes many = exif(true, 0x0110, 3, 1, 6);
  put16(many, 14, 60000);
  EXPECT_EQ(exifOrientation(many.data(), many.size()), 1);
  Bytes cut = exif(true, 0x0112, 3, 1, 6);
  // Dropping 8 of 32 bytes ends the segment at 24, just before the value, so tag, type and count
  // are still there but the orientation itself is not.
  EXPECT_EQ(exifOrientation(cut.data(), cut.size() - 8), 1);
}

// --- JPEG ------------------------------------------------------------------

TEST(JpegSource, OrientationFromTheFirstExifSegment) {
  const Bytes xmp = {'h', 't', 't', 'p', ':', '/', '/', 0};
  const std::string path =
      writeFile("o6.jpg", pictures::jpeg(40, 24, 3, false,
                                         {xmp, exif(false, 0x0112, 3, 1, 6),
                                          exif(true, 0x0112, 3, 1, 3)}));
  // The braces matter: with parentheses this line would declare a function named s that takes a
  // KernelInput.
  JpegSource s{KernelInput(path)};
  // The XMP segment is also APP1 but has no "Exif" mark, so it must be passed over. Of the two
  // EXIF segments the first gives 6, and the later 3 must not replace it.
  EXPECT_EQ(s.orientation(), 6);
  EXPECT_EQ(s.size().width, 40); // as stored
  JpegSource plain{
      KernelInput(writeFile("o1.jpg", pictures::jpeg(40, 24, 3, false, {})))};
  EXPECT_EQ(plain.orientation(), 1);
}

// The scales are n/8 with each side rounded up, and both sides must reach the size asked. For 100
// x 60, 1/8 gives 12.5 and 7.5, so 13 x 8. Asking for 13 x 9 fails on height alone and moves on to
// 2/8, 25 x 15.
TEST(JpegSource, ReducesToTheSmallestScaleAtLeastTheSizeAsked) {
  const std::string path =
      writeFile("100x60.jpg", pictures::jpeg(100, 60, 3, false, {}));
  const struct {
    ImageSize atLeast;
    bool reduced;
    ImageSize size;
  } cases[] = {
      {{1, 1}, true, {13, 8}}, // 1/8, sizes rounded up
      {{13, 8}, true, {13, 8}},      {{14, 8}, true, {25, 15}}, // 2/8
      {{13, 9}, true, {25, 15}},     {{26, 1}, true, {38, 23}}, // 3/8
      {{88, 53}, true, {88, 53}},                               // 7/8
      {{89, 1}, false, {100, 60}}, // only the whole image is as wide
      {{100, 60}, false, {100, 60}}, {{101, 1}, false, {100, 60}},
  };
  for (const auto &c : cases) {
    // Each case opens the file anew, because reading the rows below fixes the scale of a source
    // for good.
    JpegSource s{KernelInput(path)};
    EXPECT_EQ(s.reduceTo(c.atLeast), c.reduced)
        << c.atLeast.width << "x" << c.atLeast.height;
    EXPECT_EQ(s.size().width, c.size.width);
    EXPECT_EQ(s.size().height, c.size.height);
    // Reading everything shows that the decoder delivers the reduced size and that size() does not
    // merely report it. The factor 3 is for RGB.
    EXPECT_EQ(allSamples(s).size(),
              size_t(c.size.width) * size_t(c.size.height) * 3);
  }
  // Once rows are read, the scale stays.
  JpegSource s{KernelInput(path)};
  // Room for a row at full width, since no reduction was asked for before the read.
  uint8_t row[100 * 3];
  s.readRow8(row);
  // The same request succeeds on a fresh source in the table above, so the refusal here comes only
  // from the row already read.
  EXPECT_FALSE(s.reduceTo({13, 8}));
  EXPECT_EQ(s.size().width, 100);
}

TEST(JpegSource, RefusesDamageAndClaimsBeyondItsLimits) {
  const Bytes whole = pictures::jpeg(64, 48, 1, true, {});
  const Bytes cut(whole.begin(), whole.begin() + whole.size() / 2);
  const std::string cutPath = writeFile("cut.jpg", cut);
  Failure f = failureOf([&] {
    return std::unique_ptr<PixelSource>(new JpegSource(KernelInput(cutPath)));
  });
  EXPECT_EQ(f.code, ERR_BAD_DATA) << f.words;
  // A progressive image claiming 60000 x 60000 pixels: its coefficients
  // would take 7 GB; refused by the memory limit before they are taken.
  Bytes huge = whole;
  // After the two marker bytes come a two-byte length and one byte of precision, so height is at i
  // + 5 and width at i + 7, both high byte first: 60000 is 0xEA, 0x60. Only the first match is
  // patched.
  for (size_t i = 0; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC2) { // SOF2
      huge[i + 5] = 60000 >> 8;
      huge[i + 6] = 60000 & 255;
      huge[i + 7] = 60000 >> 8;
      huge[i + 8] = 60000 & 255;
      break;
    }
  const std::string hugePath = writeFile("huge.jpg", huge);
  f = failureOf([&] {
    return std::unique_ptr<PixelSource>(new JpegSource(KernelInput(hugePath)));
  });
  // The two codes tell the causes apart: ERR_BAD_DATA for a file that ends too early,
  // ERR_INVALID_FORMAT for a claim beyond the limits. The words must name the claimed size.
  EXPECT_EQ(f.code, ERR_INVALID_FORMAT) << f.words;
  EXPECT_NE(f.words.find("60000 x 60000"), std::string::npos) << f.words;
}

// --- GIF, WebP, TIFF: claims checked before anything is held --------------

TEST(PictureReaders, HeaderClaimsBeyondTheLimitsAreRefusedFirst) {
  // An interlaced GIF image of 65535 x 65535 (4 GiB of indices), its data
  // never written.
  Bytes gif = {
      'G', 'I', 'F', '8', '9', 'a',  1,    0,    1,    0,    0x80,
      0,   0,   0,   0,   0,   255,  255,  255, // the global table, 2 colours
      ',', 0,   0,   0,   0,   0xFF, 0xFF, 0xFF, 0xFF, 0x40, 2};
  // The screen is only 1 x 1, so the limit has to be applied to the image descriptor's own size.
  // The file ends right after the code size byte, and the expected code is still that of a limit,
  // not of damage.
  const std::string gifPath = writeFile("huge.gif", gif);
  Failure f = failureOf([&] {
    return std::unique_ptr<PixelSource>(new GifSource(KernelInput(gifPath)));
  });
  EXPECT_EQ(f.code, ERR_INVALID_FORMAT) << f.words;
  EXPECT_NE(f.words.find("holds such an image whole"), std::string::npos)
      << f.words;

  // A lossless WebP of 16384 x 16384 with alpha: 1 GiB of decoded pixels.
  Bytes webp = pictures::webpLossless(2, 2);
  // VP8L: the signature 0x2F, then 14 bits of width - 1 and of height - 1.
  const uint32_t bits = 16383u | 16383u << 14 | 1u << 28;
  for (size_t i = 0; i + 5 < webp.size(); ++i)
    if (memcmp(&webp[i], "VP8L", 4) == 0) {
      // The tag and the chunk length take 8 bytes and the signature one, so the packed sizes start
      // at i + 9. Both sizes are stored less one, 16383 filling all 14 bits, and bit 28 announces
      // alpha: the value is 0x1FFFFFFF.
      put32(webp, i + 9, bits);
      break;
    }
  const std::string webpPath = writeFile("huge.webp", webp);
  f = failureOf([&] {
    return std::unique_ptr<PixelSource>(new WebpSource(KernelInput(webpPath)));
  });
  EXPECT_EQ(f.code, ERR_INVALID_FORMAT) << f.words;
  EXPECT_NE(f.words.find("16384 x 16384"), std::string::npos) << f.words;

  // A TIFF wider than any row the tool reads.
  const std::string tiffPath = writeFile(
      "wide.tif", pictures::tiff((1 << 24) + 1, 1, 8, 1, {}, false, 1, false));
  // The width is 16777217, above the 4096 up to which pictures::tiff() writes real rows, so this
  // file has a full header but just one strip of 16 bytes.
  f = failureOf([&] {
    return std::unique_ptr<PixelSource>(new TiffSource(KernelInput(tiffPath)));
  });
  EXPECT_EQ(f.code, ERR_INVALID_FORMAT) << f.words;
  EXPECT_NE(f.words.find("pixels wide"), std::string::npos) << f.words;
}

// Each picture is read twice, whole and without its last third. The whole one must succeed first,
// which proves that the later failure comes from the cut and not from the way the file was made.
TEST(PictureReaders, FilesCutShortAreDamaged) {
  const struct {
    const char *name;
    Bytes whole;
    // Returns a new object that the caller must own; both uses below wrap it in a unique_ptr at
    // once.
    std::function<PixelSource *(const std::string &)> open;
  } cases[] = {
      {"cut.gif", pictures::gif(30, 20, false, -1),
       [](const std::string &p) { return new GifSource(KernelInput(p)); }},
      {"cut_interlaced.gif", pictures::gif(30, 20, true, -1),
       [](const std::string &p) { return new GifSource(KernelInput(p)); }},
      {"cut.webp", pictures::webpLossless(30, 20),
       [](const std::string &p) { return new WebpSource(KernelInput(p)); }},
      {"cut.bmp", pictures::bmp24(30, 20, false),
       [](const std::string &p) { return new BmpSource(KernelInput(p)); }},
      {"cut_top_down.bmp", pictures::bmp24(30, 20, true),
       [](const std::string &p) { return new BmpSource(KernelInput(p)); }},
  };
  for (const auto &c : cases) {
    // What is lost depends on the row order: a bottom-up BMP loses its top rows, a top-down one
    // its bottom rows, and an interlaced GIF rows of its later passes.
    const Bytes cut(c.whole.begin(), c.whole.end() - c.whole.size() / 3);
    const std::string wholePath =
        writeFile(std::string("ok_") + c.name, c.whole);
    const std::string cutPath = writeFile(c.name, cut);
    EXPECT_EQ(failureOf([&] {
                return std::unique_ptr<PixelSource>(c.open(wholePath));
              }).code,
              RESULT_OK)
        << c.name;
    const Failure f = failureOf(
        [&] { return std::unique_ptr<PixelSource>(c.open(cutPath)); });
    EXPECT_EQ(f.code, ERR_BAD_DATA) << c.name << ": " << f.words;
  }
}

// --- GIF -------------------------------------------------------------------

TEST(GifSource, TheTransparentIndexIsAlpha) {
  // The file is interlaced as well, so comparing pixels in screen order also checks that the
  // passes are put back in place.
  const std::string path =
      writeFile("transparent.gif", pictures::gif(5, 3, true, 2));
  GifSource s{KernelInput(path)};
  // This must stop the test when it fails, because the indexing below counts on four samples per
  // pixel.
  ASSERT_TRUE(s.layout().alpha);
  const std::vector<uint16_t> px = allSamples(s);
  // Pixel (x, y) has index (x + y) % 4; colour i is (60 i, 255 - 60 i, i).
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const int i = (x + y) % 4;
      const uint16_t *p = &px[4 * size_t(y * 5 + x)];
      EXPECT_EQ(p[0], 60 * i);
      EXPECT_EQ(p[1], 255 - 60 * i);
      // Only index 2 is transparent, and its colour survives: pixel (1, 1) must give 120 and 135
      // with alpha 0.
      EXPECT_EQ(p[3], i == 2 ? 0 : 255) << x << "," << y;
    }
}

// --- TIFF ------------------------------------------------------------------

TEST(TiffSource, DepthsSensesPalettesTilesAndOrientation) {
  // Samples v(x, y) = (x * 7 + y * 3) % 2^bits.
  const struct {
    const char *name;
    int bits, samples;
    bool whiteIsZero;
    bool palette;
    bool tiled;
    uint16_t orientation;
    // The largest sample the reader reports, which follows the file's depth except for palettes:
    // their colours come out at 8 bits, so a 4-bit palette file has 255.
    uint32_t maxval;
  } cases[] = {
      {"grey1_white_zero.tif", 1, 1, true, false, false, 1, 1},
      {"grey4.tif", 4, 1, false, false, false, 1, 15},
      {"grey16.tif", 16, 1, false, false, false, 6, 65535},
      {"rgb16.tif", 16, 3, false, false, false, 1, 65535},
      {"palette4.tif", 4, 1, false, true, false, 1, 255},
      {"tiled_rgb8.tif", 8, 3, false, false, true, 8, 255},
  };
  for (const auto &c : cases) {
    // Neither side is a multiple of 16 and the width is not one of 8, so 1-bit and 4-bit rows end
    // inside a byte, and the right and bottom tiles are only partly filled.
    const int w = 37, h = 21;
    std::vector<uint16_t> colourMap;
    // A TIFF colour map holds all reds, then all greens, then all blues. At 4 bits that makes 48
    // entries, from 0 to 47000.
    if (c.palette)
      for (int i = 0; i < 3 << c.bits; ++i)
        colourMap.push_back(uint16_t(i * 1000));
    const std::string path = writeFile(
        c.name, pictures::tiff(w, h, c.bits, c.samples, colourMap,
                               c.whiteIsZero, c.orientation, c.tiled));
    TiffSource s{KernelInput(path)};
    EXPECT_EQ(s.orientation(), c.orientation) << c.name;
    EXPECT_EQ(s.layout().maxval, c.maxval) << c.name;
    // Rows are expected as stored even where the orientation is 6 or 8: the reader reports the
    // orientation and does not turn the picture.
    const std::vector<uint16_t> px = allSamples(s);
    const uint32_t top = (1u << c.bits) - 1;
    // A palette file stores one index per pixel but is read as three colour samples.
    const uint32_t out = c.palette ? 3 : c.samples;
    ASSERT_EQ(px.size(), size_t(w) * h * out) << c.name;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (uint32_t k = 0; k < out; ++k) {
          // Recomputes what pictures::tiff() stored, cut to the depth by the same mask. For
          // palettes this is the index, so k plays no part in it.
          const uint32_t v =
              pictures::tiffSample(x, y, c.palette ? 0 : k) & top;
          uint32_t want = c.whiteIsZero ? top - v : v;
          // Picks the entry in the plane of channel k and scales it from 16 to 8 bits, rounding
          // down. Index 3 in green is entry 1 * 16 + 3 = 19, so 19000 * 255 / 65535 gives 73.
          if (c.palette)
            want = uint32_t(colourMap[k * (top + 1) + v]) * 255 / 65535;
          ASSERT_EQ(px[(size_t(y) * w + x) * out + k], want)
              << c.name << " at " << x << "," << y << " sample " << k;
        }
  }
}

// --- BMP -------------------------------------------------------------------

TEST(BmpSource, EveryDepthCompressionAndRowOrder) {
  // The expected samples are written top row first whatever the file's order, so one comparison
  // covers bottom-up, top-down and run-length files. 16-bit colours scale rounding down: a green
  // of 1 out of 31 must read as 8.
  for (const pictures::BmpCase &c : pictures::bmpCases()) {
    const std::string path = writeFile(c.name, c.file);
    BmpSource s{KernelInput(path)};
    EXPECT_EQ(s.size().width, c.width) << c.name;
    EXPECT_EQ(s.size().height, c.height) << c.name;
    EXPECT_EQ(s.layout().alpha, c.alpha) << c.name;
    EXPECT_EQ(allSamples(s), c.samples) << c.name;
  }
}

// Only the first file has pixel data: index 1 is valid and 5 lies beyond its two colours, which is
// damage. The others are headers alone, so each must be refused for what its header says, before
// missing pixels could be reported instead.
TEST(BmpSource, RefusesWhatItCannotShow) {
  const struct {
    const char *name;
    Bytes file;
    int32_t code;
    const char *words;
  } cases[] = {
      {"index.bmp", pictures::bmpIndexBeyondPalette(), ERR_BAD_DATA,
       "beyond the 2 colours"},
      {"jpeg.bmp", pictures::bmpHeader(8, 8, 24, 4, 0), ERR_INVALID_FORMAT,
       "holding a JPEG"},
      {"huge.bmp", pictures::bmpHeader(60000, 60000, 24, 0, 0),
       ERR_INVALID_FORMAT, "holds such an image whole"},
      {"rle_top_down.bmp", pictures::bmpHeader(8, -8, 8, 1, 2),
       ERR_INVALID_FORMAT, "not one this tool reads"},
      {"depth.bmp", pictures::bmpHeader(8, 8, 7, 0, 0), ERR_INVALID_FORMAT,
       "not one this tool reads"},
      {"empty.bmp", pictures::bmpHeader(0, 8, 24, 0, 0), ERR_INVALID_FORMAT,
       "without pixels"},
  };
  for (const auto &c : cases) {
    const std::string path = writeFile(c.name, c.file);
    const Failure f = failureOf([&] {
      return std::unique_ptr<PixelSource>(new BmpSource(KernelInput(path)));
    });
    // Several cases share a code, so the words are checked too, to show that the refusal has the
    // intended reason.
    EXPECT_EQ(f.code, c.code) << c.name << ": " << f.words;
    EXPECT_NE(f.words.find(c.words), std::string::npos)
        << c.name << ": " << f.words;
  }
}

} // namespace
