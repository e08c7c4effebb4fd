/*
 * Collects a picture's RGBA strips in one buffer, then hands it as a HeldPicture through staged()
 * and fitInto(), which copies the finished bit rows into a Bitmap1. The order of calls is begin(),
 * rows() until the full height has arrived, then end(). FittedConverter counts the rows received
 * and HeldPicture the rows handed out.
 */
#include "host/web/fitted_picture.h"

#include <string.h>

#include "filter/result_codes.h"
#include "host/convert/bitmap_source.h"
#include "host/convert/errors.h"
#include "host/convert/inverted_rows.h"

PixelLayout HeldPicture::layout() const {
  PixelLayout rgba;
  rgba.maxval = 255;
  rgba.samplesPerPixel = 4;
  rgba.colours = 3;
  rgba.alpha = true;
  return rgba;
}

// Both readers advance the same next_ and neither checks it, so a caller may take at most
// size().height rows in total.
void HeldPicture::readRow8(uint8_t *samples) {
  const size_t stride = size_t(size_.width) * 4;
  memcpy(samples, rgba_.data() + stride * size_t(next_++), stride);
}

void HeldPicture::readRow16(uint16_t *samples) {
  const size_t stride = size_t(size_.width) * 4;
  const uint8_t *row = rgba_.data() + stride * size_t(next_++);
  // Values are widened, not scaled, since layout() gives 255 as the maximum.
  for (size_t k = 0; k < stride; ++k)
    samples[k] = row[k];
}

void fitInto(std::unique_ptr<PixelSource> pixels,
             const BitmapSettings &settings, bool invert, Bitmap1 &out) {
  auto bits = std::make_unique<BitmapSource>(std::move(pixels), settings,
                                             "the picture");
  const std::unique_ptr<RowSource> rows = invertedIf(invert, std::move(bits));
  // The size comes from the row source, as it need not be that of the original picture.
  out.reset(rows->size());
  for (int32_t y = 0; y < out.size.height; ++y)
    rows->readRow(out.row(y));
}

void FittedConverter::begin(ImageSize size) {
  checkPictureSize(size);
  size_ = size;
  rgba_.assign(size_t(size.width) * size_t(size.height) * 4, 0);
  next_ = 0;
}

void FittedConverter::rows(const uint8_t *rgba, int32_t count) {
  // Comparing with the rows still due avoids overflow in next_ + count. With 8 of 10 rows in, a
  // count of 3 exceeds 2 and throws.
  if (count < 0 || count > size_.height - next_)
    throw ToolError("the picture", ERR_BAD_BUFFER,
                    "more rows than the picture has");
  const size_t stride = size_t(size_.width) * 4;
  memcpy(rgba_.data() + stride * size_t(next_), rgba, stride * size_t(count));
  next_ += count;
}

void FittedConverter::end(const StageSettings &stages,
                          const BitmapSettings &settings, bool invert,
                          Bitmap1 &out) {
  if (next_ != size_.height)
    throw ToolError("the picture", ERR_BAD_BUFFER,
                    "fewer rows than the picture has");
  // The buffer is moved, not copied, so the picture is held only once; another picture needs
  // begin() again.
  std::unique_ptr<PixelSource> held =
      std::make_unique<HeldPicture>(size_, std::move(rgba_));
  rgba_.clear();
  fitInto(staged(std::move(held), stages), settings, invert, out);
}
