/*
 * Turns a BMP file into rows of 8-bit RGB, or RGBA when a mask gives alpha, from the top row down.
 * The constructor runs readHeader(), which checks the header, fills in the palette or the channel
 * masks and moves the input on to the pixels; the later steps rely on that position and on the
 * fields it set. readRow8() then takes one of three paths: run-length data is decoded whole into
 * indices, top-down rows are read one at a time, and bottom-up rows are all held and taken from
 * the end.
 */
#include "host/convert/bmp_source.h"

#include <string.h>

#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "host/convert/errors.h"

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kJpeg = 4,
                   kPng = 5, kAlphaBitfields = 6;

// Assembles from the last byte down, so the result is the same on hosts of either byte order;
// `bytes` is at most 4, the width of the result.
uint32_t le(const uint8_t *p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = v << 8 | p[i];
  return v;
}

// One colour of a mask: where its bits are and how many.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t top = 0; // the largest value, mask >> shift
  void set(uint32_t m) {
    mask = m;
    shift = 0;
    // A zero mask has no lowest set bit for the loop below to find; a top of 0 marks the channel
    // as absent. Otherwise 0x03E0 gives shift 5 and top 31.
    if (m == 0) {
      top = 0;
      return;
    }
    while (((m >> shift) & 1) == 0)
      ++shift;
    top = m >> shift;
  }
  // 0 to 255, rounded down as bmptopnm does.
  uint8_t of(uint32_t pixel) const {
    if (top == 0)
      return 0;
    // The product takes 64 bits because a mask may cover all 32. With top 31, a value of 16 gives
    // 4080 / 31 = 131.
    return static_cast<uint8_t>(uint64_t((pixel & mask) >> shift) * 255 / top);
  }
};

} // namespace

struct BmpSource::State {
  explicit State(KernelInput &&input) : in(std::move(input)) {}

  KernelInput in;
  int32_t width = 0, height = 0;
  bool topDown = false;
  uint32_t bits = 0, compression = kRgb;
  uint8_t palette[256 * 3] = {};
  uint32_t paletteSize = 0;
  Channel channels[4]; // red, green, blue, alpha
  bool alpha = false;
  size_t stride = 0;            // bytes of a stored row
  std::vector<uint8_t> stored;  // one row, or every row held
  std::vector<uint8_t> indices; // run-length: every pixel's index
  bool held = false;
  int32_t nextRow = 0;

  [[noreturn]] void fail(int32_t code, const std::string &what) const {
    throw ToolError(in.path(), code, what);
  }
  void readExactly(uint8_t *into, size_t count) {
    if (in.read(into, count) != count)
      fail(ERR_BAD_DATA, "the BMP file ends early");
  }
  void readHeader();
  void holdRows();
  void decodeRunLength();
  void rowPixels(const uint8_t *row, int32_t y, uint8_t *samples) const;
  uint8_t checkedIndex(uint32_t index, int32_t y) const {
    if (index >= paletteSize)
      fail(ERR_BAD_DATA, "BMP row " + std::to_string(y) + " has colour index " +
                             std::to_string(index) + ", beyond the " +
                             std::to_string(paletteSize) + " colours");
    return static_cast<uint8_t>(index);
  }
};

