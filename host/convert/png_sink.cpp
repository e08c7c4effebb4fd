/*
 * Writes rows as a 1-bit grey PNG, with libpng's output routed through writeBytes() to the
 * ByteOutput. begin() must come first, as it creates the libpng structs and the row buffer that
 * row() and end() use. A failed call comes back from guarded() as false, and fail() turns it into
 * an exception.
 */
#include "host/convert/png_sink.h"

#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "host/convert/errors.h"
#include "host/convert/png_calls.h"

using namespace png_calls;

struct PngSink::State {
  explicit State(ByteOutput &o) : out(o) {}
  // Both pointers may still be null, when begin() never ran or failed early; libpng accepts that.
  ~State() { png_destroy_write_struct(&png, &info); }

  ByteOutput &out;
  Messages messages;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ImageSize size;
  std::vector<png_byte> row;
  int32_t rowsWritten = 0;

  [[noreturn]] void fail() {
    // The stream's own exception goes first: libpng's message would then be just "write failed".
    if (messages.streamError)
      std::rethrow_exception(messages.streamError);
    throw ToolError(out.name(), codeFor(messages.error, ERR_FILE_WRITE),
                    "PNG: " + messages.error);
  }
};

namespace {
void writeBytes(png_structp png, png_bytep data, size_t length) {
  PngSink::State *s = static_cast<PngSink::State *>(png_get_io_ptr(png));
  // An exception must not unwind through libpng's C frames, so it is stored, and png_error() jumps
  // only after the handler has ended.
  try {
    s->out.write(data, length);
  } catch (...) {
    s->messages.streamError = std::current_exception();
  }
  if (s->messages.streamError)
    png_error(png, "write failed");
}
// Given no flush function, libpng could fall back on its stdio one, which would take the State for
// a FILE.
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
  s.row.resize(rowBytes(size.width));
  const bool ok = guarded(s.png, [&] {
    png_set_write_fn(s.png, &s, writeBytes, flushBytes);
    // Replaces libpng's default limit of a million pixels a side.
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

void PngSink::row(const uint8_t *row) {
  State &s = *state_;
  // PNG greyscale 0 is black: the opposite of the tool's rows.
  for (size_t i = 0; i < s.row.size(); ++i)
    s.row[i] = static_cast<png_byte>(~row[i]);
  // Inverting flips the padding too: at width 10, a second byte of 0x40 becomes 0xBF, and clearing
  // its six spare bits leaves 0x80.
  clearPadding(s.row.data(), s.size.width);
  png_bytep pixels = s.row.data();
  if (!guarded(s.png, [&] { png_write_row(s.png, pixels); }))
    s.fail();
  ++s.rowsWritten;
}

void PngSink::end() {
  State &s = *state_;
  // Checked before the closing chunk is written, so a short image is never finished as a complete
  // one.
  if (s.rowsWritten != s.size.height)
    throw ToolError(s.out.name(), ERR_BAD_DATA,
                    "only " + std::to_string(s.rowsWritten) + " of " +
                        std::to_string(s.size.height) + " rows arrived");
  if (!guarded(s.png, [&] { png_write_end(s.png, nullptr); }))
    s.fail();
  s.out.finish();
}
