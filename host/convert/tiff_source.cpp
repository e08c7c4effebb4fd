/*
 * Decodes the first image of a TIFF held in memory, one row per call. The constructor reads the
 * file whole, opens libtiff over callbacks on that buffer, and settles from the tags which of
 * three paths readRow() takes: scanlines, rows of tiles, or the whole picture as RGBA. The first
 * two go through unpack(), while the third fills `row` itself; the public read calls then copy
 * `row` out. Rows come strictly from the top down, and the buffer must stay in place until the
 * handle is closed.
 */
#include "host/convert/tiff_source.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <tiffio.h>

#include "filter/result_codes.h"
#include "host/convert/errors.h"

namespace {

// The largest single allocation libtiff may make (a strip, a tile, a
// directory's array): its own default, 256 MiB, named here, so that a
// header's claim fails before the memory is taken.
constexpr tmsize_t kMaxAllocation = tmsize_t(256) * 1024 * 1024;

// The file as the callbacks see it: borrowed bytes and a read position, which may lie past the end
// after a seek.
struct MemoryFile {
  const uint8_t *data = nullptr;
  uint64_t size = 0;
  uint64_t at = 0;
};

tmsize_t readFile(thandle_t h, void *into, tmsize_t count) {
  MemoryFile &f = *static_cast<MemoryFile *>(h);
  // Reading at or past the end gives 0 bytes; the test also keeps `size - at` below from wrapping.
  if (count <= 0 || f.at >= f.size)
    return 0;
  uint64_t n = static_cast<uint64_t>(count);
  if (n > f.size - f.at)
    n = f.size - f.at;
  memcpy(into, f.data + f.at, static_cast<size_t>(n));
  f.at += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t writeFile(thandle_t, void *, tmsize_t) {
  return 0;
}

toff_t seekFile(thandle_t h, toff_t offset, int whence) {
  MemoryFile &f = *static_cast<MemoryFile *>(h);
  uint64_t base = 0;
  if (whence == SEEK_CUR)
    base = f.at;
  else if (whence == SEEK_END)
    base = f.size;
  // Tested before adding, so that the position cannot wrap round to a small value.
  if (offset > UINT64_MAX - base)
    return static_cast<toff_t>(-1);
  f.at = base + offset;
  return f.at;
}

int closeFile(thandle_t) {
  return 0;
}
toff_t fileSize(thandle_t h) {
  return static_cast<MemoryFile *>(h)->size;
}
int mapFile(thandle_t h, void **base, toff_t *size) {
  MemoryFile &f = *static_cast<MemoryFile *>(h);
  *base = const_cast<uint8_t *>(f.data);
  *size = f.size;
  return 1;
}
void unmapFile(thandle_t, void *, toff_t) {}

} // namespace

// Everything one open TIFF needs. The destructor's body runs before the members are destroyed, so
// TIFFClose() still finds `memory` and `file` alive.
struct TiffSource::State {
  ~State() {
    if (tiff != nullptr)
      TIFFClose(tiff);
  }

  std::string path;
  std::vector<uint8_t> file;
  MemoryFile memory;
  std::string message; // libtiff's first error
  TIFF *tiff = nullptr;
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, photometric = 0;
  uint16_t colours = 1;
  bool alpha = false, associated = false;
  bool whiteIsZero = false;
  bool rgba = false; // read whole through TIFFReadRGBAImage
  bool tiled = false;
  uint32_t tileWidth = 0, tileLength = 0;
  uint32_t maxval = 255;
  // Points into the colour map libtiff holds, so it is good only while `tiff` is open.
  const uint16_t *palette[3] = {};
  std::vector<uint8_t> raw;     // a strip's row, or a row of tiles
  std::vector<uint8_t> tileRow; // a tiled image's row, put together
  HeldImage<uint32_t> image;    // RGBA: every pixel
  std::vector<uint16_t> row;    // the row made samples
  uint32_t nextRow = 0;
  uint16_t stored = ORIENTATION_TOPLEFT; // the orientation tag

