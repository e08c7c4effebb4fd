// The Bitmapper (host/convert/bitmapper.h) and the inversion of its rows
// (invertRow, image.h) on arbitrary settings and samples. Byte 0: the method
// (bits 0-1), invert (2), 16-bit samples (3), alpha (4), colour (5); byte 1:
// samples past the pixel's own (0-3); bytes 2-3: maxval (big-endian, 0 counts
// as 1); bytes 4-5: the threshold (modulo 10001); byte 6: the width less one;
// then the rows' samples, as many whole rows as there are bytes (at most 64
// rows).
//
// Every image is made several ways that must agree bit for bit: again from
// work memory full of other numbers (start must clear it), with the
// inversion turned the other way (every pixel flipped, padding bits 0),
// 8-bit samples as 16-bit ones, and grey as RGB of three equal samples and
// without alpha as with opaque alpha (the grey tables against the general
// luminance). A threshold is held against the rule itself.
#include <string.h>

#include <vector>

#include "fuzz/fuzz_kernel.h"
#include "host/convert/bitmapper.h"
#include "host/convert/image.h"

namespace {

constexpr size_t kHeaderBytes = 7;
constexpr size_t kMaxRows = 64;

struct Image {
  int32_t width = 0;
  size_t rows = 0;
  PixelLayout layout;
  BitmapSettings settings;
  bool invert = false;           // every row inverted
  bool wide = false;             // 16-bit samples
  std::vector<uint16_t> samples; // rows x width x samplesPerPixel
};

// The image's bits, every row's padding checked; `fill` goes into the work
// memory before start.
std::vector<uint8_t> bitsOf(const Image &image, int32_t fill) {
  const size_t work = Bitmapper::workSize(image.width, image.settings.method);
  FUZZ_CHECK(work != SIZE_MAX, image.width);
  std::vector<int32_t> memory(work + 1, fill);
  Bitmapper bitmapper;
  FUZZ_CHECK(bitmapper.start(image.width, image.layout, image.settings,
                             memory.data(), work),
             image.width, int64_t(image.layout.maxval));
  const size_t bytes = rowBytes(image.width);
  const size_t perRow =
      static_cast<size_t>(image.width) * image.layout.samplesPerPixel;
  std::vector<uint8_t> bits(bytes * image.rows);
  std::vector<uint8_t> narrow(perRow);
  for (size_t y = 0; y < image.rows; ++y) {
    const uint16_t *row = image.samples.data() + y * perRow;
    uint8_t *out = bits.data() + y * bytes;
    if (image.wide) {
      bitmapper.row(row, out);
    } else {
      for (size_t i = 0; i < perRow; ++i)
        narrow[i] = static_cast<uint8_t>(row[i]);
      bitmapper.row(narrow.data(), out);
    }
    if (image.invert)
      invertRow(out, image.width);
    const int spare = static_cast<int>(bytes * 8 - size_t(image.width));
    FUZZ_CHECK((out[bytes - 1] & ((1u << spare) - 1)) == 0, out[bytes - 1]);
  }
  FUZZ_CHECK(bitmapper.rowsDone() == int32_t(image.rows));
  // The element past the work memory given is left alone.
  FUZZ_CHECK(memory[work] == fill, memory[work]);
  return bits;
}

uint32_t sample(const Image &image, size_t y, int32_t x, uint32_t k) {
  const size_t perRow =
      static_cast<size_t>(image.width) * image.layout.samplesPerPixel;
  const uint32_t v =
      image.samples[y * perRow + size_t(x) * image.layout.samplesPerPixel + k];
  return v < image.layout.maxval ? v : image.layout.maxval;
}

// Grey as RGB (and opaque alpha when it has none), extra samples dropped.
Image asRgba(const Image &grey) {
  Image rgba = grey;
  rgba.layout.colours = 3;
  rgba.layout.alpha = true;
  rgba.layout.samplesPerPixel = 4;
  rgba.samples.clear();
  for (size_t y = 0; y < grey.rows; ++y)
    for (int32_t x = 0; x < grey.width; ++x) {
      const uint32_t g = sample(grey, y, x, 0);
      const uint32_t a =
          grey.layout.alpha ? sample(grey, y, x, 1) : grey.layout.maxval;
      for (uint32_t v : {g, g, g, a})
        rgba.samples.push_back(static_cast<uint16_t>(v));
    }
  return rgba;
}

bool pixelBit(const std::vector<uint8_t> &bits, size_t bytes, size_t y,
              int32_t x) {
  return (bits[y * bytes + size_t(x) / 8] >> (7 - x % 8)) & 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < kHeaderBytes)
    return 0;
  Image image;
  image.settings.method = static_cast<DitherMethod>(data[0] & 3);
  image.invert = (data[0] & 4) != 0;
  image.wide = (data[0] & 8) != 0;
  image.layout.alpha = (data[0] & 16) != 0;
  image.layout.colours = (data[0] & 32) != 0 ? 3 : 1;
  image.layout.samplesPerPixel =
      image.layout.colours + (image.layout.alpha ? 1 : 0) + (data[1] & 3);
  const uint32_t maxval = uint32_t(data[2]) << 8 | data[3];
  image.layout.maxval = maxval == 0 ? 1 : maxval;
  image.settings.threshold = (uint32_t(data[4]) << 8 | data[5]) % 10001;
  image.width = int32_t(data[6]) + 1;
  const size_t sampleBytes = image.wide ? 2 : 1;
  const size_t perRow =
      static_cast<size_t>(image.width) * image.layout.samplesPerPixel;
  image.rows = (size - kHeaderBytes) / (perRow * sampleBytes);
  if (image.rows > kMaxRows)
    image.rows = kMaxRows;
  const uint8_t *p = data + kHeaderBytes;
  for (size_t i = 0; i < image.rows * perRow; ++i, p += sampleBytes)
    image.samples.push_back(
        static_cast<uint16_t>(image.wide ? (p[0] << 8 | p[1]) : p[0]));

