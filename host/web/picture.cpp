#include "host/web/picture.h"

#include <string.h>

#include <string>

#include "filter/result_codes.h"
#include "host/tool/errors.h"

void checkPictureSize(ImageSize size) {
  if (size.width <= 0 || size.height <= 0)
    throw ToolError("the picture", ERR_INVALID_FORMAT, "it has no pixels");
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
  bytes.assign(rowBytes * size_t(newSize.height > 0 ? newSize.height : 0), 0);
}

void PictureConverter::begin(ImageSize size, int32_t threshold,
                             const std::string &method, bool invert,
                             Bitmap1 &out) {
  if (threshold < 0 || threshold > 100)
    throw ToolError("the picture", ERR_FAILURE,
                    "the threshold is a percentage from 0 to 100");
  if (method != "none")
    throw ToolError("the picture", ERR_FAILURE, "no such dithering method");
  out.reset(size);
  out_ = &out;
  threshold_ = threshold;
  invert_ = invert;
  next_ = 0;
}

void PictureConverter::rows(const uint8_t *rgba, int32_t count) {
  if (out_ == nullptr || count < 0 || count > out_->size.height - next_)
    throw ToolError("the picture", ERR_BAD_BUFFER,
                    "more rows than the picture has");
  const int32_t width = out_->size.width;
  for (int32_t k = 0; k < count; ++k, ++next_) {
    uint8_t *row = out_->row(next_);
    memset(row, 0, out_->rowBytes);
    for (int32_t x = 0; x < width; ++x, rgba += 4) {
      // Luminance over white in thousandths of full scale squared.
      const uint64_t y = 299u * rgba[0] + 587u * rgba[1] + 114u * rgba[2];
      const uint64_t over = y * rgba[3] + 1000u * 255u * (255u - rgba[3]);
      const bool black =
          100 * over < uint64_t(threshold_) * 1000u * 255u * 255u;
      if (black != invert_)
        row[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
  }
}

void PictureConverter::end() {
  if (out_ == nullptr || next_ != out_->size.height)
    throw ToolError("the picture", ERR_BAD_BUFFER,
                    "fewer rows than the picture has");
  out_ = nullptr;
}