  [[noreturn]] void fail(int32_t code, const std::string &what) {
    throw ToolError(path, code,
                    message.empty() ? what : what + " (TIFF: " + message + ")");
  }
  void open();
  void readFields(ImageSize &size, int &orientation);
  void readRow();
  void unpack(const uint8_t *from);
};

namespace {

// Keeps the first message only, cut to 255 characters, for fail() to append. Returning 1 tells
// libtiff not to call its global handler as well.
int onError(TIFF *, void *user, const char *, const char *format,
            va_list args) {
  TiffSource::State &s = *static_cast<TiffSource::State *>(user);
  if (s.message.empty()) {
    char words[256];
    vsnprintf(words, sizeof words, format, args);
    s.message = words;
  }
  return 1;
}

int onWarning(TIFF *, void *, const char *, const char *, va_list) {
  return 1;
}

} // namespace

void TiffSource::State::open() {
  memory.data = file.data();
  memory.size = file.size();
  TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
  if (options == nullptr)
    throw ToolError(path, ERR_NO_MEMORY);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options, onError, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, this);
  // With `m` in the mode libtiff reads through readFile() and seekFile() rather than a mapping.
  // The handle keeps `&memory`, and the error handler `this`, so the State must not move while it
  // is open.
  tiff = TIFFClientOpenExt(path.c_str(), "rm", &memory, readFile, writeFile,
                           seekFile, closeFile, fileSize, mapFile, unmapFile,
                           options);
  TIFFOpenOptionsFree(options);
  if (tiff == nullptr)
    fail(ERR_INVALID_FORMAT, "not a TIFF image this tool can read");
}

// Turns the tags into the fields that layout(), readRow() and unpack() rely on. The reasons for
// the RGBA path are gathered in `rgba` first, because the final maxval and the size checks depend
// on the path chosen.
void TiffSource::State::readFields(ImageSize &size, int &orientation) {
  uint16_t planar = PLANARCONFIG_CONTIG, o = ORIENTATION_TOPLEFT;
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
    fail(ERR_INVALID_FORMAT, "a TIFF image without a size");
  reader_support::checkSize(path, "TIFF", width, height);
  size.width = static_cast<int32_t>(width);
  size.height = static_cast<int32_t>(height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  if (TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &o) && o >= 1 && o <= 8)
    orientation = stored = o;
  // Without the tag, three or more samples a pixel are taken as RGB, and fewer as grey with black
  // at 0.
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
    photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  uint16_t extraCount = 0;
  const uint16_t *extra = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);

  const bool depthRead =
      bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
  switch (photometric) {
  case PHOTOMETRIC_MINISWHITE:
  case PHOTOMETRIC_MINISBLACK:
    colours = 1;
    whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    break;
  case PHOTOMETRIC_RGB:
    colours = 3;
    break;
  case PHOTOMETRIC_PALETTE: {
    colours = 1; // an index, made RGB by unpack()
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (bits > 8 || !TIFFGetField(tiff, TIFFTAG_COLORMAP, &r, &g, &b))
      rgba = true;
    palette[0] = r;
    palette[1] = g;
    palette[2] = b;
    break;
  }
  default:
    rgba = true;
  }
  // Only the first extra sample can become alpha: it lies directly after the colours, which is
  // where unpack() looks for it.
  if (extraCount > 0 && extra != nullptr && samples > colours &&
      (extra[0] == EXTRASAMPLE_ASSOCALPHA ||
       extra[0] == EXTRASAMPLE_UNASSALPHA)) {
    alpha = true;
    associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  // What unpack() cannot take apart goes to the RGBA path: other depths, signed or floating
  // samples, separate planes, a palette index with further samples, or fewer samples than colours.
  if (!depthRead || sampleFormat != SAMPLEFORMAT_UINT ||
      (planar != PLANARCONFIG_CONTIG && samples > 1) || samples < colours ||
      (photometric == PHOTOMETRIC_PALETTE && samples != 1))
    rgba = true;
  tiled = TIFFIsTiled(tiff) != 0;
  // A 1-bit tile 20 pixels wide would end in the middle of a byte (20 % 8 = 4), so such a picture
  // takes the RGBA path too.
  if (tiled && !rgba) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
    // Tiles are put side by side in whole bytes.
    if (tileWidth == 0 || tileLength == 0 ||
        (uint64_t(tileWidth) * samples * bits) % 8 != 0)
      rgba = true;
  }
  if (rgba) {
    char why[1024];
    if (!TIFFRGBAImageOK(tiff, why))
      throw ToolError(path, ERR_INVALID_FORMAT,
                      std::string("a TIFF image this tool cannot read: ") +
                          why);
    // This path holds four bytes for every pixel at once, so the total is checked before readRow()
    // allocates it.
    reader_support::checkHeld(path, "TIFF", width, height,
                              uint64_t(width) * height * 4, "decoded pixels");
    // Replaces what the tags said: libtiff's RGBA pixels are 8-bit RGB with the colours multiplied
    // by alpha, whatever the file stores.
    colours = 3;
    alpha = true;
    associated = true;
    maxval = 255;
    return;
  }
  // 4 bits give 15. A palette's depth is that of its indices and not of its colours, which
  // unpack() scales to 255.
  maxval = photometric == PHOTOMETRIC_PALETTE ? 255 : (1u << bits) - 1;
  if (!tiled) {
    // A row holds every sample of its pixels, as many as the header claims
    // (up to 65535 a pixel): checked before the row is taken.
    const uint64_t rowBytes = static_cast<uint64_t>(TIFFScanlineSize64(tiff));
    if (rowBytes == 0)
      throw ToolError(path, ERR_BAD_DATA, "TIFF data is damaged");
    reader_support::checkHeld(path, "TIFF", width, height, rowBytes,
                              "a row of samples");
  }
  if (tiled) {
    // Rounds up to whole tiles: width 100 over tiles of 64 gives (100 + 63) / 64 = 2.
    const uint64_t across = (uint64_t(width) + tileWidth - 1) / tileWidth;
    const uint64_t tileBytes = static_cast<uint64_t>(TIFFTileSize64(tiff));
    reader_support::checkHeld(path, "tiled TIFF", width, height,
                              across * tileBytes, "a row of tiles");
  }
}

