/*
 * Decodes a PNG into packed one-bit rows in which a set bit is black, and encodes such rows as a
 * 1-bit greyscale PNG. A source checks the signature and reads the header on construction, then
 * hands out rows from top to bottom; an interlaced image is decoded whole first, any other one row
 * at a time. A sink needs begin(), then as many row() calls as the image is high, then end(). Both
 * keep their libpng structures, buffers and pending errors in a State, which libpng's callbacks
 * reach through the pointers registered with it.
 */
#include "host/tool/png_io.h"

#include <png.h>
#include <setjmp.h>
#include <string.h>

#include <exception>
#include <vector>

#include "filter/result_codes.h"
#include "host/tool/errors.h"

// libpng reports errors by longjmp. Every call into it runs inside
// guarded(), whose setjmp catches that jump; the code between holds no
// object with a destructor. Stream errors raised in our own callbacks are
// kept as exceptions and rethrown once libpng has returned.

namespace {

// The largest int32_t, so the width and height libpng accepts cannot turn negative when cast into
// size_.
constexpr png_uint_32 kMaxDimension = 0x7fffffff;

// Registered as libpng's error pointer, so it must live as long as the png_struct; each State
// therefore holds both.
struct Messages {
  std::string error;
  std::exception_ptr streamError;
};

// libpng requires its error handler not to return. The text is copied first, because the message
// need not outlive the jump.
void onError(png_structp png, png_const_charp message) {
  Messages *m = static_cast<Messages *>(png_get_error_ptr(png));
  m->error = message != nullptr ? message : "libpng error";
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Returns false when libpng jumped back. setjmp and the call to body() share this function because
// the jump may only land in a frame that is still active.
template <typename F> bool guarded(png_structp png, F &&body) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  body();
  return true;
}

// Black when the luminance, composited over white, is below half scale.
bool isBlack(unsigned r, unsigned g, unsigned b, unsigned a) {
  const uint64_t y = 299u * r + 587u * g + 114u * b;  // 0 to 255000
  const uint64_t over = y * a + 255000u * (255u - a); // times 255
  return 2 * over < 255000u * 255u;
}

} // namespace

struct PngSource::State {
  explicit State(KernelInput &&input) : in(std::move(input)) {}
  // libpng accepts null pointers here, so a State whose creation stopped halfway is destroyed the
  // same way.
  ~State() { png_destroy_read_struct(&png, &info, nullptr); }

  KernelInput in;
  Messages messages;
  png_structp png = nullptr;
  png_infop info = nullptr;
  int channels = 0;
  bool interlaced = false;
  std::vector<png_byte> pixels; // one row, or the whole interlaced image
  std::vector<png_bytep> rows;  // interlaced: row pointers into pixels
  size_t stride = 0;
  int32_t nextRow = 0;

  // The stream's own exception goes first: the libpng message that accompanies it says only that a
  // read failed.
  [[noreturn]] void fail(int32_t code, const std::string &fallback) {
    if (messages.streamError)
      std::rethrow_exception(messages.streamError);
    throw ToolError(in.path(), code,
                    messages.error.empty() ? fallback
                                           : "PNG: " + messages.error);
  }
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
  // libpng expects the full length or an error, so a short read must not return normally.
  if (got != length)
    png_error(png, "the file ends early");
}
} // namespace

PngSource::PngSource(KernelInput &&in) : state_(new State(std::move(in))) {
  State &s = *state_;
  const std::string &path = s.in.path();
  // These eight bytes are consumed before libpng exists; png_set_sig_bytes below tells it not to
  // expect them again.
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
  int passes = 1;
  const bool ok = guarded(s.png, [&] {
    png_set_read_fn(s.png, &s, readBytes);
    png_set_sig_bytes(s.png, 8);
    png_set_user_limits(s.png, kMaxDimension, kMaxDimension);
    png_read_info(s.png, s.info);
    // Whatever the colour type and depth: 8-bit grey, grey + alpha, RGB or
    // RGBA (palette and low depths expanded, tRNS made alpha, 16 bits cut
    // to their high byte, which keeps the half-scale threshold exact).
    png_set_expand(s.png);
    png_set_strip_16(s.png);
    passes = png_set_interlace_handling(s.png);
    // Must follow the transformations above: only then do the channel count and row size describe
    // the converted pixels rather than those in the file.
    png_read_update_info(s.png, s.info);
    width = png_get_image_width(s.png, s.info);
    height = png_get_image_height(s.png, s.info);
    s.channels = png_get_channels(s.png, s.info);
    s.stride = png_get_rowbytes(s.png, s.info);
  });
  if (!ok)
    s.fail(ERR_INVALID_FORMAT, "not a PNG image this tool can read");
  size_.width = static_cast<int32_t>(width);
  size_.height = static_cast<int32_t>(height);
  s.interlaced = passes > 1;
  if (!s.interlaced) {
    s.pixels.resize(s.stride);
    return;
  }
  // Interlaced: the passes fill the whole image before any row is complete.
  const uint64_t total = static_cast<uint64_t>(s.stride) * height;
  if (total > SIZE_MAX / 2)
    throw ToolError(path, ERR_NO_MEMORY, "interlaced PNG too large to hold");
  s.pixels.resize(static_cast<size_t>(total));
  s.rows.resize(height);
  // pixels must not be resized after this, or the row pointers would dangle.
  for (png_uint_32 y = 0; y < height; ++y)
    s.rows[y] = s.pixels.data() + static_cast<size_t>(y) * s.stride;
  if (!guarded(s.png, [&] { png_read_image(s.png, s.rows.data()); }))
    s.fail(ERR_BAD_DATA, "PNG data is damaged");
}

