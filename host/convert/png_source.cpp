#include "host/convert/png_source.h"

#include <png.h>
#include <stdlib.h>
#include <string.h>

#include <exception>
#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "host/convert/bit_pixels.h"
#include "host/convert/bitmap_source.h"
#include "host/convert/errors.h"
#include "host/convert/png_calls.h"

using namespace png_calls;

namespace {

// Ancillary chunks but tRNS: the luminance rule uses none of them.
const png_byte kUnusedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0"
                                 "oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0"
                                 "tEXt\0tIME\0zTXt";
constexpr int kUnusedChunkCount = sizeof(kUnusedChunks) / 5;

// Widest PNG read: its decoded rows (libpng holds two, the tool one) stay
// within 128 MiB each at 8 bytes a pixel.
constexpr png_uint_32 kMaxWidth = png_uint_32(1) << 24;
// Interlaced images arrive in passes over the whole image, so the tool
// holds them whole as its own rows, one bit a pixel: up to 128 MiB of rows
// (32768 x 32768 pixels).
constexpr uint64_t kMaxInterlacedBytes = uint64_t(1) << 27;
// Dithered, an interlaced image is held whole as its decoded rows (a dither
// needs the rows in order, with their samples): up to 512 MiB of them.
constexpr uint64_t kMaxInterlacedSampleBytes = uint64_t(1) << 29;

} // namespace

struct PngSource::State {
  explicit State(KernelInput &&input) : in(std::move(input)) {}
  ~State() {
    png_destroy_read_struct(&png, &info, nullptr);
    free(rows);
  }

  KernelInput in;
  Messages messages;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ImageSize size;
  int channels = 0;
  bool wide = false;    // 16-bit samples, in the host's byte order
  bool palette = false; // one palette index a byte
  int paletteSize = 0;
  uint8_t paletteRgba[256 * 4] = {};
  bool interlaced = false;
  size_t rowBytes = 0; // of a decoded row
  // A decoded row of palette indices or of a pass, as 16-bit words, so
  // that 16-bit samples can be read as such.
  std::vector<uint16_t> pixels;
  // Interlaced, Whole: every decoded row, one after the other, put
  // together from the passes by libpng.
  bool wholeRows = false;
  int passes = 1;
  // From calloc: its pages stay the system's until libpng writes them, so
  // a file that ends early costs what it held, not what its header claims.
  uint16_t *rows = nullptr;
  size_t rowWords = 0; // 16-bit words of one decoded row
  int32_t nextRow = 0;

  [[noreturn]] void fail(int32_t code, const std::string &fallback) {
    if (messages.streamError)
      std::rethrow_exception(messages.streamError);
    throw ToolError(in.path(), codeFor(messages.error, code),
                    messages.error.empty() ? fallback
                                           : "PNG: " + messages.error);
  }
  void readPixels(void *into) {
    png_bytep bytes = static_cast<png_bytep>(into);
    if (!guarded(png, [&] { png_read_row(png, bytes, nullptr); }))
      fail(ERR_BAD_DATA, "PNG data is damaged");
  }
  // After the last row: the rest of the file up to IEND, so that an image
  // cut short after its rows fails as one cut within them does.
  void readEnd() {
    if (!guarded(png, [&] { png_read_end(png, nullptr); }))
      fail(ERR_BAD_DATA, "PNG data is damaged");
  }
  PixelLayout layout() const {
    PixelLayout l;
    l.maxval = wide ? 65535 : 255;
    l.samplesPerPixel = palette ? 4 : static_cast<uint32_t>(channels);
    l.colours = palette || channels >= 3 ? 3 : 1;
    l.alpha = palette || channels == 2 || channels == 4;
    return l;
  }
  // The first `count` palette indices of `indices` as RGBA.
  void expand(const png_byte *indices, png_uint_32 count, uint8_t *rgba) {
    for (png_uint_32 x = 0; x < count; ++x) {
      const png_byte index = indices[x];
      if (index >= paletteSize)
        throw ToolError(in.path(), ERR_BAD_DATA,
                        "PNG row " + std::to_string(nextRow) +
                            " has palette index " + std::to_string(index) +
                            ", beyond the " + std::to_string(paletteSize) +
                            " colours");
      memcpy(&rgba[4 * x], &paletteRgba[4 * index], 4);
    }
  }
  // The next row's samples into `samples` (width x samplesPerPixel), or
  // into `growing`, sized once the row's pixels are read (palette images:
  // the RGBA row is four times the decoded one).
  void readRow(void *samples, std::vector<uint8_t> *growing = nullptr) {
    const png_uint_32 width = static_cast<png_uint_32>(size.width);
    const png_byte *indices = nullptr;
    if (wholeRows) {
      if (nextRow == 0 && passes > 0) {
        readWholeRows();
        passes = 0; // read
      }
      const uint16_t *row = rows + static_cast<size_t>(nextRow) * rowWords;
      if (palette) {
        indices = reinterpret_cast<const png_byte *>(row);
      } else {
        if (growing != nullptr)
          samples = sized(*growing, rowBytes);
        memcpy(samples, row, rowBytes);
      }
    } else if (palette) {
      readPixels(pixels.data());
      indices = reinterpret_cast<const png_byte *>(pixels.data());
    } else {
      if (growing != nullptr)
        samples = sized(*growing, rowBytes);
      readPixels(samples);
    }
    if (indices != nullptr) {
      if (growing != nullptr)
        samples = sized(*growing, 4 * static_cast<size_t>(width));
      expand(indices, width, static_cast<uint8_t *>(samples));
    }
    ++nextRow;
    if (!wholeRows && nextRow == size.height)
      readEnd();
  }
  static uint8_t *sized(std::vector<uint8_t> &samples, size_t bytes) {
    if (samples.size() < bytes)
      samples.resize(bytes);
    return samples.data();
  }
  void readPalette();
  void readWholeRows();
  void readPasses(const BitmapSettings &settings, uint8_t *image);
};