void BmpSource::State::readHeader() {
  uint8_t file[14 + 4];
  if (in.read(file, sizeof file) != sizeof file || file[0] != 'B' ||
      file[1] != 'M')
    fail(ERR_INVALID_FORMAT, "not a BMP image");
  const uint32_t pixelsAt = le(file + 10, 4);
  const uint32_t infoSize = le(file + 14, 4);
  if (infoSize != 12 && (infoSize < 40 || infoSize > 124))
    fail(ERR_INVALID_FORMAT, "a BMP header of " + std::to_string(infoSize) +
                                 " bytes: this tool reads those of 12 and "
                                 "40 to 124");
  // Zeroed, so a field that a shorter header lacks reads as 0. The size field's 4 bytes are
  // already read; starting at offset 4 keeps the others at their places in the header.
  uint8_t info[124] = {};
  readExactly(info + 4, infoSize - 4);
  size_t consumed = 14 + infoSize;
  // Held in 64 bits so that negating the lowest 32-bit height cannot overflow.
  int64_t h;
  if (infoSize == 12) {
    width = static_cast<int32_t>(le(info + 4, 2));
    h = le(info + 6, 2);
    bits = le(info + 10, 2);
  } else {
    width = static_cast<int32_t>(le(info + 4, 4));
    h = static_cast<int32_t>(le(info + 8, 4));
    bits = le(info + 14, 2);
    compression = le(info + 16, 4);
  }
  topDown = h < 0;
  height = static_cast<int32_t>(topDown ? -h : h);
  reader_support::checkSize(in.path(), "BMP", width, topDown ? -h : h);
  if (compression == kJpeg || compression == kPng)
    fail(ERR_INVALID_FORMAT, std::string("a BMP holding a ") +
                                 (compression == kJpeg ? "JPEG" : "PNG") +
                                 " image: this tool reads BMP's own pixels");
  const bool masks =
      compression == kBitfields || compression == kAlphaBitfields;
  const bool valid =
      (compression == kRgb && (bits == 1 || bits == 4 || bits == 8 ||
                               bits == 16 || bits == 24 || bits == 32)) ||
      (compression == kRle8 && bits == 8) ||
      (compression == kRle4 && bits == 4) ||
      (masks && (bits == 16 || bits == 32));
  if (!valid || (topDown && (compression == kRle8 || compression == kRle4)))
    fail(ERR_INVALID_FORMAT,
         "a BMP of " + std::to_string(bits) + " bits a pixel, compression " +
             std::to_string(compression) + ": not one this tool reads");
  // The masks: after a 40-byte header, or within a longer one.
  if (masks) {
    const int count = compression == kAlphaBitfields ? 4 : 3;
    // Masks after a 40-byte header are read to offset 40, where longer headers hold them too, so
    // one loop serves both. They count as consumed, or the skip to the pixels would go too far.
    if (infoSize == 40) {
      readExactly(info + 40, 4 * count);
      consumed += 4 * count;
    }
    for (int c = 0; c < 4; ++c)
      channels[c].set(c < count || infoSize >= 56 ? le(info + 40 + 4 * c, 4)
                                                  : 0);
  } else if (bits == 16) {
    channels[0].set(0x7C00);
    channels[1].set(0x03E0);
    channels[2].set(0x001F);
  } else if (bits == 32) {
    channels[0].set(0xFF0000);
    channels[1].set(0xFF00);
    channels[2].set(0xFF);
  }
  alpha = channels[3].mask != 0;
  if (bits <= 8) {
    const uint32_t entry = infoSize == 12 ? 3 : 4;
    // The 12-byte header has no count field, and 0 stands for the full 2^bits. With pixels at 118
    // and 54 bytes consumed, the 64 bytes between hold at most 16 entries of 4 bytes, whatever the
    // header claims.
    uint32_t count = infoSize == 12 ? 0 : le(info + 32, 4);
    if (count == 0 || count > (1u << bits))
      count = 1u << bits;
    // A palette that runs into the pixels is cut where they start.
    if (pixelsAt > consumed && (pixelsAt - consumed) / entry < count)
      count = static_cast<uint32_t>((pixelsAt - consumed) / entry);
    uint8_t colour[4];
    for (uint32_t i = 0; i < count; ++i) {
      readExactly(colour, entry);
      palette[3 * i] = colour[2];
      palette[3 * i + 1] = colour[1];
      palette[3 * i + 2] = colour[0];
    }
    paletteSize = count;
    consumed += size_t(count) * entry;
  }
  // Whatever lies between the header and the pixels.
  if (pixelsAt > consumed) {
    uint8_t skip[256];
    for (size_t left = pixelsAt - consumed; left > 0;) {
      const size_t step = left < sizeof skip ? left : sizeof skip;
      readExactly(skip, step);
      left -= step;
    }
  }
  // Stored rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
  // words, 32 bytes.
  stride = (uint64_t(width) * bits + 31) / 32 * 4;
  const bool runLength = compression == kRle8 || compression == kRle4;
  const uint64_t whole = runLength ? uint64_t(width) * uint64_t(height)
                                   : uint64_t(stride) * uint64_t(height);
  if (runLength || !topDown)
    reader_support::checkHeld(in.path(), runLength ? "compressed BMP" : "BMP",
                              width, height, whole,
                              runLength ? "palette indices" : "stored rows");
}

// Bottom-up rows: all of them, as stored, grown as they arrive.
void BmpSource::State::holdRows() {
  const size_t total = stride * static_cast<size_t>(height);
  size_t got = 0;
  while (got < total) {
    // Growing by at most 1 MiB a step means a short file with a large claimed height fails when
    // its data runs out, not after memory for the whole claim is taken.
    const size_t step =
        total - got < (size_t(1) << 20) ? total - got : size_t(1) << 20;
    stored.resize(got + step);
    readExactly(&stored[got], step);
    got += step;
  }
}