PngSource::~PngSource() = default;

// Each call yields the next row down; there is no way back. Without interlacing, the single buffer
// is overwritten by every call.
void PngSource::readRow(uint8_t *row) {
  State &s = *state_;
  png_bytep pixels = nullptr;
  if (s.interlaced) {
    pixels = s.rows[static_cast<size_t>(s.nextRow)];
  } else {
    pixels = s.pixels.data();
    if (!guarded(s.png, [&] { png_read_row(s.png, pixels, nullptr); }))
      s.fail(ERR_BAD_DATA, "PNG data is damaged");
  }
  ++s.nextRow;
  // The loop below only sets bits, so white pixels and the padding after the last one rely on this
  // clearing.
  memset(row, 0, rowBytes(size_.width));
  for (int32_t x = 0; x < size_.width; ++x) {
    const png_byte *p = pixels + static_cast<size_t>(x) * s.channels;
    bool black = false;
    switch (s.channels) {
    case 1:
      black = isBlack(p[0], p[0], p[0], 255);
      break;
    case 2:
      black = isBlack(p[0], p[0], p[0], p[1]);
      break;
    case 3:
      black = isBlack(p[0], p[1], p[2], 255);
      break;
    default:
      black = isBlack(p[0], p[1], p[2], p[3]);
      break;
    }
    // The leftmost pixel is the high bit: x = 10 sets 0x80 >> 2 = 0x20 in row[1].
    if (black)
      row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
}

struct PngSink::State {
  explicit State(ByteOutput &o) : out(o) {}
  ~State() { png_destroy_write_struct(&png, &info); }

  ByteOutput &out;
  Messages messages;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ImageSize size;
  std::vector<png_byte> row;
  int32_t rowsWritten = 0;

  // As in the source, a failure of the output itself is rethrown in preference to libpng's report
  // of it.
  [[noreturn]] void fail() {
    if (messages.streamError)
      std::rethrow_exception(messages.streamError);
    throw ToolError(out.name(), ERR_FILE_WRITE, "PNG: " + messages.error);
  }
};

namespace {
// The exception is stored rather than let through libpng's C frames, and png_error is called after
// the handler has ended.
void writeBytes(png_structp png, png_bytep data, size_t length) {
  PngSink::State *s = static_cast<PngSink::State *>(png_get_io_ptr(png));
  try {
    s->out.write(data, length);
  } catch (...) {
    s->messages.streamError = std::current_exception();
  }
  if (s->messages.streamError)
    png_error(png, "write failed");
}
// Given a null flush function, libpng may fall back on its own, which takes the I/O pointer for a
// FILE; here that pointer is a State.
void flushBytes(png_structp) {}
} // namespace

PngSink::PngSink(ByteOutput &out) : state_(new State(out)) {}
PngSink::~PngSink() = default;

void PngSink::begin(ImageSize size) {
  State &s = *state_;
  s.size = size;
  if (size.width <= 0 || size.height <= 0)
    throw ToolError(s.out.name(), ERR_INVALID_FORMAT,
                    "PNG cannot hold an image without pixels");
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s.messages, onError,
                                  onWarning);
  if (s.png == nullptr)
    throw ToolError(s.out.name(), ERR_NO_MEMORY);
  s.info = png_create_info_struct(s.png);
  if (s.info == nullptr)
    throw ToolError(s.out.name(), ERR_NO_MEMORY);
  // One bit a pixel, the same packing as the caller's rows, so row() can convert byte by byte.
  s.row.resize(rowBytes(size.width));
  const bool ok = guarded(s.png, [&] {
    png_set_write_fn(s.png, &s, writeBytes, flushBytes);
    png_set_user_limits(s.png, kMaxDimension, kMaxDimension);
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(size.width),
                 static_cast<png_uint_32>(size.height), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
  });
  if (!ok)
    s.fail();
}

// Inverting also turns the padding bits to ones, hence clearPadding afterwards. For width 3, 0xA0
// (black, white, black) becomes 0x5F, whose top three bits 010 are the pixels.
void PngSink::row(const uint8_t *row) {
  State &s = *state_;
  // PNG greyscale 0 is black: the opposite of the tool's rows.
  for (size_t i = 0; i < s.row.size(); ++i)
    s.row[i] = static_cast<png_byte>(~row[i]);
  clearPadding(s.row.data(), s.size.width);
  png_bytep pixels = s.row.data();
  if (!guarded(s.png, [&] { png_write_row(s.png, pixels); }))
    s.fail();
  ++s.rowsWritten;
}

// The row count is checked before the trailer is written, so an incomplete image is not closed as
// if whole. The output is finished last, once libpng has written its final chunk.
void PngSink::end() {
  State &s = *state_;
  if (s.rowsWritten != s.size.height)
    throw ToolError(s.out.name(), ERR_BAD_DATA,
                    "only " + std::to_string(s.rowsWritten) + " of " +
                        std::to_string(s.size.height) + " rows arrived");
  if (!guarded(s.png, [&] { png_write_end(s.png, nullptr); }))
    s.fail();
  s.out.finish();
}
