/*
 * Checks picture sizes, packs RGBA strips into 1-bit rows and expands such rows back to RGBA. A
 * conversion calls begin, then rows until the full height has arrived, then end. Each row is
 * reduced into a one-row buffer and pushed, through the inverter if there is one, to the sink that
 * fills the caller's Bitmap1. That image is held by reference, so it must outlive the conversion.
 */
#include "host/web/picture.h"

#include <string.h>

#include <string>

#include "filter/result_codes.h"
#include "host/convert/errors.h"

void checkPictureSize(ImageSize size) {
  if (size.width <= 0 || size.height <= 0)
    throw ToolError("the picture", ERR_INVALID_FORMAT, "it has no pixels");
  // Widened before multiplying, since 65536 x 65536 overflows 32 bits. Only the area counts: 16384
  // x 4096 just passes.
  if (int64_t(size.width) * size.height > kMaxPicturePixels)
    throw ToolError("the picture", ERR_NO_MEMORY,
                    "the picture has " + std::to_string(size.width) + " x " +
                        std::to_string(size.height) +
                        " pixels, more than the page's limit of " +
                        std::to_string(kMaxPicturePixels / 1000000) +
                        " megapixels (" + std::to_string(kMaxPictureSide) +
                        " x " + std::to_string(kMaxPictureSide) + ")");
}

void Bitmap1::reset(ImageSize newSize) {
  size = newSize;
  rowBytes = ::rowBytes(newSize.width);
  // Zeroed, so rows not yet written read as white.
  bytes.assign(rowBytes * size_t(newSize.height > 0 ? newSize.height : 0), 0);
}

void Bitmap1Sink::begin(ImageSize size) {
  bits_.reset(size);
  next_ = 0;
}

void Bitmap1Sink::row(const uint8_t *row) {
  memcpy(bits_.row(next_++), row, bits_.rowBytes);
}

void PictureConverter::begin(ImageSize size, const BitmapSettings &settings,
                             bool invert, Bitmap1 &out) {
  PixelLayout rgba;
  rgba.maxval = 255;
  rgba.samplesPerPixel = 4;
  rgba.colours = 3;
  rgba.alpha = true;
  bits_.start("the picture", size.width, rgba, settings);
  out_ = &out;
  sink_.reset(new Bitmap1Sink(out));
  inverted_.reset(invert ? new InvertedSink(*sink_) : nullptr);
  to_ = invert ? static_cast<RowSink *>(inverted_.get()) : sink_.get();
  row_.assign(::rowBytes(size.width), 0);
  // Sizes the output image, whose height rows and end check against.
  to_->begin(size);
  next_ = 0;
}

void PictureConverter::rows(const uint8_t *rgba, int32_t count) {
  // Subtracting avoids overflow: with height 10 and 8 rows taken, a count of 3 exceeds 2 and
  // throws.
  if (out_ == nullptr || count < 0 || count > out_->size.height - next_)
    throw ToolError("the picture", ERR_BAD_BUFFER,
                    "more rows than the picture has");
  const size_t stride = size_t(out_->size.width) * 4;
  for (int32_t k = 0; k < count; ++k, ++next_) {
    bits_.row(rgba + stride * size_t(k), row_.data());
    to_->row(row_.data());
  }
}

void PictureConverter::end() {
  if (out_ == nullptr || next_ != out_->size.height)
    throw ToolError("the picture", ERR_BAD_BUFFER,
                    "fewer rows than the picture has");
  to_->end();
  // Further rows or end calls now throw until the next begin.
  out_ = nullptr;
}

const uint8_t *PreviewPixels::strip(const Bitmap1 &bits, int32_t y,
                                    int32_t rows) {
  if (y < 0 || rows < 1 || rows > bits.size.height - y)
    throw ToolError("the picture", ERR_BAD_BUFFER, "no such rows");
  // Pixels as 32-bit words holding the bytes R, G, B, A in memory order:
  // white is all ones, black all zeros but alpha.
  const uint8_t blackBytes[4] = {0, 0, 0, 0xFF};
  uint32_t black;
  // Copying bytes keeps alpha last in memory on either byte order.
  memcpy(&black, blackBytes, sizeof black);
  const uint32_t white = 0xFFFFFFFFu;
  const size_t width = size_t(bits.size.width);
  // Reused storage: the next strip invalidates the pointer returned earlier.
  pixels_.resize(width * size_t(rows));
  uint32_t *to = pixels_.data();
  for (int32_t k = 0; k < rows; ++k) {
    const uint8_t *row = bits.row(y + k);
    // Pixel 10 is tested in byte 1 with mask 0x20.
    for (size_t x = 0; x < width; ++x)
      *to++ = (row[x >> 3] & (0x80 >> (x & 7))) ? black : white;
  }
  return reinterpret_cast<const uint8_t *>(pixels_.data());
}