namespace {
void readBytes(png_structp png, png_bytep data, size_t length) {
  PngSource::State *s = static_cast<PngSource::State *>(png_get_io_ptr(png));
  size_t got = 0;
  try {
    got = s->in.read(data, length);
  } catch (...) {
    s->messages.streamError = std::current_exception();
  }
  // Jump only once no handler is active.
  if (s->messages.streamError)
    png_error(png, "read failed");
  if (got != length)
    png_error(png, "the file ends early");
}
} // namespace

// Palette images are read as indices, one a byte, each looked up in a table
// of black and white made from the palette and its transparency; an index
// beyond the palette is refused (libpng would expand it to black).
void PngSource::State::readPalette() {
  png_colorp colours = nullptr;
  int count = 0;
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  png_color_16p grey = nullptr;
  png_get_PLTE(png, info, &colours, &count);
  if (png_get_valid(png, info, PNG_INFO_tRNS))
    png_get_tRNS(png, info, &alphas, &alphaCount, &grey);
  paletteSize = colours != nullptr && count > 0 ? count : 0;
  if (paletteSize > 256)
    paletteSize = 256;
  for (int i = 0; i < paletteSize; ++i) {
    uint8_t *rgba = &paletteRgba[4 * i];
    rgba[0] = colours[i].red;
    rgba[1] = colours[i].green;
    rgba[2] = colours[i].blue;
    rgba[3] = alphas != nullptr && i < alphaCount ? alphas[i] : 255;
  }
}

