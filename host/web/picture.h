// The page's pictures in the module: a 1-bit image held whole, the size
// limit the page keeps to, and the conversion of RGBA strips to 1-bit rows.
#ifndef XBM_HOST_WEB_PICTURE_H
#define XBM_HOST_WEB_PICTURE_H

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "host/convert/bitmap_source.h"
#include "host/convert/bitmapper.h"
#include "host/convert/image.h"
#include "host/convert/inverted_rows.h"

// The largest picture the page takes: 64 megapixels (8192 x 8192), so that
// the pixels the browser decodes, the 1-bit image and the XBM text stay
// within a few hundred megabytes.
constexpr int64_t kMaxPictureSide = 8192;
constexpr int64_t kMaxPicturePixels = kMaxPictureSide * kMaxPictureSide;

// Throws ToolError saying so when a picture of `size` is empty or larger
// than kMaxPicturePixels.
void checkPictureSize(ImageSize size);

// A 1-bit image in the tool's row layout (image.h).
struct Bitmap1 {
  ImageSize size;
  size_t rowBytes = 0;
  std::vector<uint8_t> bytes;

  void reset(ImageSize newSize);
  void clear() { reset(ImageSize()); }
  uint8_t *row(int32_t y) { return bytes.data() + rowBytes * size_t(y); }
  const uint8_t *row(int32_t y) const {
    return bytes.data() + rowBytes * size_t(y);
  }
};

// Takes the rows pushed to it into a 1-bit image.
class Bitmap1Sink : public RowSink {
public:
  explicit Bitmap1Sink(Bitmap1 &bits) : bits_(bits) {}
  void begin(ImageSize size) override;
  void row(const uint8_t *row) override;
  void end() override {}

private:
  Bitmap1 &bits_;
  int32_t next_ = 0;
};

// Rows of a 1-bit image as opaque RGBA pixels, black for 1 and white for
// 0, a strip at a time.
class PreviewPixels {
public:
  // Throws ToolError when the rows are not in the image.
  const uint8_t *strip(const Bitmap1 &bits, int32_t y, int32_t rows);

private:
  std::vector<uint32_t> pixels_;
};

// RGBA rows in (8-bit samples, alpha not premultiplied), 1-bit rows out,
// by the tool's luminance and dithering rules (bitmapper.h) as it applies them
// to an RGBA PNG, black and white swapped with `invert`.
class PictureConverter {
public:
  void begin(ImageSize size, const BitmapSettings &settings, bool invert,
             Bitmap1 &out);
  void rows(const uint8_t *rgba, int32_t count);
  void end();

private:
  RowBits bits_;
  Bitmap1 *out_ = nullptr;
  std::unique_ptr<Bitmap1Sink> sink_;
  std::unique_ptr<InvertedSink> inverted_;
  RowSink *to_ = nullptr;
  std::vector<uint8_t> row_;
  int32_t next_ = 0;
};

#endif