// The order is fixed: open() needs the file's bytes and readFields() the open handle. If either
// throws, `state_` is already built, so its destructor still closes the handle.
TiffSource::TiffSource(KernelInput &&in) : state_(new State) {
  State &s = *state_;
  s.path = in.path();
  s.file = reader_support::readWhole(in, "TIFF");
  s.open();
  s.readFields(size_, orientation_);
}

TiffSource::~TiffSource() = default;

PixelLayout TiffSource::layout() const {
  const State &s = *state_;
  PixelLayout l;
  l.maxval = s.maxval;
  // unpack() makes three colours of each palette index, so the layout says 3 although the State's
  // `colours` is 1.
  l.colours = s.photometric == PHOTOMETRIC_PALETTE || s.rgba ? 3 : s.colours;
  l.alpha = s.alpha;
  l.samplesPerPixel = l.colours + (l.alpha ? 1 : 0);
  return l;
}

// The samples of one row as libtiff decodes them (`from`: the image's
// samples, packed at its depth) made the layout's samples in `row`.
void TiffSource::State::unpack(const uint8_t *from) {
  const uint32_t out =
      (photometric == PHOTOMETRIC_PALETTE ? 3 : colours) + (alpha ? 1 : 0);
  row.resize(size_t(width) * out);
  const uint32_t top = (1u << bits) - 1;
  // Fetches sample `i` of the row, high bits first. With bits 2 and i 5, bit is 10, so byte 1 is
  // shifted right by 8 - 2 - 2 = 4 and masked with 3.
  auto sample = [&](size_t i) -> uint32_t {
    if (bits == 16)
      return reinterpret_cast<const uint16_t *>(from)[i];
    if (bits == 8)
      return from[i];
    const size_t bit = i * bits;
    return (from[bit / 8] >> (8 - bits - bit % 8)) & top;
  };
  for (size_t x = 0; x < width; ++x) {
    uint16_t *p = &row[x * out];
    const size_t first = x * samples;
    if (photometric == PHOTOMETRIC_PALETTE) {
      // An index of `bits` bits is below 2^bits, the length of each colour map array, so it needs
      // no range check.
      const uint32_t index = sample(first);
      // The colour map's 16-bit colours to 8, rounded down, as tifftopnm
      // takes them.
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<uint16_t>(uint32_t(palette[c][index]) * 255 / 65535);
      continue;
    }
    for (uint32_t c = 0; c < colours; ++c) {
      const uint32_t v = sample(first + c);
      p[c] = static_cast<uint16_t>(whiteIsZero ? top - v : v);
    }
    if (alpha) {
      const uint32_t a = sample(first + colours);
      p[colours] = static_cast<uint16_t>(a);
      // Associated alpha: the colours were multiplied by it.
      if (associated && a > 0 && a < top)
        for (uint32_t c = 0; c < colours; ++c) {
          // Divides with rounding: at top 255, a colour of 64 under alpha 128 gives (16320 + 64) /
          // 128 = 128. A colour larger than its alpha would come out above `top`, hence the cap.
          const uint32_t v = (uint32_t(p[c]) * top + a / 2) / a;
          p[c] = static_cast<uint16_t>(v < top ? v : top);
        }
    }
  }
}