// Reads the seven passes of an interlaced image, each pass row decoded on
// its own, made bits by `settings` and its pixels put in their places in
// `image`.
void PngSource::State::readPasses(const BitmapSettings &settings,
                                  uint8_t *image) {
  std::vector<uint8_t> passRow, expanded;
  RowBits bits;
  const size_t stride = ::rowBytes(size.width);
  const png_uint_32 width = static_cast<png_uint_32>(size.width);
  const png_uint_32 height = static_cast<png_uint_32>(size.height);
  for (int pass = 0; pass < 7; ++pass) {
    const png_uint_32 columns = PNG_PASS_COLS(width, pass);
    const png_uint_32 rowsInPass = PNG_PASS_ROWS(height, pass);
    if (columns == 0 || rowsInPass == 0)
      continue; // libpng skips empty passes
    for (png_uint_32 r = 0; r < rowsInPass; ++r) {
      const png_uint_32 y = PNG_ROW_FROM_PASS_ROW(r, pass);
      nextRow = static_cast<int32_t>(y);
      readPixels(pixels.data());
      passRow.resize(::rowBytes(static_cast<int32_t>(columns)));
      bits.start(in.path(), static_cast<int32_t>(columns), layout(), settings);
      const png_byte *decoded =
          reinterpret_cast<const png_byte *>(pixels.data());
      if (palette) {
        // Sized with the first row, not at the header's word.
        if (expanded.size() < 4 * static_cast<size_t>(columns))
          expanded.resize(4 * static_cast<size_t>(size.width));
        expand(decoded, columns, expanded.data());
        bits.row(expanded.data(), passRow.data());
      } else if (wide) {
        bits.row(pixels.data(), passRow.data());
      } else {
        bits.row(decoded, passRow.data());
      }
      uint8_t *row = image + static_cast<size_t>(y) * stride;
      for (png_uint_32 c = 0; c < columns; ++c)
        if (passRow[c / 8] & (0x80u >> (c % 8))) {
          const png_uint_32 x = PNG_COL_FROM_PASS_COL(c, pass);
          row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
  }
  readEnd();
  nextRow = 0;
}

// Reads every pass of an interlaced image into `rows`, libpng putting each
// pass's pixels in their places in the whole rows.
void PngSource::State::readWholeRows() {
  for (int pass = 0; pass < passes; ++pass)
    for (int32_t y = 0; y < size.height; ++y) {
      nextRow = y;
      png_bytep into =
          reinterpret_cast<png_bytep>(rows + static_cast<size_t>(y) * rowWords);
      if (!guarded(png, [&] { png_read_row(png, into, nullptr); }))
        fail(ERR_BAD_DATA, "PNG data is damaged");
    }
  readEnd();
  nextRow = 0;
}

PngSource::PngSource(KernelInput &&in, Interlaced mode)
    : state_(new State(std::move(in))) {
  State &s = *state_;
  const std::string &path = s.in.path();
  png_byte signature[8];
  if (s.in.read(signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0)
    throw ToolError(path, ERR_INVALID_FORMAT, "not a PNG image");
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s.messages, onError,
                                 onWarning);
  if (s.png == nullptr)
    throw ToolError(path, ERR_NO_MEMORY);
  s.info = png_create_info_struct(s.png);
  if (s.info == nullptr)
    throw ToolError(path, ERR_NO_MEMORY);
  png_uint_32 width = 0, height = 0;
  int colourType = 0, interlace = 0;
  bool ok = guarded(s.png, [&] {
    png_set_read_fn(s.png, &s, readBytes);
    png_set_sig_bytes(s.png, 8);
    png_set_user_limits(s.png, kMaxDimension, kMaxDimension);
    // Text, colour-space and other chunks the pixels do not need are passed
    // over unread: libpng would otherwise allocate the length a chunk
    // declares (up to 2 GiB) before finding that the file holds less.
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks,
                                kUnusedChunkCount);
    png_read_info(s.png, s.info);
    width = png_get_image_width(s.png, s.info);
    height = png_get_image_height(s.png, s.info);
    colourType = png_get_color_type(s.png, s.info);
    interlace = png_get_interlace_type(s.png, s.info);
  });
  if (!ok)
    s.fail(ERR_INVALID_FORMAT, "not a PNG image this tool can read");
  // Checked before libpng sizes its row buffers.
  if (width > kMaxWidth)
    throw ToolError(path, ERR_INVALID_FORMAT,
                    "PNG " + std::to_string(width) +
                        " pixels wide: this tool reads PNG up to " +
                        std::to_string(kMaxWidth) + " pixels wide");
  s.interlaced = interlace != PNG_INTERLACE_NONE;
  s.wholeRows = s.interlaced && mode == Interlaced::Whole;
  if (s.interlaced && !s.wholeRows &&
      rowBytes(static_cast<int32_t>(width)) * uint64_t(height) >
          kMaxInterlacedBytes)
    throw ToolError(path, ERR_INVALID_FORMAT,
                    "interlaced PNG of " + std::to_string(width) + " x " +
                        std::to_string(height) +
                        " pixels: this tool holds interlaced images whole, "
                        "one bit a pixel, up to " +
                        std::to_string(kMaxInterlacedBytes) + " bytes");
  s.palette = colourType == PNG_COLOR_TYPE_PALETTE;
  ok = guarded(s.png, [&] {
    // Whatever the colour type and depth: palette indices one a byte, or
    // grey, grey + alpha, RGB or RGBA of 8 or 16 bits (low depths expanded,
    // tRNS made alpha). Interlaced passes are read one by one, not merged.
    if (s.palette)
      png_set_packing(s.png);
    else
      png_set_expand(s.png);
    const uint16_t one = 1;
    if (*reinterpret_cast<const uint8_t *>(&one) == 1)
      png_set_swap(s.png); // 16-bit samples little-endian, as the host's
    if (s.wholeRows)
      s.passes = png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    s.channels = png_get_channels(s.png, s.info);
    s.wide = png_get_bit_depth(s.png, s.info) == 16;
    s.rowBytes = png_get_rowbytes(s.png, s.info);
    // Palette indices and pass rows are decoded here; other rows straight
    // into the reader's samples.
    if (s.palette || s.interlaced)
      s.pixels.resize((s.rowBytes + 1) / 2);
  });
  if (!ok)
    s.fail(ERR_INVALID_FORMAT, "not a PNG image this tool can read");
  if (s.palette)
    s.readPalette();
  size_.width = static_cast<int32_t>(width);
  size_.height = static_cast<int32_t>(height);
  s.size = size_;
  if (s.wholeRows) {
    s.rowWords = (s.rowBytes + 1) / 2;
    const uint64_t bytes = 2 * uint64_t(s.rowWords) * height;
    if (bytes > kMaxInterlacedSampleBytes)
      throw ToolError(path, ERR_INVALID_FORMAT,
                      "interlaced PNG of " + std::to_string(width) + " x " +
                          std::to_string(height) +
                          " pixels: this tool holds interlaced images whole "
                          "to dither them, up to " +
                          std::to_string(kMaxInterlacedSampleBytes) +
                          " bytes of decoded rows (a threshold holds them "
                          "at one bit a pixel)");
    s.rows = static_cast<uint16_t *>(calloc(static_cast<size_t>(bytes / 2), 2));
    if (s.rows == nullptr)
      throw ToolError(path, ERR_NO_MEMORY,
                      "no memory to hold the interlaced image");
  }
}

PngSource::~PngSource() = default;

PixelLayout PngSource::layout() const {
  return state_->layout();
}

void PngSource::readRow8(uint8_t *samples) {
  state_->readRow(samples);
}

void PngSource::readRow16(uint16_t *samples) {
  state_->readRow(samples);
}

void PngSource::readRowInto(std::vector<uint8_t> &samples) {
  state_->readRow(nullptr, &samples);
}

bool PngSource::interlaced() const {
  return state_->interlaced;
}

void PngSource::readPassBits(const BitmapSettings &settings, uint8_t *image) {
  state_->readPasses(settings, image);
}

PngPassBits::PngPassBits(std::unique_ptr<PngSource> png,
                         const BitmapSettings &settings,
                         const std::string &path)
    : png_(std::move(png)), settings_(settings), path_(path) {}

PngPassBits::~PngPassBits() {
  free(image_);
}

void PngPassBits::readRow(uint8_t *row) {
  const ImageSize size = png_->size();
  const size_t bytes = rowBytes(size.width);
  if (image_ == nullptr) {
    image_ = static_cast<uint8_t *>(
        calloc(static_cast<size_t>(size.height) * bytes, 1));
    if (image_ == nullptr)
      throw ToolError(path_, ERR_NO_MEMORY,
                      "no memory to hold the interlaced image");
    png_->readPassBits(settings_, image_);
  }
  memcpy(row, image_ + static_cast<size_t>(nextRow_) * bytes, bytes);
  ++nextRow_;
}

std::unique_ptr<RowSource> openPng(KernelInput &&in,
                                   const BitmapSettings &settings) {
  const std::string path = in.path();
  // Interlaced passes go straight to bits: only for the threshold, with no
  // stage between.
  const bool threshold =
      settings.method == DitherMethod::None && !asksForStages(settings);
  std::unique_ptr<PngSource> png(
      new PngSource(std::move(in), threshold ? PngSource::Interlaced::Passes
                                             : PngSource::Interlaced::Whole));
  if (png->interlaced() && threshold)
    return std::unique_ptr<RowSource>(
        new PngPassBits(std::move(png), settings, path));
  return std::unique_ptr<RowSource>(new BitmapSource(
      std::unique_ptr<PixelSource>(png.release()), settings, path));
}