  const std::vector<uint8_t> bits = bitsOf(image, 0);
  FUZZ_CHECK(bitsOf(image, -0x5A5A5A5B) == bits);

  Image flipped = image;
  flipped.invert = !image.invert;
  const std::vector<uint8_t> other = bitsOf(flipped, 0);
  const size_t bytes = rowBytes(image.width);
  for (size_t y = 0; y < image.rows; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      FUZZ_CHECK(pixelBit(bits, bytes, y, x) != pixelBit(other, bytes, y, x),
                 int64_t(y), x);

  if (!image.wide) {
    Image wide = image;
    wide.wide = true;
    FUZZ_CHECK(bitsOf(wide, 0) == bits);
  }
  if (image.layout.colours == 1) {
    Image rgba = asRgba(image);
    rgba.wide = true;
    FUZZ_CHECK(bitsOf(rgba, 0) == bits);
  }

  if (image.settings.method == DitherMethod::None) {
    const uint64_t m = image.layout.maxval;
    const uint64_t white = 1000 * m * m;
    for (size_t y = 0; y < image.rows; ++y)
      for (int32_t x = 0; x < image.width; ++x) {
        const bool rgb = image.layout.colours == 3;
        const uint32_t r = sample(image, y, x, 0);
        const uint32_t g = rgb ? sample(image, y, x, 1) : r;
        const uint32_t b = rgb ? sample(image, y, x, 2) : r;
        const uint32_t a = image.layout.alpha ? sample(image, y, x, rgb ? 3 : 1)
                                              : image.layout.maxval;
        const uint64_t over = luminanceOver(r, g, b, a, image.layout.maxval);
        const bool black =
            over == 0 ||
            over * kThresholdFull < uint64_t(image.settings.threshold) * white;
        FUZZ_CHECK(pixelBit(bits, bytes, y, x) == (black != image.invert),
                   int64_t(y), x);
      }
  }
  return 0;
}