void BmpSource::State::decodeRunLength() {
  indices.assign(size_t(width) * size_t(height), 0);
  const bool four = compression == kRle4;
  int64_t x = 0, y = 0; // y counts from the bottom row up
  // Pixels beyond the right edge or above the top are dropped, yet x still advances, so a run that
  // is too long does not wrap into the next row.
  auto put = [&](uint32_t index) {
    if (x < width && y < height)
      indices[size_t(height - 1 - y) * size_t(width) + size_t(x)] =
          checkedIndex(index, static_cast<int32_t>(height - 1 - y));
    ++x;
  };
  for (;;) {
    uint8_t pair[2];
    readExactly(pair, 2);
    // A run of pair[0] pixels. With 4 bits the two halves of pair[1] alternate, high first: bytes
    // 05 12 give 1 2 1 2 1.
    if (pair[0] > 0) {
      for (int i = 0; i < pair[0]; ++i)
        put(four ? (i % 2 == 0 ? pair[1] >> 4 : pair[1] & 15) : pair[1]);
      continue;
    }
    if (pair[1] == 0) { // end of line
      x = 0;
      ++y;
    } else if (pair[1] == 1) { // end of bitmap
      return;
    } else if (pair[1] == 2) { // move right and up
      uint8_t delta[2];
      readExactly(delta, 2);
      x += delta[0];
      y += delta[1];
    } else { // literal pixels, padded to a 16-bit word
      const int count = pair[1];
      // Five 4-bit pixels take 3 bytes and a pad byte. The longest case, 255 bytes and its pad,
      // just fills `literal`.
      const int bytes = four ? (count + 1) / 2 : count;
      uint8_t literal[256];
      readExactly(literal, static_cast<size_t>(bytes + bytes % 2));
      for (int i = 0; i < count; ++i)
        put(four ? (i % 2 == 0 ? literal[i / 2] >> 4 : literal[i / 2] & 15)
                 : literal[i]);
    }
    // Once the top row is passed no pixel can land any more, so a missing end-of-bitmap code is no
    // error.
    if (y >= height)
      return;
  }
}

void BmpSource::State::rowPixels(const uint8_t *row, int32_t y,
                                 uint8_t *samples) const {
  const size_t spp = alpha ? 4 : 3;
  for (int32_t x = 0; x < width; ++x) {
    uint8_t *p = samples + spp * size_t(x);
    if (bits <= 8) {
      // The leftmost pixel is in the highest bits: with 4 bits and x = 3, bit is 12, so row[1] is
      // shifted by 8 - 4 - 4 = 0 and its low half is the index.
      const uint32_t bit = uint32_t(x) * bits;
      const uint32_t index =
          (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      memcpy(p, &palette[3 * checkedIndex(index, y)], 3);
    } else if (bits == 24) {
      const uint8_t *q = row + 3 * size_t(x);
      p[0] = q[2];
      p[1] = q[1];
      p[2] = q[0];
    } else {
      const uint32_t pixel = le(row + size_t(x) * (bits / 8), bits / 8);
      for (size_t c = 0; c < spp; ++c)
        p[c] = channels[c].of(pixel);
    }
  }
}

BmpSource::BmpSource(KernelInput &&in) : state_(new State(std::move(in))) {
  state_->readHeader();
  size_.width = state_->width;
  size_.height = state_->height;
}

BmpSource::~BmpSource() = default;

PixelLayout BmpSource::layout() const {
  PixelLayout l;
  l.maxval = 255;
  l.colours = 3;
  l.alpha = state_->alpha;
  l.samplesPerPixel = l.alpha ? 4 : 3;
  return l;
}

void BmpSource::readRow8(uint8_t *samples) {
  State &s = *state_;
  // Counts from the top whatever order the file has; the caller must ask for no more rows than the
  // height.
  const int32_t y = s.nextRow++;
  if (s.compression == kRle8 || s.compression == kRle4) {
    if (s.indices.empty())
      s.decodeRunLength();
    const uint8_t *index = &s.indices[size_t(y) * size_t(s.width)];
    for (int32_t x = 0; x < s.width; ++x)
      memcpy(samples + 3 * size_t(x), &s.palette[3 * index[x]], 3);
    return;
  }
  if (s.topDown) {
    s.stored.resize(s.stride);
    s.readExactly(s.stored.data(), s.stride);
    s.rowPixels(s.stored.data(), y, samples);
    return;
  }
  if (s.stored.empty())
    s.holdRows();
  // The first stored row is the bottom one, so in an image of 10 rows y = 0 takes stored row 9.
  s.rowPixels(&s.stored[s.stride * size_t(s.height - 1 - y)], y, samples);
}