// Leaves the next row in `row`, in the layout's order and scale. It must be called at most
// `height` times, since each call moves on by one row.
void TiffSource::State::readRow() {
  const uint32_t y = nextRow++;
  if (rgba) {
    // The picture is decoded once, for the first row; later calls only pick their row out of it.
    if (image.empty()) {
      if (!image.take(size_t(width) * height))
        fail(ERR_NO_MEMORY, "no memory to hold the image");
      // Asked for in the file's own orientation, the rows stay as stored
      // (orientation() tells it; the stage that orients turns them).
      if (!TIFFReadRGBAImageOriented(tiff, width, height, image.data(), stored,
                                     1))
        fail(ERR_BAD_DATA, "TIFF data is damaged");
    }
    row.resize(size_t(width) * 4);
    const uint32_t *pixels = &image[size_t(width) * y];
    for (size_t x = 0; x < width; ++x) {
      const uint32_t a = TIFFGetA(pixels[x]);
      const uint32_t c[3] = {TIFFGetR(pixels[x]), TIFFGetG(pixels[x]),
                             TIFFGetB(pixels[x])};
      for (int i = 0; i < 3; ++i) {
        // The RGBA interface multiplies colours by alpha: divided out.
        uint32_t v = c[i];
        if (a > 0 && a < 255) {
          v = (v * 255 + a / 2) / a;
          v = v < 255 ? v : 255;
        }
        row[4 * x + i] = static_cast<uint16_t>(v);
      }
      row[4 * x + 3] = static_cast<uint16_t>(a);
    }
    return;
  }
  if (!tiled) {
    raw.resize(static_cast<size_t>(TIFFScanlineSize64(tiff)));
    if (TIFFReadScanline(tiff, raw.data(), y, 0) < 0)
      fail(ERR_BAD_DATA, "TIFF data is damaged");
    unpack(raw.data());
    return;
  }
  const size_t tileBytes = static_cast<size_t>(TIFFTileSize64(tiff));
  const size_t tileRowBytes = static_cast<size_t>(TIFFTileRowSize64(tiff));
  const uint32_t across = (width + tileWidth - 1) / tileWidth;
  // Tiles are decoded when y reaches their first row, and the rows below reuse `raw`. That holds
  // only because rows are taken in order from 0.
  if (y % tileLength == 0) {
    raw.resize(tileBytes * across);
    for (uint32_t t = 0; t < across; ++t)
      if (TIFFReadTile(tiff, &raw[tileBytes * t], t * tileWidth, y, 0, 0) < 0)
        fail(ERR_BAD_DATA, "TIFF data is damaged");
  }
  tileRow.resize(tileRowBytes * across);
  // With tileLength 16, row 35 is row 3 of its tiles, so it starts 3 * tileRowBytes into each of
  // them.
  const size_t within = (y % tileLength) * tileRowBytes;
  for (uint32_t t = 0; t < across; ++t)
    memcpy(&tileRow[tileRowBytes * t], &raw[tileBytes * t + within],
           tileRowBytes);
  // The last tile may reach past the right edge; unpack() stops at `width` pixels, so the surplus
  // is ignored.
  unpack(tileRow.data());
}

void TiffSource::readRow8(uint8_t *samples) {
  State &s = *state_;
  s.readRow();
  // The narrowing loses nothing while maxval is at most 255; 16-bit pictures need readRow16().
  for (size_t i = 0; i < s.row.size(); ++i)
    samples[i] = static_cast<uint8_t>(s.row[i]);
}

void TiffSource::readRow16(uint16_t *samples) {
  State &s = *state_;
  s.readRow();
  memcpy(samples, s.row.data(), s.row.size() * sizeof(uint16_t));
}
